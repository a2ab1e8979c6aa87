// Updates made by vumo-release and changed on the way: a bundle that holds the publisher's key refuses
// each one before the package is unpacked or opened, and the bundle stays as it was.
#include "IncrementFixture.h"
#include "InstallerTestSupport.h"
#include "ReleaseSupport.h"
#include "TreeSnapshot.h"

#include "signing/VumoAnswerProof.h"
#include "installer/VumoUpgradeFullInstaller.h"

#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>

using namespace ReleaseTest;

namespace {

constexpr int kWaitMs = 60000;
const QString kKeyInBundle = QStringLiteral("/Contents/Resources/update_key.pem");

// What a tamper case may change: the answer, the package, the key in the installed bundle.
struct Shipment {
    QJsonObject answer;
    QString package;
    QString bundleKey;
    QString signingKey;
    QString otherPublicKey;
};
using Tamper = std::function<void(Shipment &)>;

QJsonObject dataOf(const QJsonObject &answer) { return answer.value("data").toObject(); }

void setData(QJsonObject &answer, const QString &key, const QJsonValue &value)
{
    QJsonObject data = dataOf(answer);
    data.insert(key, value);
    answer.insert("data", data);
}

QString md5Of(const QString &path)
{
    return QCryptographicHash::hash(readBytes(path), QCryptographicHash::Md5).toHex().toUpper();
}

// Signs the answer as it now is with the publisher's own key: what a stolen key or an MD5 collision
// would allow.
void resign(Shipment &shipment)
{
    Vumo::Upgrade::VumoOnlineVersionReader reader;
    QVERIFY(reader.parse(toJson(shipment.answer)));
    shipment.answer.insert("signature", signAnswer(reader.signedData(), readBytes(shipment.signingKey)));
}

void flipLastByte(const QString &path)
{
    QByteArray bytes = readBytes(path);
    bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 1);
    writeFile(path, bytes);
}

} // namespace

Q_DECLARE_METATYPE(Tamper)

class TestSignedInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        umask(022);
        QVERIFY(keys.isValid());
        QVERIFY(makeKeys(keys.filePath("publisher")));
        QVERIFY(makeKeys(keys.filePath("other")));
    }

    void tamperedIncrementsAreRefused_data()
    {
        QTest::addColumn<bool>("keyInBundle");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<Tamper>("tamper");
        QTest::newRow("answer changed") << true << "the answer's signature does not match" << Tamper([](Shipment &s) {
            setData(s.answer, "local_version", 999);
        });
        QTest::newRow("package changed, md5 recomputed")
            << true << "the answer's signature does not match" << Tamper([](Shipment &s) {
                   flipLastByte(s.package);
                   setData(s.answer, "package_md5", md5Of(s.package));
               });
        QTest::newRow("package changed, md5 collides") << true << "package sha256 is different" << Tamper([](Shipment &s) {
            flipLastByte(s.package);
            setData(s.answer, "package_md5", md5Of(s.package));
            resign(s);
        });
        QTest::newRow("signature removed") << true << "the answer is not signed"
                                           << Tamper([](Shipment &s) { s.answer.remove("signature"); });
        QTest::newRow("wrong key in the bundle") << true << "the answer's signature does not match"
                                                 << Tamper([](Shipment &s) {
                                                        QFile::remove(s.bundleKey);
                                                        QFile::copy(s.otherPublicKey, s.bundleKey);
                                                    });
        QTest::newRow("bundle key unreadable") << true << "the answer's signature does not match"
                                               << Tamper([](Shipment &s) { writeFile(s.bundleKey, "not a key"); });
        QTest::newRow("file md5 wrong, signed") << true << "file md5 is different" << Tamper([](Shipment &s) {
            QJsonObject data = dataOf(s.answer);
            QJsonArray files = data.value("files").toArray();
            QJsonObject first = files.at(0).toObject();
            first.insert("md5", QString(32, 'A'));
            files.replace(0, first);
            setData(s.answer, "files", files);
            resign(s);
        });
        QTest::newRow("file md5 wrong, no key") << false << "file md5 is different" << Tamper([](Shipment &s) {
            QJsonArray files = dataOf(s.answer).value("files").toArray();
            QJsonObject last = files.last().toObject();
            last.insert("md5", QString(32, 'a'));
            files.replace(files.size() - 1, last);
            setData(s.answer, "files", files);
        });
    }

    void tamperedIncrementsAreRefused()
    {
        QFETCH(bool, keyInBundle);
        QFETCH(QString, logLine);
        QFETCH(Tamper, tamper);
        IncrementFixture fixture;
        if (keyInBundle) {
            for (const QString &app : {fixture.staging(), fixture.installed()})
                QVERIFY(QFile::copy(keys.filePath("publisher/update_key.pem"), app + kKeyInBundle));
        }
        const QString newBundle = fixture.root() + "/new/TamoVideoConference.app";
        QVERIFY(copyTree(fixture.staging(), newBundle, [](const QString &app) {
            writeFile(app + "/Contents/MacOS/TamoVideoConference", "client 1001\n", 0755);
            writeFile(app + "/Contents/Resources/version.txt", "1001\n");
        }));
        const QString out = fixture.root() + "/out";
        const ToolRun run = release(fixture.staging(), newBundle, out, keys.filePath("publisher/update_signing_key.pem"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

        Shipment shipment{readJson(out + "/answer.json"), out + "/TamoVideoConference_1001.zip",
                          fixture.installed() + kKeyInBundle, keys.filePath("publisher/update_signing_key.pem"),
                          keys.filePath("other/update_key.pem")};
        tamper(shipment);
        const TreeSnapshot before = snapshotTree(fixture.installed());
        QVERIFY(fixture.usePackage(shipment.package, toJson(shipment.answer)));
        const IncrementFixture::Result result = fixture.run(dataOf(shipment.answer).value("package_md5").toString());

        QCOMPARE(result.code, int(VumoUpgradeInstaller::HashCompareFailed));
        QCOMPARE(result.subCode, -1);
        QVERIFY(!result.began);
        QVERIFY2(result.log.contains(logLine), qPrintable(result.log));
        const TreeSnapshot after = snapshotTree(fixture.installed());
        QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
    }

    // The full package is checked the same way before it is handed to the desktop.
    void fullPackageNeedsTheSignature_data()
    {
        QTest::addColumn<bool>("keepSignature");
        QTest::addColumn<int>("code");
        QTest::newRow("signed") << true << int(VumoUpgradeInstaller::InstallSucceeded);
        QTest::newRow("signature removed") << false << int(VumoUpgradeInstaller::HashCompareFailed);
    }

    void fullPackageNeedsTheSignature()
    {
        QFETCH(bool, keepSignature);
        QFETCH(int, code);
        QTemporaryDir root;
        const QString installed = root.filePath("installed/TamoVideoConference.app");
        writeFile(installed + "/Contents/MacOS/TamoVideoConference", "client 1000\n", 0755);
        writeFile(installed + kKeyInBundle, readBytes(keys.filePath("publisher/update_key.pem")));
        QVERIFY(copyTree(installed, root.filePath("new.app"), [](const QString &app) {
            writeFile(app + "/Contents/MacOS/TamoVideoConference", "client 1001\n", 0755);
        }));
        QVERIFY(release(installed, root.filePath("new.app"), root.filePath("out"),
                        keys.filePath("publisher/update_signing_key.pem"))
                    .exitCode
                == 0);
        QJsonObject answer = readJson(root.filePath("out/answer-full.json"));
        if (!keepSignature)
            answer.remove("signature");
        Vumo::Upgrade::VumoOnlineVersionReader reader;
        QVERIFY(reader.parse(toJson(answer)));
        const QString package = root.filePath("out/" + reader.downloadUrl().section('/', -1));

        const QString record = root.filePath("record");
        const InstallerTest::ScopedEnv recordEnv("VUMO_TEST_RECORD", QFile::encodeName(record));
        const InstallerTest::ScopedEnv killall("VUMO_UPGRADE_KILLALL", QFile::encodeName(InstallerTest::recorderPath()));
        const InstallerTest::ScopedEnv open("VUMO_UPGRADE_OPEN", QFile::encodeName(InstallerTest::recorderPath()));
        VumoUpgradeFullInstaller installer;
        installer.setPkgMd5(reader.packageHash());
        installer.setAnswerProof(answerProofOf(reader));
        installer.setInstalledApplicationDirPath(installed);
        installer.setProcessesShouldKill({QStringLiteral("TamoVideoConference")});
        QSignalSpy finished(&installer, &VumoUpgradeInstaller::installFinished);
        installer.install(package, {});
        QVERIFY(finished.wait(kWaitMs) || !finished.isEmpty());
        QCOMPARE(finished.first().at(0).toInt(), code);
        // Refused: nothing was closed or opened.
        QCOMPARE(QFile::exists(record), keepSignature);
    }

private:
    QTemporaryDir keys;
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestSignedInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signed_install.moc"
