#include "installer/VumoUpgradeIncrementInstaller.h"
#include "installer/VumoUpgradeIncrementInstaller_p.h"

#include "VumoLog.h"
#include "installer/VumoBundleTarget.h"
#include "installer/VumoIncrementTasks.h"
#include "installer/VumoInstallJournal.h"
#include "installer/VumoPoolTask.h"
#include "installer/VumoUpgradePrograms.h"

#include <vumo_upgrade/VumoOwnThread.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// The bundle's programs, made runnable after an upgrade; the index is the failure's sub-code. The
// caller's name follows the bundle path where a program is named after the caller.
struct BundleExecutable {
    const char *folder;
    const char *suffix;
    bool namedAfterCaller;
};
const BundleExecutable kBundleExecutables[] = {
    {"/Contents/MacOS/", "", true},
    {"/Contents/Upgrade/", "Upgrade", true},
    {"/Contents/Record/", "VumoRecord", false},
    {"/Contents/Report/", "VumoErrorReport", false},
};

// Runnable by all, changeable by the owner only.
const QString kExecutableMode = QStringLiteral("755");

// The bundle the updater runs from: the backup for the rollback and the measure of space to unpack.
QString runningBundlePath() { return QStringLiteral("%1/../..").arg(QCoreApplication::applicationDirPath()); }

} // namespace

VumoUpgradeIncrementInstaller::VumoUpgradeIncrementInstaller(QObject *parent)
    : VumoUpgradeInstaller(parent), d(new VumoUpgradeIncrementInstallerPrivate(this))
{
    VUMO_LOG(VumoLogModule::IncrementInstaller, "install zip temp dir:%s", VUMO_UTF8(d->unpackDir.path()));
    d->checkWatcher = new QFutureWatcher<VumoCheckResult>(this);
    d->applyWatcher = new QFutureWatcher<VumoApplyResult>(this);
    d->rollbackWatcher = new QFutureWatcher<bool>(this);
    connect(d->checkWatcher, &QFutureWatcherBase::finished, this, &VumoUpgradeIncrementInstaller::onCheckSumFinished);
    connect(d->applyWatcher, &QFutureWatcherBase::finished, this, &VumoUpgradeIncrementInstaller::onUpgradeAppFinished);
    connect(d->rollbackWatcher, &QFutureWatcherBase::finished, this, &VumoUpgradeIncrementInstaller::onRollbackFinished);
}

// A running task holds this object: wait for it, since QtConcurrent tasks cannot be stopped.
VumoUpgradeIncrementInstaller::~VumoUpgradeIncrementInstaller()
{
    activeAbort(true);
    d->checkWatcher->cancel();
    d->applyWatcher->cancel();
    d->rollbackWatcher->cancel();
    d->checkWatcher->waitForFinished();
    d->applyWatcher->waitForFinished();
    d->rollbackWatcher->waitForFinished();
}

void VumoUpgradeIncrementInstaller::install(const QString &packagePath,
                                            QVector<Vumo::Upgrade::VumoOnlineVersionInfo> versions)
{
    VUMO_ASSERT_OWN_THREAD(this);
    if (!d->unpackDir.isValid()) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail to make install package zip temp directory");
        emit installFinished(MakeTempDirFailed, NoSubCode);
        return;
    }
    setPackagePath(packagePath);
    d->fileList = versions;
    checkPackageSum();
}

void VumoUpgradeIncrementInstaller::checkPackageSum()
{
    VUMO_LOG(VumoLogModule::IncrementInstaller, "path:%s, md5:%s, pkg unzip path:%s", VUMO_UTF8(packagePath()),
             VUMO_UTF8(packageMd5()), VUMO_UTF8(d->unpackDir.path()));
    d->checkWatcher->setFuture(runOnGlobalPool(
        [path = packagePath(), claims = VumoIncrementTasks::VumoPackageClaims{packageMd5(), answerProof(),
                                                                              installedApplicationDirPath(), d->fileList},
         unpackDir = d->unpackDir.path(), running = runningBundlePath()] {
            return VumoIncrementTasks::checkPackage(path, claims, unpackDir, running);
        }));
}

