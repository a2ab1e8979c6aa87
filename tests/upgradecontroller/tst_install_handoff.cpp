// The hand-off to the installers, their results, cancel texts, and the package folder's safety.
#include "controller_harness.h"
#include "window_ping_probe.h"
#include "test_suites.h"

#include "../installer/support/InstallerTestSupport.h"
#include "controller/VumoUpgradeController.h"
#include "controller/VumoUpgradeController_p.h"
#include "installer/VumoUpgradeFullInstaller.h"
#include "installer/VumoUpgradeIncrementInstaller.h"
#include "installer/VumoUpgradeFullInstaller_p.h"
#include "widget_probe.h"
#include "window/VumoUpgradeWindow.h"
#include "wordings/VumoWordings.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using InstallerTest::RecordFile;
using InstallerTest::ScopedEnv;

namespace {

const QString kPackagePath = QStringLiteral("/pkg/app_1.2.zip");
const QString kClient = QStringLiteral("/opt/TamoVideoConference.app/Contents/MacOS/TamoVideoConference");

QByteArray answerWithMd5(int updateType, bool force, const QString &md5)
{
    QJsonObject answer =
        QJsonDocument::fromJson(ControllerHarness::instance().answer(1000, 1001, kPackagePath, updateType, force))
            .object();
    QJsonObject data = answer.value("data").toObject();
    data.insert("package_md5", md5);
    answer.insert("data", data);
    return QJsonDocument(answer).toJson();
}

QString packageMd5()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(ControllerHarness::instance().packageBytes(), QCryptographicHash::Md5).toHex());
}

QList<QStringList> programRecords() { return RecordFile(qEnvironmentVariable("VUMO_TEST_RECORD")).records(); }

// The runs of the open program with "-a": the relaunches of the client.
QStringList relaunches()
{
    QStringList paths;
    for (const QStringList &record : programRecords()) {
        if (record.value(1) == QStringLiteral("-a"))
            paths << record.value(2);
    }
    return paths;
}

// An installer whose cancel rule the test sets, and which counts the aborts asked of it.
class RecordingInstaller : public VumoUpgradeInstaller
{
public:
    RecordingInstaller(bool cancellable, QObject *parent) : VumoUpgradeInstaller(parent), cancellable(cancellable) {}
    void install(const QString &, QVector<Vumo::Upgrade::VumoOnlineVersionInfo>) override {}
    void abort() override { ++aborts; }
    bool canCancel() const override { return cancellable; }
    const bool cancellable;
    int aborts = 0;
};

enum class CancelStep { Checking, Downloading, InstallingCancellable, InstallingNotCancellable, AfterResult };

} // namespace

// Records the addresses the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

Q_DECLARE_METATYPE(CancelStep)

class TestInstallHandoff : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VumoUpgradeController> controller;
    QTemporaryDir opener;

    // A controller with its window up and an update answer read, without running a check.
    void showWithAnswer(int updateType, bool force)
    {
        controller = makeController();
        controller->d->showMainView();
        QVERIFY(controller->d->versionReader.parse(answerWithMd5(updateType, force, packageMd5())));
    }

