// vumo-release end to end: what it makes from two bundles installs as the new bundle, byte for byte, in
// a real incremental install; what it cannot carry it refuses; --check reads answers as the updater does.
#include "IncrementFixture.h"
#include "ReleaseSupport.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ReleaseTest;

namespace {

constexpr int kSucceeded = 300;
// Begins with a slash so that it can be appended directly to a bundle's path.
const QString kKeyInBundle = QStringLiteral("/Contents/Resources/update_key.pem");

// Every kind of change an incremental package carries, in nested folders, below the fixture's 1000.
void makeVersion1001(const QString &app)
{
    writeFile(app + "/Contents/MacOS/TamoVideoConference", "client 1001\n", 0755);
    chmod(QFile::encodeName(app + "/Contents/Record/VumoRecord").constData(), 0755); // a mode change only
    QFile::remove(app + "/Contents/Resources/old.txt");
    QFile::remove(app + "/Contents/Resources/plugins/p.txt");
    writeFile(app + "/Contents/Resources/plugins/deep/er/tool.sh", "#!/bin/sh\necho 1001\n", 0755);
    writeFile(app + "/Contents/Resources/lang/de/Über Datei.txt", "neu\n");
    // The explicit length 4 matters: the literal starts with a zero byte, so without it the array
    // would be empty. The file is 300004 bytes long.
    writeFile(app + "/Contents/Resources/blob.bin", QByteArray("\0\1\2\377", 4) + QByteArray(300000, 'z'));
    writeFile(app + "/Contents/Frameworks/libfoo.so.1", "foo 2\n", 0755); // libfoo.so still links to it
    QFile::remove(app + "/Contents/Frameworks/libold.so");                // a link removed
    QFile::remove(app + "/Contents/Frameworks/libbar.so");                // a link that becomes a file
    writeFile(app + "/Contents/Frameworks/libbar.so", "bar\n", 0644);
    writeFile(app + "/LICENSE", "at the root\n");
}

// Links of the old bundle beyond the fixture's own, in both of its copies.
void addOldLinks(const IncrementFixture &fixture)
{
    // The tool compares against staging() as the old bundle, and the package is applied to
    // installed(). Both need the same links, or the install would start from a tree the package
    // was not made from.
    for (const QString &app : {fixture.staging(), fixture.installed()}) {
        // The target is relative to the link's own folder, so the link in each copy points at that
        // copy's libfoo.so.1.
        QFile::link(QStringLiteral("libfoo.so.1"), app + "/Contents/Frameworks/libold.so");
        QFile::link(QStringLiteral("libfoo.so.1"), app + "/Contents/Frameworks/libbar.so");
    }
}

} // namespace

// Named, so that the names Qt registers them under are normalized ones.
using TreeChange = std::function<void(const QString &)>;
using AnswerEdit = std::function<void(QJsonObject &)>;
// Test data columns travel through Qt's meta-type system, so addColumn and QFETCH can use these
// types only once they are declared, at file scope and ahead of the class.
Q_DECLARE_METATYPE(TreeChange)
Q_DECLARE_METATYPE(AnswerEdit)

class TestReleaseTool : public QObject
{
    Q_OBJECT

private slots:
    // Makes one key pair that the later tests share. They only read it; a test that needs a
    // different pair makes it in its own temporary folder.
    void initTestCase()
    {
        // writeFile sets file modes exactly, but folders made by mkpath take theirs from the
        // umask. Fixing it keeps the trees independent of the shell that started the tests, and
        // child processes inherit it.
        umask(022);
        QVERIFY(keys.isValid());
        QVERIFY(makeKeys(keys.path()));
    }

    void roundTripGivesTheNewBundle_data()
    {
        QTest::addColumn<bool>("isSigned");
        QTest::newRow("unsigned, no key in the bundle") << false;
        QTest::newRow("signed, key in the bundle") << true;
    }