void VumoUpgradeIncrementInstaller::onCheckSumFinished()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const VumoCheckResult result = d->checkWatcher->result();
    VUMO_LOG(VumoLogModule::IncrementInstaller, "%d", result.first);
    d->unpackedFiles = result.second;

    switch (result.first) {
    case VumoIncrementTasks::NothingUnpacked:
        VUMO_LOG(VumoLogModule::IncrementInstaller, "decompress failed");
        emit installFinished(DecompressFailed, DecompressDamaged);
        return;
    case VumoIncrementTasks::SpaceShort:
        VUMO_LOG(VumoLogModule::IncrementInstaller, "decompress failed, disk is full");
        emit installFinished(DecompressFailed, DecompressDiskFull);
        return;
    case VumoIncrementTasks::Md5Differs:
        VUMO_LOG(VumoLogModule::IncrementInstaller, "pending upgrade package's md5 is not equal to online's md5");
        emit installFinished(HashCompareFailed, NoSubCode);
        return;
    case VumoIncrementTasks::PackageMissing:
        VUMO_LOG(VumoLogModule::IncrementInstaller, "package is not exist");
        emit installFinished(PackageNotExist, NoSubCode);
        return;
    default:
        break;
    }

    if (isAbortActived()) {
        emit installFinished(InstallAborted, NoSubCode);
        return;
    }
    killProcessShouldBeKilledThen([this] {
        VumoInstallJournal::begin(installedApplicationDirPath(), runningBundlePath());
        emit installBegin();
        d->appliedEntries.clear();
        d->applyWatcher->setFuture(runOnGlobalPool(
            [this, unpacked = d->unpackedFiles, fileList = d->fileList, installed = installedApplicationDirPath(),
             unpackDir = QDir::toNativeSeparators(d->unpackDir.path())] {
                return VumoIncrementTasks::applyFiles(this, unpacked, fileList, installed, unpackDir);
            }));
    });
}

void VumoUpgradeIncrementInstaller::onUpgradeAppFinished()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const VumoApplyResult result = d->applyWatcher->result();
    d->appliedEntries = result.second;
    VUMO_LOG(VumoLogModule::IncrementInstaller, "%s", vumoBoolText(result.first));
    if (!result.first) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail to upgrade app's files, ready rollback");
        rollback();
        return;
    }

    if (!QFile::remove(packagePath()))
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail to remove local package:%s", VUMO_UTF8(packagePath()));

    const bool elevated = VumoUpgradePrograms::elevatesThroughPrompt();
    for (int i = 0; i < int(std::size(kBundleExecutables)); ++i) {
        const BundleExecutable &executable = kBundleExecutables[i];
        const VumoBundleTarget program(installedApplicationDirPath(), QLatin1String(executable.folder)
            + (executable.namedAfterCaller ? caller() : QString()) + QLatin1String(executable.suffix));
        const QString path = program.path();
        // chmod follows links: only a regular file reached without one is made runnable.
        if (!program.isRegularFile()) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "bundle program is a link or not a file, path:%s", VUMO_UTF8(path));
            emit installFinished(ChmodAppFailed, -i);
            return;
        }
        const QStringList args{kExecutableMode, path};
        const int code = elevated ? executeAsAdminByAppleScript(VumoUpgradePrograms::chmod(), args)
                                  : processExecute(VumoUpgradePrograms::chmod(), args);
        if (code != 0) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "bundle chmod fail:%d, path:%s", code, VUMO_UTF8(path));
            finishRun(ChmodAppFailed, -i);
            return;
        }
    }

    if (runAppProcess()) {
        finishRun(InstallSucceeded, SubCodeSucceeded);
        return;
    }
    VUMO_LOG(VumoLogModule::IncrementInstaller, "fail to run application process.");
    finishRun(RunAppProcessFailed, NoSubCode);
}

void VumoUpgradeIncrementInstaller::rollback()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const char *signature = __PRETTY_FUNCTION__;
    killProcessShouldBeKilledThen([this, signature] {
        const QString backup = runningBundlePath();
        const QString target = installedApplicationDirPath();
        VUMO_LOG_AS(VumoLogModule::IncrementInstaller, signature, "backup app path:%s, target eapp path:%s",
                    VUMO_UTF8(backup), VUMO_UTF8(target));
        d->rollbackWatcher->setFuture(runOnGlobalPool([this, backup, target, applied = d->appliedEntries] {
            return VumoIncrementTasks::rollbackFiles(this, backup, target, applied);
        }));
    });
}

void VumoUpgradeIncrementInstaller::onRollbackFinished()
{
    VUMO_ASSERT_OWN_THREAD(this);
    const bool ok = d->rollbackWatcher->result();
    VUMO_LOG(VumoLogModule::IncrementInstaller, "%d", ok ? 1 : 0);
    if (ok)
        finishRun(RollbackSucceeded, SubCodeSucceeded);
    else
        finishRun(RollbackFailed, NoSubCode);
}

void VumoUpgradeIncrementInstaller::finishRun(InstallCode code, int subCode)
{
    // After a failed rollback the journal stays, so the next start tries the restore again.
    if (code != RollbackFailed)
        VumoInstallJournal::finish();
    emit installFinished(code, subCode);
}

void VumoUpgradeIncrementInstaller::abort()
{
    VUMO_ASSERT_OWN_THREAD(this);
    VUMO_LOG(VumoLogModule::IncrementInstaller, "entry");
    activeAbort(true);
}

bool VumoUpgradeIncrementInstaller::canCancel() const { return true; }

QString VumoUpgradeIncrementInstaller::simplizeFileFolder(const QString &folder)
{
    QString simple = folder;
    const QChar separator = QDir::separator();
    if (simple.startsWith(separator))
        simple.remove(0, 1);
    if (simple.endsWith(separator))
        simple.chop(1);
    return simple;
}
