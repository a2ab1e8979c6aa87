#include "InstallRecovery.h"

#include "StagingCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace InstallRecovery {

QString journalPath(const QString &appDataPath)
{
    // The updater's data folder: the parent of the given data path, then the application's name.
    return QFileInfo(appDataPath).absolutePath() + QStringLiteral("/TamoVideoConference/install.journal");
}

bool recoverUnfinished(const QString &journal)
{
    QFile file(journal);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly) || file.readLine() != "vumo-install-journal 1\n")
        return false;
    QString bundle;
    QString backup;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(line.indexOf(' ') + 1)));
        if (line.startsWith("bundle "))
            bundle = value;
        else if (line.startsWith("backup "))
            backup = value;
    }
    if (bundle.isEmpty() || !QFileInfo(backup).isDir())
        return false;
    qInfo("unfinished upgrade of %s, restoring it from %s", qPrintable(bundle), qPrintable(backup));
    if (!StagingCopy::replaceWithCopy(backup, bundle))
        return false;
    return QFile::remove(journal);
}

} // namespace InstallRecovery