    // Builds the new bundle as an edited copy of the old one, lets the tool make a package from
    // the pair, hands package and answer to the fixture, installs, and compares the installed tree
    // with the new bundle. The new bundle is not touched after the release, so it serves as the
    // expected result.
    void roundTripGivesTheNewBundle()
    {
        QFETCH(bool, isSigned);
        IncrementFixture fixture;
        addOldLinks(fixture);
        if (isSigned) {
            // The public key goes in before the new bundle is copied from staging(), so old, new
            // and installed bundles all hold it and it is not itself a change.
            for (const QString &app : {fixture.staging(), fixture.installed()})
                QVERIFY(QFile::copy(keys.filePath("update_key.pem"), app + kKeyInBundle));
        }
        const QString newBundle = fixture.root() + "/new/TamoVideoConference.app";
        QVERIFY(copyTree(fixture.staging(), newBundle, makeVersion1001));
        const QString out = fixture.root() + "/out";
        const ToolRun run = release(fixture.staging(), newBundle, out,
                                    isSigned ? keys.filePath("update_signing_key.pem") : QString());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

        const QJsonObject answer = readJson(out + "/answer.json");
        // Works both ways: a signed run must have the signature, and an unsigned run must not.
        QCOMPARE(answer.contains("signature"), isSigned);
        QVERIFY(fixture.usePackage(out + "/TamoVideoConference_1001.zip", toJson(answer)));
        // The checksum comes from the answer the tool wrote and is not computed here, so a wrong
        // package_md5 would go to the install as it stands.
        const IncrementFixture::Result result =
            fixture.run(answer.value("data").toObject().value("package_md5").toString());
        QVERIFY2(result.code == kSucceeded, qPrintable(result.log));
        const TreeSnapshot expected = snapshotTree(newBundle);
        const TreeSnapshot actual = snapshotTree(fixture.installed());
        QVERIFY2(actual == expected, qPrintable(describeDifference(actual, expected)));
        // An install that skipped the check would leave the same tree, so the log has to show that
        // the check ran.
        if (isSigned)
            QVERIFY2(result.log.contains("signature check passed"), qPrintable(result.log));
    }

    // The served folder holds both packages and both answers, each naming its own file by the base URL.
    void outputFolderIsServable()
    {
        QTemporaryDir root;
        const QString oldBundle = root.filePath("old.app"), newBundle = root.filePath("new.app");
        writeFile(oldBundle + "/Contents/MacOS/TamoVideoConference", "1000\n", 0755);
        QVERIFY(copyTree(oldBundle, newBundle, [](const QString &app) {
            writeFile(app + "/Contents/MacOS/TamoVideoConference", "1001\n", 0755);
        }));
        // No key is passed, so this covers the unsigned output only.
        const ToolRun run = release(oldBundle, newBundle, root.filePath("out"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QJsonObject increment = readJson(root.filePath("out/answer.json")).value("data").toObject();
        const QJsonObject full = readJson(root.filePath("out/answer-full.json")).value("data").toObject();
        // The address is the base URL that release() passes plus the package name, whose 1001
        // matches the --to version.
        QCOMPARE(increment.value("download_url").toString(), QString("http://127.0.0.1:8765/pkg/TamoVideoConference_1001.zip"));
        QCOMPARE(increment.value("update_type").toInt(), 1);
        QCOMPARE(full.value("update_type").toInt(), 2);
        // Takes the part after the last slash, so the file looked for is the one the answer really
        // points to, whatever its name.
        const QString fullName = full.value("download_url").toString().section('/', -1);
        QVERIFY2(QFile::exists(root.filePath("out/" + fullName)), qPrintable(fullName));
        QVERIFY(QFile::exists(root.filePath("out/TamoVideoConference_1001.tar.gz")));
        // The tarball unpacks to the bundle under its application name.
        QVERIFY(QDir().mkpath(root.filePath("unpacked")));
        // tar does not create the folder given with -C, which is why it is made just before.
        QCOMPARE(QProcess::execute("tar", {"-xzf", root.filePath("out/TamoVideoConference_1001.tar.gz"), "-C",
                                           root.filePath("unpacked")}),
                 0);
        // The bundle was packed from a folder called new.app, yet it must unpack as
        // TamoVideoConference.app.
        QCOMPARE(snapshotTree(root.filePath("unpacked/TamoVideoConference.app")), snapshotTree(newBundle));
    }

    // Each row edits a copy of the small old bundle that the test builds, and names a piece of the
    // error text that the tool must print for it.
    void changesAnIncrementCannotCarryAreRefused_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<TreeChange>("change");
        QTest::newRow("new link") << "a new or changed link" << TreeChange([](const QString &app) {
            QFile::link("a.txt", app + "/Contents/l");
        });
        QTest::newRow("changed link") << "a new or changed link" << TreeChange([](const QString &app) {
            // The old link has to go first, since a link cannot be created where something already
            // exists.
            QFile::remove(app + "/Contents/link");
            QFile::link("b.txt", app + "/Contents/link");
        });
        QTest::newRow("file becomes folder") << "a file or link becomes a folder"
                                             << TreeChange([](const QString &app) {
                                                    // Once the file is gone, writeFile creates a.txt
                                                    // again as a folder on its way to a.txt/inner.
                                                    QFile::remove(app + "/Contents/a.txt");
                                                    writeFile(app + "/Contents/a.txt/inner", "x");
                                                });
        QTest::newRow("folder becomes file") << "a folder becomes a file"
                                             << TreeChange([](const QString &app) {
                                                    // The folder goes with its content, because a file
                                                    // cannot be written at a path that is still a
                                                    // folder.
                                                    QDir(app + "/Contents/dir").removeRecursively();
                                                    writeFile(app + "/Contents/dir", "x");
                                                });
        QTest::newRow("backslash in a name") << "backslash" << TreeChange([](const QString &app) {
            // The doubled backslash is C++ escaping; the name on disk is a\b.txt, with a single
            // one.
            writeFile(app + "/Contents/a\\b.txt", "x");
        });
        // An edit that does nothing leaves two equal bundles, which is an error too and must not
        // give an empty package.
        QTest::newRow("nothing changed") << "the bundles hold the same files"
                                         << TreeChange([](const QString &) {});
    }

    void changesAnIncrementCannotCarryAreRefused()
    {
        QFETCH(QString, expected);
        QFETCH(TreeChange, change);
        QTemporaryDir root;
        const QString oldBundle = root.filePath("old.app");
        writeFile(oldBundle + "/Contents/a.txt", "a");
        writeFile(oldBundle + "/Contents/b.txt", "b");
        writeFile(oldBundle + "/Contents/dir/c.txt", "c");
        // This link exists before the copy, and cp -a keeps it a link, so the rows that leave it
        // alone also show that an unchanged link is not what gets refused.
        QFile::link("a.txt", oldBundle + "/Contents/link");
        QVERIFY(copyTree(oldBundle, root.filePath("new.app"), change));
        const ToolRun run = release(oldBundle, root.filePath("new.app"), root.filePath("out"));
        // The code is 1 for a refused pair of bundles, unlike the 2 expected below for a bad
        // output folder.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(expected), qPrintable(run.errors));
        // A refused run must not leave an answer behind that could be served.
        QVERIFY(!QFile::exists(root.filePath("out/answer.json")));
    }

    // Output inside a bundle would end up in the next package; a key that cannot sign signs nothing.
    void badCommandLinesWriteNothing_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("exitCode");
        // The exit code tells the two kinds of failure apart: 2 for an output folder that overlaps
        // a bundle, 1 for a key that is accepted as an argument but cannot sign.
        QTest::newRow("out inside the new bundle") << "new.app/Contents/out" << "" << 2;
        QTest::newRow("out holds the old bundle") << "" << "" << 2;
        QTest::newRow("public key to sign with") << "out" << "update_key.pem" << 1;
    }

