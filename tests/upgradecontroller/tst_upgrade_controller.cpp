#include "controller_harness.h"
#include "test_suites.h"

#include "../installer/support/InstallerTestSupport.h"
#include "controller/VumoUpgradeController.h"
#include "controller/VumoUpgradeController_p.h"
#include "widget_probe.h"
#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

#include <vumo_upgrade/VumoHttpDownloader.h>

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPackagePath = QStringLiteral("/pkg/app_1.2.zip");

QString stepText(const VumoUpgradeController &controller)
{
    const QLabel *label = windowtest::stepLabel(windowOf(controller));
    return label ? label->text() : QString();
}

bool reachesInstallStep(const VumoUpgradeController &controller)
{
    return QTest::qWaitFor([&] { return stepText(controller) == VumoWordings::m_upgrade_installing_step_p; }, 60000);
}

bool showsFatal(const VumoUpgradeController &controller, const QString &text)
{
    return QTest::qWaitFor([&] { return fatalText(controller) == text; }, 60000);
}

// A folder made read-only for everyone, root included, for as long as it lives.
class ReadOnlyBindMount
{
public:
    explicit ReadOnlyBindMount(const QString &folder) : path(folder)
    {
        mounted = QProcess::execute("mount", {"--bind", path, path}) == 0;
        if (mounted && QProcess::execute("mount", {"-o", "remount,ro,bind", path}) != 0) {
            unmount();
        }
    }
    ~ReadOnlyBindMount() { unmount(); }
    bool active() const { return mounted; }

private:
    void unmount()
    {
        if (mounted)
            QProcess::execute("umount", {path});
        mounted = false;
    }
    QString path;
    bool mounted = false;
};

QRect centredOnPrimary(const QWidget *window)
{
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                               QGuiApplication::primaryScreen()->availableGeometry());
}

} // namespace

class TestUpgradeController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void runWithoutProblems();
    void fatalShowBeforeStart();
    void secondShowMainViewRecentres();
    void clientAnswerStartsDownloadWithoutLibraryCheck();
    void rejectedClientAnswerIsRetriedThroughLibrary();
    void newestVersionComparesUnsigned();
    void serviceErrorInAnswerIsNotRetried();
    void downloadFailures_data();
    void downloadFailures();
    void diskFullDoesNotRestart();
    void mixedFailuresShareTheRestartCount();
    void downloadAfterErrorGoesOnToInstall();
    void restartsContinueThePartialPackage();
    void unsignedAnswerIsRefusedBeforeDownload();
    void downloadLogHasNoCredentials();
    void replacedDownloaderIsDetached();
    void cancelWhileDownloadingRelaunchesClient();
    void unwritableBundleKeepsClientRunning_data();
    void unwritableBundleKeepsClientRunning();

private:
    std::unique_ptr<VumoUpgradeController> controller;
};

void TestUpgradeController::init()
{
    ControllerHarness::instance().clearRecords();
    ControllerHarness::instance().setUpdateAnswer(
        ControllerHarness::instance().answer(1000, 1001, kPackagePath));
}

void TestUpgradeController::cleanup()
{
    controller.reset();
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
    QTest::qWait(50);
}

void TestUpgradeController::runWithoutProblems()
{
    ControllerHarness &harness = ControllerHarness::instance();
    QDir().mkpath(harness.packageFolder());
    QFile stale(harness.packageFolder() + "/old_package.zip");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    const int checksBefore = harness.requestCount("/update");

    controller = makeController({"a", "b"});
    controller->startUpgrade();
    // At once: the checking step; nothing killed, nothing asked yet.
    QVERIFY(windowOf(*controller)->isVisible());
    QCOMPARE(stepText(*controller), VumoWordings::m_upgrade_checking_step_p);
    QVERIFY(harness.killRecords().isEmpty());
    QCOMPARE(harness.requestCount("/update"), checksBefore);

    QVERIFY(QTest::qWaitFor([&] { return harness.killRecords().size() == 3; }, 30000));
    QCOMPARE(harness.killRecords(), (QStringList{"TamoVideoConference", "a", "b"}));
    QVERIFY(reachesInstallStep(*controller));
    QCOMPARE(harness.requestCount("/update"), checksBefore + 1);

    QVERIFY(!QFile::exists(harness.packageFolder() + "/old_package.zip"));
    QFile landed(harness.packageFolder() + "/app_1.2.zip");
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCOMPARE(landed.readAll(), harness.packageBytes());
    const VumoUpgradeWindow *window = windowOf(*controller);
    QCOMPARE(window->findChild<QProgressBar *>()->value(), 100);
    const QString size = window->humanReadableSize(harness.packageBytes().size(), 1);
    QCOMPARE(windowtest::sizeLabel(window)->text(), size + "/" + size);
}

