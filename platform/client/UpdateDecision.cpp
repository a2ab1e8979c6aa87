#include "UpdateDecision.h"

#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const char kPromiseFile[] = "promised-version";

} // namespace

UpdateDecision decideUpdate(int code, const QString &json, unsigned int installed)
{
    if (code != 0)
        return {UpdateDecision::Failed, 0, QStringLiteral("The update check failed (%1).").arg(code)};
    Vumo::Upgrade::VumoOnlineVersionReader reader;
    if (!reader.parse(json.toUtf8())) {
        const QString why = reader.returnCode() != 0 ? QString::number(reader.returnCode()) : reader.returnMessage();
        return {UpdateDecision::Failed, 0, QStringLiteral("The update service's answer was refused (%1).").arg(why)};
    }
    const unsigned int target = reader.targetVersion();
    // The answer's own versions decide too: the updater starts nothing for local >= target either.
    if (target <= installed || reader.localVersion() >= target)
        return {UpdateDecision::Newest, target, QStringLiteral("Version %1 is the newest.").arg(installed)};
    return {UpdateDecision::Newer, target, QStringLiteral("Version %1 is available.").arg(target)};
}

namespace PromisedVersion {

bool remember(const QString &folder, unsigned int target)
{
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(QDir(folder).filePath(QLatin1String(kPromiseFile)));
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(target)) > 0 && file.commit();
}

QString verify(const QString &folder, unsigned int installed)
{
    QFile file(QDir(folder).filePath(QLatin1String(kPromiseFile)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const unsigned int promised = file.readAll().trimmed().toUInt(&ok);
    file.remove();
    if (!ok)
        return {};
    if (promised == installed)
        return QStringLiteral("Updated to version %1.").arg(installed);
    return QStringLiteral("The update to version %1 did not install: version %2 is installed.").arg(promised).arg(installed);
}

} // namespace PromisedVersion