private slots:
    void initTestCase()
    {
        // The desktop's opener is a recording stand-in found through PATH, as xdg-open is.
        const QString bin = opener.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QVERIFY(QFile::link(InstallerTest::recorderPath(), bin + QStringLiteral("/xdg-open")));
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    }

    void init() { ControllerHarness::instance().clearRecords(); }

    void cleanup()
    {
        controller.reset();
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        QTest::qWait(50);
        qunsetenv("VUMO_TEST_EXIT_CODE");
    }

    // A whole run with a full package: downloaded, checked, the client closed, the package handed to
    // the desktop, and the window closed.
    void fullPackageIsHandedToTheDesktop()
    {
        ControllerHarness &harness = ControllerHarness::instance();
        harness.setUpdateAnswer(answerWithMd5(2, false, packageMd5()));
        controller = makeController({"VumoRecord"});
        controller->startUpgrade();
        QPointer<VumoUpgradeWindow> window = windowOf(*controller);

        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 60000));

        // The checked file itself, under its name in a folder of its own inside the private package folder.
        const QString folderUrl = QUrl::fromLocalFile(harness.packageFolder() + QLatin1Char('/')).toString(QUrl::FullyEncoded);
        // The desktop's opener runs detached, so its record may come after the window closed.
        QVERIFY(QTest::qWaitFor([&] {
            const QString last = programRecords().isEmpty() ? QString() : programRecords().last().last();
            return last.startsWith(folderUrl) && last.endsWith(QStringLiteral("/app_1.2.zip"));
        }, 30000));
        QVERIFY(programRecords().last().first().endsWith(QStringLiteral("/xdg-open")));
        QCOMPARE(harness.killRecords().mid(harness.killRecords().size() - 2),
                 (QStringList{"VumoRecord", "TamoVideoConference"}));
        QVERIFY(relaunches().isEmpty());
        QCOMPARE(QFileInfo(harness.packageFolder()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Thousands of names to close, at the start and again before the package is handed over: each gets
    // its own killall, in order, while the window keeps answering the window manager's pings.
    void windowAnswersWhileThousandsOfNamesAreClosed()
    {
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("VumoHelper%1").arg(i);
        ControllerHarness &harness = ControllerHarness::instance();
        harness.clearRecords();
        harness.setUpdateAnswer(answerWithMd5(2, false, packageMd5()));
        controller = makeController(names);
        controller->startUpgrade();
        QPointer<VumoUpgradeWindow> window = windowOf(*controller);
        QVERIFY(window);
        // Held by the kills, the window would miss every ping for the many seconds 6000 of them take; a
        // loaded machine (two cores, the sanitizers) may still keep one answer past a second.
        WindowPingProbe probe(uint32_t(window->winId()), 5000);

        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 240000));
        const WindowPingProbe::Result pings = probe.stop();

        const QStringList once = QStringList{"TamoVideoConference"} + names;
        QCOMPARE(harness.killRecords(), once + names + QStringList{"TamoVideoConference"});
        qInfo("%d pings answered, %d late, slowest %d ms", pings.answered, pings.late, pings.slowestMs);
        QVERIFY(pings.answered > 10);
        QCOMPARE(pings.late, 0);
    }

    // A close request (the window manager's, or a quit signal) during an installation never ends the
    // run half way: a full package being handed over refuses it with the HUD, and only a quit signal
    // still ends the updater after the result; an incremental install is aborted, and the window closes
    // once the result is in, after the one relaunch that result calls for.
    void closeDuringInstallation_data()
    {
        QTest::addColumn<int>("updateType");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("relaunched");
        QTest::addColumn<bool>("closes");
        const QString forbid = VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p;
        const int detachFailed = VumoUpgradeInstaller::DetachProcessFailed;
        QTest::newRow("full, window close refused")
            << 2 << false << false << forbid << false << detachFailed << QStringList() << false;
        QTest::newRow("full, quit signal waits for the result")
            << 2 << false << true << forbid << false << detachFailed << QStringList() << true;
        QTest::newRow("incremental, window close cancels first")
            << 1 << false << false << VumoWordings::m_cancelling << true << int(VumoUpgradeInstaller::RollbackSucceeded)
            << QStringList{kClient} << true;
        QTest::newRow("forced incremental, quit signal cancels first")
            << 1 << true << true << VumoWordings::m_cancelling << true << int(VumoUpgradeInstaller::RollbackFailed)
            << QStringList() << true;
    }

    void closeDuringInstallation()
    {
        QFETCH(int, updateType);
        QFETCH(bool, force);
        QFETCH(bool, bySignal);
        QFETCH(QString, hud);
        QFETCH(bool, aborted);
        QFETCH(int, result);
        QFETCH(QStringList, relaunched);
        QFETCH(bool, closes);
        showWithAnswer(updateType, force);
        if (updateType == 2) {
            auto *full = new VumoUpgradeFullInstaller(controller->d.data());
            full->d->state = VumoUpgradeFullInstallerPrivate::Installing;
            controller->d->installer = full;
        } else {
            controller->d->installer = new VumoUpgradeIncrementInstaller(controller->d.data());
        }
        controller->d->installer->setInstalledApplicationDirPath(QStringLiteral("/opt/TamoVideoConference.app"));
        QPointer<VumoUpgradeWindow> window = windowOf(*controller);
        controller->d->onInstallBegin();

        if (bySignal)
            controller->requestQuit();
        else
            window->close();
        QTest::qWait(20);

        QVERIFY(!window.isNull());
        QCOMPARE(windowtest::hudText(window), hud);
        QCOMPARE(controller->d->installer->isAbortActived(), aborted);
        QVERIFY(relaunches().isEmpty());
        controller->d->onInstallFinished(result, 0);
        if (closes)
            QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
        else
            QVERIFY(QTest::qWaitFor([&] { return !fatalText(*controller).isEmpty(); }, 30000));
        QCOMPARE(relaunches(), relaunched);
        if (updateType == 2)
            static_cast<VumoUpgradeFullInstaller *>(controller->d->installer)->d->state =
                VumoUpgradeFullInstallerPrivate::Finished;
    }

    void results_data()
    {
        QTest::addColumn<int>("updateType");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subCode");
        QTest::addColumn<QByteArray>("openExitCode");
        QTest::addColumn<bool>("relaunched");
        QTest::addColumn<QString>("message");  // empty: the window closes

        QTest::newRow("succeeded") << 2 << false << 300 << 0 << QByteArray("0") << false << QString();
        QTest::newRow("optional incremental 401 relaunches")
            << 1 << false << 401 << -1 << QByteArray("0") << true << QString();
        QTest::newRow("forced incremental 401") << 1 << true << 401 << -1 << QByteArray("0") << false
                                                << VumoWordings::m_upgrade_error_hash_compare_p;
        QTest::newRow("404 out of disk")
            << 1 << true << 404 << -1 << QByteArray("0") << false
            << VumoWordings::m_upgrade_error_disk_size_p + " " + VumoWordings::m_upgrade_error_de_compress_p;
        QTest::newRow("404 other") << 1 << true << 404 << -2 << QByteArray("0") << false
                                   << VumoWordings::m_upgrade_error_de_compress_p;
        // The relaunch ran and failed: that is no relaunch.
        QTest::newRow("forced full 303, relaunch exits 1") << 2 << true << 303 << 0 << QByteArray("1") << true
                                                           << VumoWordings::m_upgrade_error_upgrade_p.arg(303);
        QTest::newRow("optional full 301 relaunches") << 2 << false << 301 << -1 << QByteArray("0") << true
                                                      << QString();
        QTest::newRow("opening failed") << 2 << false << 500 << 4 << QByteArray("0") << false
                                        << VumoWordings::m_upgrade_error_dettach_process_p.arg(4);
        QTest::newRow("rollback failed") << 2 << false << 302 << -1 << QByteArray("0") << false
                                         << VumoWordings::m_upgrade_error_rollback_failed_p;
        QTest::newRow("relaunch after install failed") << 2 << false << 503 << -1 << QByteArray("0") << false
                                                       << VumoWordings::m_upgrade_error_run_app_process_p;
    }

    void results()
    {
        QFETCH(int, updateType);
        QFETCH(bool, force);
        QFETCH(int, code);
        QFETCH(int, subCode);
        QFETCH(QByteArray, openExitCode);
        QFETCH(bool, relaunched);
        QFETCH(QString, message);
        showWithAnswer(updateType, force);
        controller->d->installer = new VumoUpgradeFullInstaller(controller->d.data());
        controller->d->installer->setInstalledApplicationDirPath(QStringLiteral("/opt/TamoVideoConference.app"));
        controller->d->enableControl(false);
        QPointer<VumoUpgradeWindow> window = windowOf(*controller);
        qputenv("VUMO_TEST_EXIT_CODE", openExitCode);

        controller->d->onInstallFinished(code, subCode);

        QCOMPARE(relaunches(), relaunched ? QStringList{kClient} : QStringList());
        if (message.isEmpty()) {
            QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == message; }, 30000));
            QVERIFY(controller->d->cancelAction->isVisible() && controller->d->finishAction->isEnabled());
        }
    }

    // A confirmed cancel, by update kind and step: what the window shows, whether the installer is
    // asked to abort, whether the window closes, and who starts the client again. An abort's result
    // starts it (for either kind); the confirm itself starts it only for an optional update whose run
    // it ends or cannot stop, so the client is never started twice.
    void confirmedCancel_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<CancelStep>("step");
        for (const bool force : {true, false}) {
            const char *kind = force ? "forced" : "optional";
            QTest::addRow("%s, checking", kind) << force << CancelStep::Checking;
            QTest::addRow("%s, downloading", kind) << force << CancelStep::Downloading;
            QTest::addRow("%s, installing, can cancel", kind) << force << CancelStep::InstallingCancellable;
            QTest::addRow("%s, installing, cannot cancel", kind) << force << CancelStep::InstallingNotCancellable;
            QTest::addRow("%s, after the result", kind) << force << CancelStep::AfterResult;
        }
    }

    void confirmedCancel()
    {
        QFETCH(bool, force);
        QFETCH(CancelStep, step);
        showWithAnswer(1, force);
        QPointer<VumoUpgradeWindow> window = windowOf(*controller);
        RecordingInstaller *installer = nullptr;
        if (step == CancelStep::Checking || step == CancelStep::Downloading) {
            window->setProcessStep(step == CancelStep::Checking ? VumoUpgradeWindow::CheckStep
                                                                : VumoUpgradeWindow::DownloadStep);
        } else {
            installer = new RecordingInstaller(step != CancelStep::InstallingNotCancellable, controller->d.data());
            installer->setInstalledApplicationDirPath(QStringLiteral("/opt/TamoVideoConference.app"));
            controller->d->installer = installer;
            window->setProcessStep(VumoUpgradeWindow::InstallStep);
            // As installPackage and installBegin leave it, or as the result left it.
            if (step != CancelStep::AfterResult) {
                controller->d->resultPending = true;
                controller->d->onInstallBegin();
            }
        }

        controller->d->cancelAction->trigger();
        QWidget *dialog = windowtest::visibleDialog(window, "upgrade_dialog_common");
        QVERIFY(dialog);
        windowtest::dialogButton(dialog, VumoWordings::m_confirm)->click();

        const QStringList cancelRelaunch{"/opt/TamoVideoConference.app/TamoVideoConference"};
        switch (step) {
        case CancelStep::Checking:
        case CancelStep::Downloading:
            QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
            QCOMPARE(relaunches(), force ? QStringList() : cancelRelaunch);
            return;
        case CancelStep::AfterResult:
            // No result is due any more: the confirm itself starts the client of an optional update.
            QCOMPARE(installer->aborts, 1);
            QCOMPARE(relaunches(), force ? QStringList() : cancelRelaunch);
            return;
        case CancelStep::InstallingNotCancellable:
            QCOMPARE(windowtest::hudText(window), VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p);
            QVERIFY(controller->d->cancelAction->isVisible() && controller->d->cancelAction->isEnabled());
            QCOMPARE(installer->aborts, 0);
            QVERIFY(window->isVisible());
            QCOMPARE(relaunches(), force ? QStringList() : cancelRelaunch);
            return;
        case CancelStep::InstallingCancellable:
            QCOMPARE(windowtest::hudText(window), VumoWordings::m_cancelling);
            QVERIFY(!controller->d->cancelAction->isVisible() && !controller->d->finishAction->isEnabled());
            QCOMPARE(installer->aborts, 1);
            QVERIFY(window->isVisible());
            QCOMPARE(relaunches(), QStringList());
            controller->d->onInstallFinished(VumoUpgradeInstaller::InstallAborted, -1);
            QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
            QCOMPARE(relaunches(), QStringList{kClient});
            return;
        }
    }

    // Every row of the result table on a forced full update (no relaunch): the message, and whether
    // confirming it opens the web site.
    void resultMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("subCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("website");
        QTest::newRow("302") << 302 << -1 << VumoWordings::m_upgrade_error_rollback_failed_p << true;
        QTest::newRow("304") << 304 << -1 << VumoWordings::m_upgrade_error_backup_app_p << true;
        QTest::newRow("400") << 400 << -1 << VumoWordings::m_upgrade_error_make_temp_dir_p << false;
        QTest::newRow("401") << 401 << -1 << VumoWordings::m_upgrade_error_hash_compare_p << true;
        QTest::newRow("402") << 402 << -1 << VumoWordings::m_upgrade_error_pkg_not_exist_p << true;
        QTest::newRow("403") << 403 << -1 << VumoWordings::m_upgrade_error_disk_size_p << true;
        QTest::newRow("404, -1") << 404 << -1
                                 << VumoWordings::m_upgrade_error_disk_size_p + " "
                                        + VumoWordings::m_upgrade_error_de_compress_p
                                 << true;
        QTest::newRow("404, -2") << 404 << -2 << VumoWordings::m_upgrade_error_de_compress_p << true;
        QTest::newRow("500") << 500 << -2 << VumoWordings::m_upgrade_error_dettach_process_p.arg(-2) << true;
        QTest::newRow("501") << 501 << -3 << VumoWordings::m_upgrade_error_chmod_app_p.arg(-3) << true;
        QTest::newRow("502") << 502 << -1 << VumoWordings::m_upgrade_error_chmod_upgrade_app_p << true;
        QTest::newRow("503") << 503 << -1 << VumoWordings::m_upgrade_error_run_app_process_p << false;
        QTest::newRow("other") << 999 << 7 << VumoWordings::m_upgrade_error_upgrade_p.arg(999) << true;
    }

    void resultMessages()
    {
        QFETCH(int, code);
        QFETCH(int, subCode);
        QFETCH(QString, message);
        QFETCH(bool, website);
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        struct Unset {
            ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
        } unset;
        showWithAnswer(2, true);
        controller->d->installer = new VumoUpgradeFullInstaller(controller->d.data());
        QPointer<VumoUpgradeWindow> window = windowOf(*controller);

        controller->d->onInstallFinished(code, subCode);

        QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == message; }, 30000));
        QVERIFY(relaunches().isEmpty());
        QWidget *dialog = windowtest::visibleDialog(window, "upgrade_dialog_common");
        windowtest::dialogButton(dialog, VumoWordings::m_confirm)->click();
        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
        QCOMPARE(recorder.opened, website ? QList<QUrl>{QUrl("https://w.example/download")} : QList<QUrl>());
    }

    // Type 1 goes to the incremental installer, whose result reaches the window: here the package was
    // never downloaded.
    void incrementalPackagesGoToTheIncrementalInstaller()
    {
        showWithAnswer(1, true);
        controller->d->installPackage();
        QVERIFY(qobject_cast<VumoUpgradeIncrementInstaller *>(controller->d->installer));
        QVERIFY(QTest::qWaitFor(
            [&] { return fatalText(*controller) == VumoWordings::m_upgrade_error_pkg_not_exist_p; }, 30000));
    }

    void unknownUpdateTypeStaysOnTheInstallStep()
    {
        showWithAnswer(0, false);
        controller->d->installPackage();
        QTest::qWait(50);
        QVERIFY(!controller->d->installer);
        QCOMPARE(windowtest::stepLabel(windowOf(*controller))->text(), VumoWordings::m_upgrade_installing_step_p);
        QCOMPARE(fatalText(*controller), QString());
    }

    void cancelTexts_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString app = QStringLiteral("TamoVideoConference");
        QTest::newRow("install, forced") << 2 << true << VumoWordings::m_upgrade_title_ensure_cancel_install
                                         << VumoWordings::m_upgrade_tip_ensure_cancel_install.arg(app);
        QTest::newRow("install, optional") << 2 << false << QString()
                                           << VumoWordings::m_upgrade_title_ensure_cancel_install;
        QTest::newRow("download, forced") << 1 << true << VumoWordings::m_upgrade_title_ensure_cancel_download
                                          << VumoWordings::m_upgrade_tip_ensure_cancel_download.arg(app);
        QTest::newRow("check, forced") << 0 << true << VumoWordings::m_upgrade_title_ensure_cancel
                                       << VumoWordings::m_upgrade_tip_ensure_cancel.arg(app);
        QTest::newRow("check, optional") << 0 << false << QString() << VumoWordings::m_upgrade_title_ensure_cancel;
    }

    void cancelTexts()
    {
        QFETCH(int, step);
        QFETCH(bool, force);
        QFETCH(QString, title);
        QFETCH(QString, text);
        showWithAnswer(2, force);
        windowOf(*controller)->setProcessStep(VumoUpgradeWindow::ProcessStep(step));
        controller->d->cancelAction->trigger();
        QWidget *dialog = windowtest::visibleDialog(windowOf(*controller), "upgrade_dialog_common");
        QVERIFY(dialog);
        const QLabel *titleLabel = dialog->findChild<QLabel *>("dialog_title");
        QCOMPARE(titleLabel ? titleLabel->text() : QString(), title);
        QCOMPARE(dialog->findChild<QLabel *>("dialog_text")->text(), text);
    }

    // While the package is being handed over a confirmed cancel only explains; an optional update
    // still starts the client, and only exit code 0 counts as started.
    void cancelWhileOpeningOnlyExplains_data()
    {
        QTest::addColumn<QByteArray>("openExitCode");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("client started") << QByteArray("0") << "runApp successs:true (only exit code 0 is success)";
        QTest::newRow("open failed") << QByteArray("1") << "runApp successs:false (only exit code 0 is success)";
    }

    void cancelWhileOpeningOnlyExplains()
    {
        QFETCH(QByteArray, openExitCode);
        QFETCH(QString, logLine);
        showWithAnswer(2, false);
        auto *installer = new VumoUpgradeFullInstaller(controller->d.data());
        controller->d->installer = installer;
        installer->d->state = VumoUpgradeFullInstallerPrivate::Installing;
        qputenv("VUMO_TEST_EXIT_CODE", openExitCode);
        const qint64 mark = InstallerTest::LogFile::instance().mark();

        controller->d->onCancelConfirmed();

        QCOMPARE(windowtest::hudText(windowOf(*controller)),
                 VumoWordings::m_upgrade_tip_install_process_run_forbid_cancel_p);
        QVERIFY(windowOf(*controller)->isVisible());
        QCOMPARE(relaunches(), QStringList{"/opt/TamoVideoConference.app/TamoVideoConference"});
        const QStringList log = InstallerTest::LogFile::instance().messagesUntilMarker(mark);
        QVERIFY2(log.filter(logLine).size() == 1, qPrintable(log.join('\n')));
        installer->d->state = VumoUpgradeFullInstallerPrivate::Finished;
    }

    // A folder planted by someone else in a shared temporary folder is refused: nothing downloaded,
    // nothing of theirs removed.
    void plantedPackageFolderIsRefused_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("link to another folder") << true;
        QTest::newRow("folder of another user") << false;
    }

    void plantedPackageFolderIsRefused()
    {
        QFETCH(bool, link);
        if (!link && geteuid() != 0)
            QSKIP("only root can make a folder of another user here");
        const QTemporaryDir shared;
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QTemporaryDir victim;
        const QString victimFile = victim.filePath(QStringLiteral("precious.txt"));
        QFile(victimFile).open(QIODevice::WriteOnly);
        const QString folder = shared.filePath(QStringLiteral("TamoVideoConferenceUpdPkg"));
        if (link) {
            QVERIFY(QFile::link(victim.path(), folder));
        } else {
            QVERIFY(QDir().mkdir(folder));
            QFile(folder + QStringLiteral("/theirs.zip")).open(QIODevice::WriteOnly);
            QVERIFY(chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
        ControllerHarness &harness = ControllerHarness::instance();
        harness.setUpdateAnswer(answerWithMd5(2, false, packageMd5()));
        const int downloadsBefore = harness.requestCount(kPackagePath);
        const int checksBefore = harness.requestCount("/update");
        controller = makeController();
        controller->setStandardTempLocation(shared.path());
        controller->startUpgrade();

        const QString message = VumoWordings::m_upgrade_error_make_temp_dir_p + "\n" + folder;
        QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == message; }, 30000));
        QCOMPARE(harness.requestCount("/update"), checksBefore);
        QCOMPARE(harness.requestCount(kPackagePath), downloadsBefore);
        QVERIFY(QFileInfo::exists(victimFile));
        QCOMPARE(QFileInfo(folder).isSymLink(), link);
        if (!link)
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/theirs.zip")));
    }

    // Whoever may rename entries of the package folder's parent could swap the folder after every
    // check: such a parent is refused like a planted folder, before anything is asked or downloaded.
    void packageFolderParentOthersCanWriteIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner"); // 0: this test's user
        QTest::addColumn<bool>("refused");
        QTest::newRow("writable by all") << 0777 << 0u << true;
        QTest::newRow("writable by the group") << 0770 << 0u << true;
        QTest::newRow("another user's folder") << 0755 << 65534u << true;
        QTest::newRow("sticky and writable by all") << 01777 << 0u << false;
        QTest::newRow("private") << 0700 << 0u << false;
    }

    void packageFolderParentOthersCanWriteIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(bool, refused);
        if (owner != 0 && geteuid() != 0)
            QSKIP("only root can make a folder of another user here");
        const QTemporaryDir parent;
        QVERIFY(chmod(QFile::encodeName(parent.path()).constData(), mode_t(mode)) == 0);
        if (owner != 0)
            QVERIFY(chown(QFile::encodeName(parent.path()).constData(), owner, owner) == 0);
        const QString folder = parent.filePath(QStringLiteral("TamoVideoConferenceUpdPkg"));
        ControllerHarness &harness = ControllerHarness::instance();
        harness.setUpdateAnswer(answerWithMd5(0, false, packageMd5()));
        const int downloadsBefore = harness.requestCount(kPackagePath);
        controller = makeController();
        controller->setStandardTempLocation(parent.path());
        controller->startUpgrade();

        if (refused) {
            const QString message = VumoWordings::m_upgrade_error_make_temp_dir_p + "\n" + folder;
            QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == message; }, 30000));
            QCOMPARE(harness.requestCount(kPackagePath), downloadsBefore);
            QVERIFY(!QFileInfo::exists(folder));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return controller->d->window->processStep() == 2; }, 60000));
        }
        if (owner != 0)
            QVERIFY(chown(QFile::encodeName(parent.path()).constData(), 0, 0) == 0);
    }

    // An existing folder of ours is made private and emptied in place, links inside removed as links;
    // the log says it is emptied.
    void ownPackageFolderIsEmptiedInPlace()
    {
        const QTemporaryDir shared;
        const QTemporaryDir victim;
        const QString victimFile = victim.filePath(QStringLiteral("precious.txt"));
        QFile(victimFile).open(QIODevice::WriteOnly);
        const QString folder = shared.filePath(QStringLiteral("TamoVideoConferenceUpdPkg"));
        QDir().mkpath(folder + QStringLiteral("/sub"));
        QFile(folder + QStringLiteral("/sub/old.zip")).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(victim.path(), folder + QStringLiteral("/sub/victim")));
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        struct stat before;
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &before), 0);
        ControllerHarness::instance().setUpdateAnswer(answerWithMd5(0, false, packageMd5()));
        const qint64 mark = InstallerTest::LogFile::instance().mark();
        controller = makeController();
        controller->setStandardTempLocation(shared.path());
        controller->startUpgrade();

        QVERIFY(QTest::qWaitFor([&] { return controller->d->window->processStep() == 2; }, 60000));
        const QStringList log = InstallerTest::LogFile::instance().messagesUntilMarker(mark);
        QVERIFY2(!log.filter("remove recursively package path: " + folder).isEmpty(), qPrintable(log.join('\n')));
        struct stat after;
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(0700));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"app_1.2.zip"});
        QVERIFY(QFileInfo::exists(victimFile));
    }
};

int runInstallHandoffTests(int argc, char **argv)
{
    TestInstallHandoff test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install_handoff.moc"
