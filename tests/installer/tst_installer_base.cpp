// The installer base's interface as the controller and the installers rely on it, and the program table.
#include "InstallerTestSupport.h"

#include "installer/VumoUpgradeInstaller.h"
#include "installer/VumoUpgradePrograms.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <thread>

using namespace InstallerTest;

namespace {

using Setter = std::function<void(VumoUpgradeInstaller &)>;
using Getter = std::function<QString(const VumoUpgradeInstaller &)>;

} // namespace

Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

class TestInstallerBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LogFile::instance(); }

    // Other components connect by these signatures and compare the codes as plain ints.
    void signalsAndCodes()
    {
        const QMetaObject &meta = VumoUpgradeInstaller::staticMetaObject;
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 2);
        QCOMPARE(meta.method(meta.methodOffset()).methodSignature(), QByteArray("installBegin()"));
        QCOMPARE(meta.method(meta.methodOffset() + 1).methodSignature(),
                 QByteArray("installFinished(VumoUpgradeInstaller::InstallCode,int)"));

        const QMetaEnum codes = QMetaEnum::fromType<VumoUpgradeInstaller::InstallCode>();
        const QList<QPair<const char *, int>> expected = {
            {"InstallSucceeded", 300},    {"InstallAborted", 301},    {"RollbackFailed", 302},
            {"RollbackSucceeded", 303},   {"BackupAppFailed", 304},   {"MakeTempDirFailed", 400},
            {"HashCompareFailed", 401},   {"PackageNotExist", 402},   {"DiskSizeNotEnough", 403},
            {"DecompressFailed", 404},    {"DetachProcessFailed", 500}, {"ChmodAppFailed", 501},
            {"ChmodUpgradeAppFailed", 502}, {"RunAppProcessFailed", 503},
        };
        QCOMPARE(codes.keyCount(), expected.size());
        for (const auto &code : expected)
            QCOMPARE(codes.keyToValue(code.first), code.second);
    }

    // Results emitted on a worker thread reach a GUI-thread receiver that takes plain ints, as the
    // controller's does.
    void installFinishedCrossesThreads()
    {
        PlainInstaller installer;
        QSignalSpy spy(&installer, &VumoUpgradeInstaller::installFinished);
        QList<QPair<int, int>> received;
        QObject receiver;
        connect(&installer, &VumoUpgradeInstaller::installFinished, &receiver,
                [&](int code, int subCode) { received << qMakePair(code, subCode); });
        std::thread worker([&] { emit installer.installFinished(VumoUpgradeInstaller::DecompressFailed, -2); });
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
        QCOMPARE(received.at(0), qMakePair(404, -2));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<VumoUpgradeInstaller::InstallCode>(), VumoUpgradeInstaller::DecompressFailed);
    }

    void settersLogAndStore_data()
    {
        QTest::addColumn<Setter>("set");
        QTest::addColumn<Getter>("get");
        QTest::addColumn<QString>("line");

        const QString value = QStringLiteral("/Applications/Tamo Video %1.app");
        QTest::newRow("package path")
            << Setter([=](VumoUpgradeInstaller &i) { i.setPackagePath(value); })
            << Getter([](const VumoUpgradeInstaller &i) { return i.packagePath(); })
            << installerLine("void VumoUpgradeInstaller::setPackagePath(const QString&)", "path:" + value);
        QTest::newRow("caller") << Setter([=](VumoUpgradeInstaller &i) { i.setCaller(value); })
                                << Getter([](const VumoUpgradeInstaller &i) { return i.caller(); })
                                << installerLine("void VumoUpgradeInstaller::setCaller(QString)", "caller:" + value);
        QTest::newRow("md5") << Setter([=](VumoUpgradeInstaller &i) { i.setPkgMd5(value); })
                             << Getter([](const VumoUpgradeInstaller &i) { return i.packageMd5(); })
                             << installerLine("void VumoUpgradeInstaller::setPkgMd5(const QString&)", "md5:" + value);
        QTest::newRow("file name")
            << Setter([=](VumoUpgradeInstaller &i) { i.setPkgFileName(value); })
            << Getter([](const VumoUpgradeInstaller &i) { return i.packageFileName(); })
            << installerLine("void VumoUpgradeInstaller::setPkgFileName(const QString&)", "name:" + value);
        QTest::newRow("installed path")
            << Setter([=](VumoUpgradeInstaller &i) { i.setInstalledApplicationDirPath(value); })
            << Getter([](const VumoUpgradeInstaller &i) { return i.installedApplicationDirPath(); })
            << installerLine("void VumoUpgradeInstaller::setInstalledApplicationDirPath(const QString&)",
                             "path:" + value);
        QTest::newRow("processes")
            << Setter([](VumoUpgradeInstaller &i) { i.setProcessesShouldKill({"TamoVideoConference", "Vumo Helper"}); })
            << Getter()
            << installerLine("void VumoUpgradeInstaller::setProcessesShouldKill(const QStringList&)",
                             "process:TamoVideoConference,Vumo Helper");
        QTest::newRow("error processes")
            << Setter([](VumoUpgradeInstaller &i) { i.setErrorProcessesShouldKill("1234,5678"); }) << Getter()
            << installerLine("void VumoUpgradeInstaller::setErrorProcessesShouldKill(const QString&)",
                             "error process:1234,5678");
    }

    // The "%1" in the value shows that values are never read as formats.
    void settersLogAndStore()
    {
        QFETCH(Setter, set);
        QFETCH(Getter, get);
        QFETCH(QString, line);
        PlainInstaller installer;
        const qint64 mark = LogFile::instance().mark();
        set(installer);
        QCOMPARE(LogFile::instance().messagesUntilMarker(mark), QStringList{line});
        if (get)
            QCOMPARE(get(installer), QStringLiteral("/Applications/Tamo Video %1.app"));
    }

    // The controller hands everything over in one call; the log still shows each setter's line.
    void requestGoesThroughTheSetters()
    {
        VumoInstallRequest request;
        request.caller = QStringLiteral("TamoVideoConference");
        request.installedAppDirPath = QStringLiteral("/opt/Tamo.app");
        request.packageMd5 = QStringLiteral("ABC123");
        request.packageFileName = QStringLiteral("app_1.2.zip");
        request.answerProof.packageSha256 = QStringLiteral("feed");
        request.processesShouldKill = QStringList{"VumoRecord", "TamoVideoConference"};
        PlainInstaller installer;
        const qint64 mark = LogFile::instance().mark();
        installer.setRequest(request);
        QCOMPARE(LogFile::instance().messagesUntilMarker(mark),
                 (QStringList{
                     installerLine("void VumoUpgradeInstaller::setCaller(QString)", "caller:TamoVideoConference"),
                     installerLine("void VumoUpgradeInstaller::setInstalledApplicationDirPath(const QString&)",
                                   "path:/opt/Tamo.app"),
                     installerLine("void VumoUpgradeInstaller::setPkgMd5(const QString&)", "md5:ABC123"),
                     installerLine("void VumoUpgradeInstaller::setPkgFileName(const QString&)", "name:app_1.2.zip"),
                     installerLine("void VumoUpgradeInstaller::setProcessesShouldKill(const QStringList&)",
                                   "process:VumoRecord,TamoVideoConference"),
                 }));
        QCOMPARE(installer.caller(), request.caller);
        QCOMPARE(installer.installedApplicationDirPath(), request.installedAppDirPath);
        QCOMPARE(installer.packageMd5(), request.packageMd5);
        QCOMPARE(installer.packageFileName(), request.packageFileName);
        QCOMPARE(installer.answerProof().packageSha256, request.answerProof.packageSha256);
    }

    void flags()
    {
        PlainInstaller installer;
        QVERIFY(!installer.isDone());
        QVERIFY(!installer.isAbortActived());
        installer.done();
        installer.activeAbort(true);
        QVERIFY(installer.isDone());
        QVERIFY(installer.isAbortActived());
    }

    // One rule picks both behaviours.
    void versionRule_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        QTest::newRow("10.13") << "10.13" << false;
        QTest::newRow("10.14") << "10.14" << false;
        QTest::newRow("10.14001") << "10.14001" << false;
        QTest::newRow("10.1401") << "10.1401" << true;
        QTest::newRow("10.15") << "10.15" << true;
        QTest::newRow("11.0") << "11.0" << true;
        QTest::newRow("13") << "13" << true;
        QTest::newRow("three parts do not convert") << "10.15.7" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("text") << "Debian" << false;
    }

    void versionRule()
    {
        QFETCH(QString, version);
        QFETCH(bool, newer);
        QCOMPARE(VumoUpgradePrograms::forksPrograms(version), newer);
        QCOMPARE(VumoUpgradePrograms::elevatesThroughPrompt(version), newer);
    }

    void programTable()
    {
        for (const char *name : {"VUMO_UPGRADE_OPEN", "VUMO_UPGRADE_ADMIN", "VUMO_UPGRADE_KILLALL",
                                 "VUMO_UPGRADE_CHMOD", "VUMO_UPGRADE_CP", "VUMO_UPGRADE_OS_VERSION"})
            qunsetenv(name);
        QCOMPARE(VumoUpgradePrograms::open(), QCoreApplication::applicationDirPath() + "/vumo-open");
        QCOMPARE(VumoUpgradePrograms::adminRunner(), QStringLiteral("/usr/bin/pkexec"));
        QCOMPARE(VumoUpgradePrograms::killall(), QStringLiteral("killall"));
        QCOMPARE(VumoUpgradePrograms::chmod(), QStringLiteral("/bin/chmod"));
        QCOMPARE(VumoUpgradePrograms::cp(), QStringLiteral("cp"));
        QCOMPARE(VumoUpgradePrograms::osVersion(), QStringLiteral("10.14"));
        QVERIFY(!VumoUpgradePrograms::forksPrograms());
        QVERIFY(!VumoUpgradePrograms::elevatesThroughPrompt());

        const QList<QPair<const char *, std::function<QString()>>> overrides = {
            {"VUMO_UPGRADE_OPEN", VumoUpgradePrograms::open},
            {"VUMO_UPGRADE_ADMIN", VumoUpgradePrograms::adminRunner},
            {"VUMO_UPGRADE_KILLALL", VumoUpgradePrograms::killall},
            {"VUMO_UPGRADE_CHMOD", VumoUpgradePrograms::chmod},
            {"VUMO_UPGRADE_CP", VumoUpgradePrograms::cp},
            {"VUMO_UPGRADE_OS_VERSION", VumoUpgradePrograms::osVersion},
        };
        for (const auto &entry : overrides) {
            const ScopedEnv set(entry.first, QByteArray("/opt/stand in/") + entry.first);
            QCOMPARE(entry.second(), QStringLiteral("/opt/stand in/") + entry.first);
        }
        const ScopedEnv newer("VUMO_UPGRADE_OS_VERSION", "10.15");
        QVERIFY(VumoUpgradePrograms::forksPrograms());
        QVERIFY(VumoUpgradePrograms::elevatesThroughPrompt());
    }

    // In the bundle the open program lies beside the updater, where the table looks for it.
    void openProgramIsBesideTheUpdater()
    {
        QVERIFY(QFileInfo(QStringLiteral(VUMO_TEST_BUNDLE_UPGRADE_DIR "/vumo-open")).isExecutable());
    }
};

QTEST_GUILESS_MAIN(TestInstallerBase)
#include "tst_installer_base.moc"