    void badCommandLinesWriteNothing()
    {
        QFETCH(QString, out);
        QFETCH(QString, key);
        QFETCH(int, exitCode);
        QTemporaryDir root;
        writeFile(root.filePath("old.app/Contents/a.txt"), "a");
        // The bundles differ in one file, so the run cannot fail merely because nothing changed.
        QVERIFY(copyTree(root.filePath("old.app"), root.filePath("new.app"),
                         [](const QString &app) { writeFile(app + "/Contents/a.txt", "b"); }));
        // An empty column means the temporary folder itself, which holds both old.app and new.app.
        const QString outFolder = out.isEmpty() ? root.path() : root.filePath(out);
        const ToolRun run = release(root.filePath("old.app"), root.filePath("new.app"), outFolder,
                                    key.isEmpty() ? QString() : keys.filePath(key));
        QCOMPARE(run.exitCode, exitCode);
        // Looked for in the folder the tool was given, which for the first row lies inside
        // new.app.
        QVERIFY(!QFile::exists(QDir(outFolder).filePath("answer.json")));
        QVERIFY(!QFile::exists(QDir(outFolder).filePath("TamoVideoConference_1001.zip")));
    }

    // --check reads as the updater reads; with a key it also wants the signature of exactly this data.
    void checkFindsTamperedAnswers_data()
    {
        QTest::addColumn<QString>("expected"); // empty: passes
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<AnswerEdit>("edit");
        // Turns an edit of the data object into an edit of the whole answer. value() returns a
        // copy, so the changed data must be inserted again or the edit would be lost. f is
        // captured by value because the returned function runs long after this call has ended.
        const auto editData = [](const AnswerEdit &f) {
            return AnswerEdit([f](QJsonObject &answer) {
                QJsonObject data = answer.value("data").toObject();
                f(data);
                answer.insert("data", data);
            });
        };
        QTest::newRow("as made") << QString() << false << AnswerEdit([](QJsonObject &) {});
        // The message lies outside data, and the signature covers data alone, so rewording it must
        // still pass.
        QTest::newRow("layout changed, data kept") << QString() << false << AnswerEdit([](QJsonObject &answer) {
            answer.insert("message", "reworded");
        });
        QTest::newRow("target changed") << "signature does not match" << false
                                        << editData([](QJsonObject &data) { data.insert("target_version", 1002); });
        QTest::newRow("address changed") << "signature does not match" << false << editData([](QJsonObject &data) {
            data.insert("download_url", "http://elsewhere.invalid/x.zip");
        });
        QTest::newRow("file entry changed") << "signature does not match" << false << editData([](QJsonObject &data) {
            // Array and entry are copies as well, so the change is put back level by level: entry
            // into files, files into data, and data into the answer by editData.
            QJsonArray files = data.value("files").toArray();
            QJsonObject first = files.at(0).toObject();
            // 32 hex digits are the right form for an md5, so the format gives nothing away and
            // the signature has to catch the change.
            first.insert("md5", QString(32, '0'));
            files.replace(0, first);
            data.insert("files", files);
        });
        QTest::newRow("signature removed") << "signature is missing" << false
                                           << AnswerEdit([](QJsonObject &answer) { answer.remove("signature"); });
        // The @ sign is not in the base64 alphabet; the expected message is the same as for a
        // signature that decodes but does not fit.
        QTest::newRow("signature not base64") << "signature does not match" << false
                                              << AnswerEdit([](QJsonObject &answer) { answer.insert("signature", "@@"); });
        // The answer is left as made and only the public key differs, so the mismatch comes from
        // the key.
        QTest::newRow("other key") << "signature does not match" << true << AnswerEdit([](QJsonObject &) {});
        // This edit and the next one break the signature too, but the expected text names the
        // field, so the malformed value itself has to be reported.
        QTest::newRow("md5 not hex") << "package_md5" << false
                                     << editData([](QJsonObject &data) { data.insert("package_md5", "xyz"); });
        // ABCD is valid hex, but a SHA-256 takes 64 digits, so this row is about length alone.
        QTest::newRow("sha256 too short") << "package_sha256" << false
                                          << editData([](QJsonObject &data) { data.insert("package_sha256", "ABCD"); });
    }