void TestUpgradeController::fatalShowBeforeStart()
{
    controller = makeController();
    controller->fatalShow("The updater could not start.");
    QVERIFY(showsFatal(*controller, "The updater could not start."));
    QVERIFY(stepText(*controller).isEmpty());
    QTest::qWait(1500);
    QVERIFY(ControllerHarness::instance().killRecords().isEmpty());
}

void TestUpgradeController::secondShowMainViewRecentres()
{
    controller = makeController();
    controller->fatalShow("first");
    VumoUpgradeWindow *window = windowOf(*controller);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->move(5, 5);
    controller->fatalShow("second");
    QCOMPARE(windowOf(*controller), window);
    QCOMPARE(window->geometry(), centredOnPrimary(window));
}

void TestUpgradeController::clientAnswerStartsDownloadWithoutLibraryCheck()
{
    ControllerHarness &harness = ControllerHarness::instance();
    const int checksBefore = harness.requestCount("/update");
    controller = makeController({}, QString::fromUtf8(harness.answer(7, 8, kPackagePath)));
    controller->startUpgrade();
    QVERIFY(reachesInstallStep(*controller));
    QCOMPARE(harness.requestCount("/update"), checksBefore);
    QVERIFY(controller->d->request.responseJson.isEmpty());
}

void TestUpgradeController::rejectedClientAnswerIsRetriedThroughLibrary()
{
    ControllerHarness &harness = ControllerHarness::instance();
    const int checksBefore = harness.requestCount("/update");
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    controller = makeController({}, "this is not an answer");
    controller->startUpgrade();
    QVERIFY(reachesInstallStep(*controller));
    QCOMPARE(harness.requestCount("/update"), checksBefore + 1);
    const QStringList log = InstallerTest::LogFile::instance().messagesUntilMarker(mark);
    QCOMPARE(log.filter("use response from main app").size(), 1);
    QVERIFY(log.contains("[Upgrade][bool VumoUpgradeControllerPrivate::retryRequestCheckUpgrade()] upgrade check "
                         "failed, count:0, will retry after 1 s"));
}

void TestUpgradeController::newestVersionComparesUnsigned()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer(harness.answer(0xFFFFFFFFu, 1, kPackagePath));
    const int downloadsBefore = harness.requestCount(kPackagePath);
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(showsFatal(*controller, VumoWordings::m_upgrade_version_is_newest_p));
    QCOMPARE(harness.requestCount(kPackagePath), downloadsBefore);
}

void TestUpgradeController::serviceErrorInAnswerIsNotRetried()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer(R"({"code": 40401, "message": "no such app"})");
    const int checksBefore = harness.requestCount("/update");
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(showsFatal(*controller, VumoWordings::m_upgrade_error_check_upgrade_p.arg(40401)));
    QTest::qWait(300);
    QCOMPARE(harness.requestCount("/update"), checksBefore + 1);
}

void TestUpgradeController::downloadFailures_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("message");
    // Every failure restarts the download five times, then shows its message.
    QTest::newRow("dropped connection") << "?drop=1000" << VumoWordings::m_upgrade_error_download_pkg_error_p.arg(2);
    QTest::newRow("wrong length") << "?length=99999999" << VumoWordings::m_upgrade_error_download_pkg_error_p.arg(2);
    QTest::newRow("404") << "?status=404" << VumoWordings::m_upgrade_error_download_pkg_error_p.arg(404);
    QTest::newRow("500") << "?status=500" << VumoWordings::m_upgrade_error_download_pkg_error_p.arg(500);
    QTest::newRow("stall") << "?stall=1000" << VumoWordings::m_upgrade_error_download_pkg_timeout_p;
}

void TestUpgradeController::downloadFailures()
{
    QFETCH(QString, query);
    QFETCH(QString, message);
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + query));
    const int downloadsBefore = harness.requestCount(kPackagePath);
    controller = makeController();
    controller->startUpgrade();
    QVERIFY2(showsFatal(*controller, message), qPrintable(fatalText(*controller)));
    QCOMPARE(controller->d->downloadRetryCount, 6);
    // Qt itself may send a request again when the server closes before the answer is read.
    QVERIFY(harness.requestCount(kPackagePath) >= downloadsBefore + 6);
    QVERIFY(!QFile::exists(harness.packageFolder() + "/app_1.2.zip"));
}

void TestUpgradeController::diskFullDoesNotRestart()
{
    ControllerHarness &harness = ControllerHarness::instance();
    // Announces more than any test machine has free.
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?length=9000000000000000"));
    const int downloadsBefore = harness.requestCount(kPackagePath);
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(showsFatal(*controller, VumoWordings::m_upgrade_error_disk_size_p));
    QTest::qWait(300);
    QCOMPARE(harness.requestCount(kPackagePath), downloadsBefore + 1);
}

