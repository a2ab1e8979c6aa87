#include "installer/VumoInstallJournal.h"

#include "VumoLog.h"
#include "installer/VumoUpgradeInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <fcntl.h>
#include <unistd.h>

#include "vumo_posix/unique_fd.h"
#include "vumo_posix/write_all.h"

namespace {

const QByteArray kHeader = "vumo-install-journal 1\n";

QMutex journalMutex;
QString journalFolder;
vumo::posix::UniqueFd journalFd;

bool appendToJournal(const QByteArray &bytes)
{
    return vumo::posix::writeAll(journalFd.get(), bytes.constData(), size_t(bytes.size())).complete;
}

QByteArray line(const char *key, const QString &value)
{
    return QByteArray(key) + ' ' + value.toUtf8().toPercentEncoding() + '\n';
}

void syncFolder(const QString &folder)
{
    const vumo::posix::UniqueFd fd(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        fsync(fd.get());
}

struct Journal {
    QString bundle;
    QString backup;
    int entries = 0;
};

bool readJournal(const QString &file, Journal *journal)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.readLine() != kHeader)
        return false;
    while (!in.atEnd()) {
        const QByteArray text = in.readLine().trimmed();
        const int space = text.indexOf(' ');
        const QByteArray key = text.left(space);
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(space + 1)));
        if (key == "bundle")
            journal->bundle = value;
        else if (key == "backup")
            journal->backup = value;
        else if (key == "entry")
            ++journal->entries;
    }
    return !journal->bundle.isEmpty() && !journal->backup.isEmpty();
}

// Only the shared restore is needed, which every installer has.
class BundleRestorer : public VumoUpgradeInstaller
{
public:
    void install(const QString &, QVector<Vumo::Upgrade::VumoOnlineVersionInfo>) override {}
    void abort() override {}
    bool canCancel() const override { return false; }
};

} // namespace

namespace VumoInstallJournal {

void setFolder(const QString &folder)
{
    const QMutexLocker lock(&journalMutex);
    journalFolder = folder;
}

QString path()
{
    const QMutexLocker lock(&journalMutex);
    return journalFolder.isEmpty() ? QString() : journalFolder + QStringLiteral("/install.journal");
}

bool begin(const QString &bundle, const QString &backup)
{
    const QString file = path();
    const QMutexLocker lock(&journalMutex);
    if (file.isEmpty())
        return false;
    // Absolute paths: the next start may run from another working folder.
    const QByteArray header = kHeader + line("bundle", QFileInfo(bundle).absoluteFilePath())
        + line("backup", QFileInfo(backup).absoluteFilePath());
    journalFd.reset(open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const bool ok = journalFd.valid() && appendToJournal(header) && fsync(journalFd.get()) == 0;
    if (ok)
        syncFolder(journalFolder);
    VUMO_LOG(VumoLogModule::Installer, "install journal %s: %s", vumoBoolText(ok), VUMO_UTF8(file));
    return ok;
}

void addEntry(const QString &relativePath)
{
    const QMutexLocker lock(&journalMutex);
    if (journalFd.valid())
        appendToJournal(line("entry", relativePath));
}

void finish()
{
    const QString file = path();
    const QMutexLocker lock(&journalMutex);
    if (!journalFd.valid())
        return;
    journalFd.reset();
    QFile::remove(file);
    syncFolder(journalFolder);
}

bool recoverUnfinished()
{
    const QString file = path();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return true;
    Journal journal;
    if (!readJournal(file, &journal)) {
        VUMO_LOG(VumoLogModule::Installer, "unreadable install journal removed: %s", VUMO_UTF8(file));
        QFile::remove(file);
        return true;
    }
    VUMO_LOG(VumoLogModule::Installer, "unfinished installation of %s (%d entries begun), restoring it from %s",
             VUMO_UTF8(journal.bundle), journal.entries, VUMO_UTF8(journal.backup));
    // The whole bundle, not the entries: it is exact wherever the run was stopped.
    BundleRestorer restorer;
    const bool restored = restorer.restoreWholeBundle(VumoLogModule::Installer, journal.backup, journal.bundle);
    VUMO_LOG(VumoLogModule::Installer, "restored:%s", vumoBoolText(restored));
    if (restored) {
        QFile::remove(file);
        syncFolder(QFileInfo(file).absolutePath());
    }
    return restored;
}

} // namespace VumoInstallJournal