    // Makes a properly signed answer, applies the row's edit, and lets --check judge the result.
    // Each row starts from a fresh release, so edits do not add up.
    void checkFindsTamperedAnswers()
    {
        QFETCH(QString, expected);
        QFETCH(bool, otherKey);
        QFETCH(AnswerEdit, edit);
        QTemporaryDir root;
        writeFile(root.filePath("old.app/Contents/a.txt"), "a");
        QVERIFY(copyTree(root.filePath("old.app"), root.filePath("new.app"),
                         [](const QString &app) { writeFile(app + "/Contents/a.txt", "b"); }));
        QVERIFY(release(root.filePath("old.app"), root.filePath("new.app"), root.filePath("out"),
                        keys.filePath("update_signing_key.pem"))
                    .exitCode
                == 0);
        QJsonObject answer = readJson(root.filePath("out/answer.json"));
        edit(answer);
        // The answer is written out anew even for the unedited row, so that row also shows that a
        // parsed and rewritten answer still passes.
        writeFile(root.filePath("edited.json"), toJson(answer));
        QString publicKey = keys.filePath("update_key.pem");
        if (otherKey) {
            // Needs a folder of its own, because keygen refuses to replace an existing key.
            QVERIFY(makeKeys(root.filePath("other")));
            publicKey = root.filePath("other/update_key.pem");
        }
        const ToolRun run = runTool({"--check", root.filePath("edited.json"), "--public-key", publicKey});
        QCOMPARE(run.exitCode, expected.isEmpty() ? 0 : 1);
        // For rows that should pass, the expected text is empty and contains() is true for it, so
        // the exit code above decides.
        QVERIFY2(run.errors.contains(expected), qPrintable(run.errors));
    }

    // A second keygen would strand every bundle that holds the first public key.
    void keygenKeepsAnExistingKey()
    {
        QTemporaryDir root;
        QVERIFY(makeKeys(root.path()));
        const QByteArray first = readBytes(root.filePath("update_signing_key.pem"));
        // Masks out all but the read bits of group and others and wants neither set, since the
        // signing key is private. Other permission bits are not looked at.
        QCOMPARE(QFileInfo(root.filePath("update_signing_key.pem")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // Calls runTool directly, because makeKeys would only say that it failed, while the test
        // wants exit code 1.
        const ToolRun again = runTool({"keygen", root.path()});
        QCOMPARE(again.exitCode, 1);
        // The exit code alone would not show a key that was overwritten before the failure, so the
        // bytes are compared as well.
        QCOMPARE(readBytes(root.filePath("update_signing_key.pem")), first);
    }

private:
    // Filled by initTestCase; the folder and its keys are deleted together with the test object.
    QTemporaryDir keys;
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestReleaseTool)
#include "tst_release_tool.moc"