void TestUpgradeController::mixedFailuresShareTheRestartCount()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setSequence("mixed", {"stall=100", "stall=100", "stall=100", "status=503", "status=503", "status=507"});
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?seq=mixed"));
    controller = makeController();
    controller->startUpgrade();
    QVERIFY2(showsFatal(*controller, VumoWordings::m_upgrade_error_download_pkg_error_p.arg(507)),
             qPrintable(fatalText(*controller)));
}

void TestUpgradeController::downloadAfterErrorGoesOnToInstall()
{
    ControllerHarness &harness = ControllerHarness::instance();
    // An answer Qt never sends again by itself, so that the second attempt is the controller's.
    harness.setSequence("recovering", {"status=503", ""});
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?seq=recovering"));
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(reachesInstallStep(*controller));
    const QStringList log = InstallerTest::LogFile::instance().messagesUntilMarker(mark).filter("Download");
    QVERIFY2(controller->d->downloadRetryCount == 1, qPrintable(log.join('\n')));
    QFile landed(harness.packageFolder() + "/app_1.2.zip");
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCOMPARE(landed.size(), qint64(harness.packageBytes().size()));
}

// A server that offers ranges lets each restart fetch only the rest; the restarts still count.
void TestUpgradeController::restartsContinueThePartialPackage()
{
    ControllerHarness &harness = ControllerHarness::instance();
    // Answers picked by the Range asked for: under load Qt may send a cut request again by itself, and
    // that repeat must meet the same cut, not the next attempt's answer.
    harness.setSequence("resuming", {"0 ranges=1&drop=700000", "700000 ranges=1&drop=900000", "1600000 ranges=1"});
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?byrange=resuming"));
    const int before = harness.requestRanges(kPackagePath).size();
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(reachesInstallStep(*controller));
    QCOMPARE(controller->d->downloadRetryCount, 2);
    QStringList asked = harness.requestRanges(kPackagePath).mid(before);
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    QCOMPARE(asked, (QStringList{"", "bytes=700000-", "bytes=1600000-"}));
    QFile landed(harness.packageFolder() + "/app_1.2.zip");
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QVERIFY(landed.readAll() == harness.packageBytes());
}

// A bundle that holds the publisher's key downloads nothing an unsigned answer names.
void TestUpgradeController::unsignedAnswerIsRefusedBeforeDownload()
{
    ControllerHarness &harness = ControllerHarness::instance();
    QTemporaryDir installed;
    QVERIFY(QDir().mkpath(installed.filePath("Contents/Resources")));
    QFile key(installed.filePath("Contents/Resources/update_key.pem"));
    QVERIFY(key.open(QIODevice::WriteOnly) && key.write("any key") > 0);
    key.close();
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath));
    const int downloadsBefore = harness.requestCount(kPackagePath);
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    controller = makeController();
    controller->setInstalledApplicationDirPath(installed.path());
    controller->startUpgrade();
    QVERIFY2(showsFatal(*controller, VumoWordings::m_upgrade_error_hash_compare_p), qPrintable(fatalText(*controller)));
    QCOMPARE(harness.requestCount(kPackagePath), downloadsBefore);
    QVERIFY(!InstallerTest::LogFile::instance().messagesUntilMarker(mark).filter("the answer is not signed").isEmpty());
}

void TestUpgradeController::downloadLogHasNoCredentials()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?token=t0ken").replace("http://", "http://user:s3cret@"));
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(reachesInstallStep(*controller));
    const QStringList log = InstallerTest::LogFile::instance().messagesUntilMarker(mark);
    const QStringList leaks = log.filter("s3cret") + log.filter("t0ken");
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
    QCOMPARE(log.filter("start download package: " + harness.url(kPackagePath)).size(), 1);
}

void TestUpgradeController::replacedDownloaderIsDetached()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?slow=2000000"));
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(QTest::qWaitFor([&] { return controller->d->downloader != nullptr; }, 30000));
    Vumo::Upgrade::VumoHttpDownloader *first = controller->d->downloader;
    // A restart replaces the downloader; whatever the old one still says must not reach the controller.
    controller->d->startDownload();
    QVERIFY(controller->d->downloader != first);
    const int restartsBefore = controller->d->downloadRetryCount;
    emit first->downloadError(404);
    emit first->downloadComplete();
    QCOMPARE(controller->d->downloadRetryCount, restartsBefore);
    QCOMPARE(stepText(*controller), VumoWordings::m_upgrade_downloading_step_p);
}

void TestUpgradeController::cancelWhileDownloadingRelaunchesClient()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer(harness.answer(1000, 1001, kPackagePath + "?slow=200000"));
    controller = makeController();
    controller->startUpgrade();
    QVERIFY(QTest::qWaitFor([&] { return stepText(*controller) == VumoWordings::m_upgrade_downloading_step_p; },
                            30000));
    QPointer<VumoUpgradeWindow> window = windowOf(*controller);
    controller->d->cancelAction->trigger();
    QWidget *dialog = windowtest::visibleDialog(window, "upgrade_dialog_common");
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>("dialog_text")->text(), VumoWordings::m_upgrade_title_ensure_cancel_download);
    QVERIFY(!dialog->findChild<QLabel *>("dialog_title"));
    QTest::mouseClick(windowtest::dialogButton(dialog, VumoWordings::m_confirm), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
    const QList<QStringList> programs = InstallerTest::RecordFile(qEnvironmentVariable("VUMO_TEST_RECORD")).records();
    QVERIFY(!programs.isEmpty());
    QCOMPARE(programs.last().mid(1), (QStringList{"-a", "/opt/TamoVideoConference.app/TamoVideoConference"}));
}

void TestUpgradeController::unwritableBundleKeepsClientRunning_data()
{
    QTest::addColumn<int>("updateType");
    QTest::addColumn<QString>("readOnlyFolder"); // below the bundle; empty: none
    QTest::addColumn<bool>("clientAnswer");      // else the type is learnt from the service's answer
    QTest::addColumn<QString>("outcome");        // "before closing", "at hand-off" or "installed"
    QTest::newRow("in place, bundle read-only") << 1 << "." << true << "before closing";
    QTest::newRow("in place, one folder deep inside read-only") << 1 << "Contents/Frameworks" << true << "before closing";
    QTest::newRow("in place, everything writable") << 1 << "" << true << "installed";
    QTest::newRow("full package, bundle read-only") << 2 << "." << true << "installed";
    QTest::newRow("in place, no client answer, read-only") << 1 << "Contents/Frameworks" << false << "at hand-off";
}

// An update in place into a bundle this user cannot change is refused while the client still runs;
// when only the service's answer tells the type, before anything is installed, and the client comes
// back. A full package goes through the desktop and needs no such right.
void TestUpgradeController::unwritableBundleKeepsClientRunning()
{
    QFETCH(int, updateType);
    QFETCH(QString, readOnlyFolder);
    QFETCH(bool, clientAnswer);
    QFETCH(QString, outcome);
    ControllerHarness &harness = ControllerHarness::instance();
    QTemporaryDir bundle;
    QVERIFY(QDir().mkpath(bundle.filePath("Contents/Frameworks/Lib.framework")));
    std::unique_ptr<ReadOnlyBindMount> readOnly;
    if (!readOnlyFolder.isEmpty()) {
        readOnly = std::make_unique<ReadOnlyBindMount>(QDir(bundle.path()).absoluteFilePath(readOnlyFolder));
        if (!readOnly->active())
            QSKIP("a read-only bind mount needs root");
        QVERIFY(!QFile(bundle.filePath("Contents/Frameworks/Lib.framework/probe")).open(QIODevice::WriteOnly));
    }
    const QByteArray answer = harness.answer(1000, 1001, kPackagePath, updateType);
    harness.setUpdateAnswer(answer);
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    const int checksBefore = harness.requestCount("/update");
    controller = makeController({"a"}, clientAnswer ? QString::fromUtf8(answer) : QString());
    controller->setInstalledApplicationDirPath(bundle.path());
    controller->startUpgrade();

    const QString message = VumoWordings::m_upgrade_error_app_not_writable_p.arg(bundle.path());
    if (outcome == "installed") {
        QVERIFY(QTest::qWaitFor([&] { return !harness.killRecords().isEmpty(); }, 30000));
        QCOMPARE(harness.killRecords().first(), QStringLiteral("TamoVideoConference"));
        QVERIFY(fatalText(*controller) != message);
        return;
    }
    QVERIFY2(showsFatal(*controller, message), qPrintable(fatalText(*controller)));
    QVERIFY(!controller->d->installer);
    if (outcome == "before closing") {
        QTest::qWait(1500); // past the moment the client would have been closed
        QVERIFY(harness.killRecords().isEmpty());
        QCOMPARE(harness.requestCount("/update"), checksBefore);
    } else {
        const QList<QStringList> programs = InstallerTest::RecordFile(qEnvironmentVariable("VUMO_TEST_RECORD")).records();
        QVERIFY(!programs.isEmpty());
        QCOMPARE(programs.last().mid(1), (QStringList{"-a", bundle.path() + "/TamoVideoConference"}));
    }
    const QString expected = QDir(bundle.path()).absoluteFilePath(readOnlyFolder == "." ? "" : readOnlyFolder);
    const QStringList lines = InstallerTest::LogFile::instance().messagesUntilMarker(mark).filter("app folder is not writable");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(": " + QDir::cleanPath(expected)), qPrintable(lines.first()));
}

int runControllerTests(int argc, char **argv)
{
    TestUpgradeController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgrade_controller.moc"
