#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Vumo::Upgrade::VumoOnlineVersionInfo;
using Vumo::Upgrade::VumoOnlineVersionReader;

namespace {

const char *const kUrl = "http://127.0.0.1:8765/pkg/TamoVideoConference_1001.zip";
const char *const kMd5 = "9E107D9D372BB6826BD81D3542A419D6";

QJsonObject fileEntry(int operation, const QString &name, const QString &folder, int size)
{
    return QJsonObject{{"operation", operation}, {"md5", "d41d8cd98f00b204e9800998ecf8427e"},
                       {"name", name},           {"size", size},
                       {"folder", folder}};
}

QJsonObject goodData()
{
    return QJsonObject{
        {"local_version", 1000},
        {"target_version", 1001},
        {"download_url", kUrl},
        {"package_md5", kMd5},
        {"update_type", 1},
        {"force", false},
        {"files", QJsonArray{fileEntry(4, "libfoo.so", "Contents\\Frameworks\\", 1234),
                             fileEntry(2, "old.txt", "\\Contents\\Resources\\", 0)}}};
}

QByteArray answer(const QJsonObject &data, int code = 0, const QString &message = "ok")
{
    return QJsonDocument(QJsonObject{{"code", code}, {"message", message}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// The good answer with one member of "data" replaced; an undefined value removes it.
QByteArray answerWith(const QString &key, const QJsonValue &value)
{
    QJsonObject data = goodData();
    if (value.isUndefined())
        data.remove(key);
    else
        data.insert(key, value);
    return answer(data);
}

QByteArray answerWithFile(const QJsonValue &entry)
{
    return answerWith("files", QJsonArray{fileEntry(1, "new.txt", "", 3), entry});
}

QJsonObject entryWith(const QString &key, const QJsonValue &value)
{
    QJsonObject entry = fileEntry(1, "bad.txt", "", 3);
    if (value.isUndefined())
        entry.remove(key);
    else
        entry.insert(key, value);
    return entry;
}

void verifyEmpty(const VumoOnlineVersionReader &reader)
{
    QCOMPARE(reader.localVersion(), 0u);
    QCOMPARE(reader.targetVersion(), 0u);
    QVERIFY(reader.downloadUrl().isEmpty());
    QVERIFY(reader.packageHash().isEmpty());
    QCOMPARE(reader.updateType(), 0);
    QCOMPARE(reader.isForceUpdate(), false);
    QVERIFY(reader.fileList().isEmpty());
}

} // namespace

class TestVumoOnlineVersionReader : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void readsFileList();
    void secondParseKeepsNothingOfTheFirst();
    void toStringIsOneLineWithoutCredentials();
};

void TestVumoOnlineVersionReader::parse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("returnCode");
    QTest::addColumn<uint>("localVersion");
    QTest::addColumn<uint>("targetVersion");
    QTest::addColumn<int>("updateType");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("fileCount");

    const QJsonValue absent(QJsonValue::Undefined);

    QTest::newRow("incremental with files") << answer(goodData()) << true << 0 << 1000u << 1001u << 1 << false << 2;
    QJsonObject full = goodData();
    full.remove("files");
    full["update_type"] = 2;
    full["force"] = true;
    QTest::newRow("forced full without file list") << answer(full) << true << 0 << 1000u << 1001u << 2 << true << 0;
    QJsonObject minimal = goodData();
    minimal.remove("files");
    minimal.remove("force");
    QTest::newRow("optional members absent") << answer(minimal) << true << 0 << 1000u << 1001u << 1 << false << 0;
    QTest::newRow("null file list") << answerWith("files", QJsonValue::Null) << true << 0 << 1000u << 1001u << 1
                                    << false << 0;
    QJsonObject top = goodData();
    top["local_version"] = 4294967295.0;
    top["target_version"] = 4294967295.0;
    QTest::newRow("versions at 0xFFFFFFFF") << answer(top) << true << 0 << 0xFFFFFFFFu << 0xFFFFFFFFu << 1 << false
                                            << 2;
    QJsonObject edges = goodData();
    edges["local_version"] = 0;
    edges["target_version"] = 4294967295.0;
    QTest::newRow("local 0, target 0xFFFFFFFF") << answer(edges) << true << 0 << 0u << 0xFFFFFFFFu << 1 << false << 2;

    // The service's refusal: its code is kept, nothing else is taken, not even a good "data".
    QTest::newRow("service error") << QByteArray(R"({"code":40401,"message":"unknown app"})") << false << 40401
                                   << 0u << 0u << 0 << false << 0;
    QTest::newRow("service error, negative code") << QByteArray(R"({"code":-3})") << false << -3 << 0u << 0u << 0
                                                  << false << 0;
    QTest::newRow("service error with data") << answer(goodData(), 5, "busy") << false << 5 << 0u << 0u << 0 << false
                                             << 0;

    const QList<QPair<const char *, QByteArray>> unreadable = {
        {"empty text", QByteArray()},
        {"not JSON", QByteArray("<html>502 Bad Gateway</html>")},
        {"truncated", answer(goodData()).left(40)},
        {"array", QByteArray("[0]")},
        {"bare number", QByteArray("0")},
        {"code missing", QByteArray(R"({"message":"ok","data":{}})")},
        {"code is text", QByteArray(R"({"code":"0"})")},
        {"code is fractional", QByteArray(R"({"code":0.5})")},
        {"code beyond int", QByteArray(R"({"code":3000000000})")},
        {"data missing", QByteArray(R"({"code":0,"message":"ok"})")},
        {"data is an array", QByteArray(R"({"code":0,"data":[]})")},
        {"local_version missing", answerWith("local_version", absent)},
        {"target_version missing", answerWith("target_version", absent)},
        {"download_url missing", answerWith("download_url", absent)},
        {"package_md5 missing", answerWith("package_md5", absent)},
        {"update_type missing", answerWith("update_type", absent)},
        {"local_version negative", answerWith("local_version", -1)},
        {"target_version negative", answerWith("target_version", -1001)},
        {"target_version above 32 bits", answerWith("target_version", 4294967296.0)},
        {"target_version fractional", answerWith("target_version", 1001.5)},
        {"target_version is text", answerWith("target_version", "1001")},
        {"target_version null", answerWith("target_version", QJsonValue::Null)},
        {"download_url empty", answerWith("download_url", "")},
        {"download_url is a number", answerWith("download_url", 7)},
        {"package_md5 too short", answerWith("package_md5", QString(kMd5).left(31))},
        {"package_md5 not hexadecimal", answerWith("package_md5", "9E107D9D372BB6826BD81D3542A419DZ")},
        {"update_type is text", answerWith("update_type", "1")},
        {"force is a number", answerWith("force", 1)},
        {"files is an object", answerWith("files", QJsonObject{})},
        {"file entry is a string", answerWithFile("libfoo.so")},
        {"file entry without name", answerWithFile(entryWith("name", absent))},
        {"file entry with empty name", answerWithFile(entryWith("name", ""))},
        {"file entry without operation", answerWithFile(entryWith("operation", absent))},
        {"file entry operation is text", answerWithFile(entryWith("operation", "4"))},
        {"file entry negative size", answerWithFile(entryWith("size", -1))},
        {"file entry folder is a number", answerWithFile(entryWith("folder", 1))},
    };
    for (const auto &row : unreadable)
        QTest::newRow(row.first) << row.second << false << 0 << 0u << 0u << 0 << false << 0;
}

void TestVumoOnlineVersionReader::parse()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, parsed);
    QFETCH(int, returnCode);

    VumoOnlineVersionReader reader;
    QCOMPARE(reader.parse(json), parsed);
    QCOMPARE(reader.returnCode(), returnCode);
    if (!parsed) {
        verifyEmpty(reader);
        // A rejected answer tells the log why.
        if (returnCode == 0)
            QVERIFY(!reader.returnMessage().isEmpty());
        return;
    }
    QTEST(reader.localVersion(), "localVersion");
    QTEST(reader.targetVersion(), "targetVersion");
    QTEST(reader.updateType(), "updateType");
    QTEST(reader.isForceUpdate(), "force");
    QTEST(int(reader.fileList().size()), "fileCount");
    QCOMPARE(reader.downloadUrl(), QString(kUrl));
    QCOMPARE(reader.packageHash(), QString(kMd5));
    QCOMPARE(reader.returnMessage(), QString("ok"));
}

void TestVumoOnlineVersionReader::readsFileList()
{
    VumoOnlineVersionReader reader;
    QVERIFY(reader.parse(answer(goodData())));
    const QVector<VumoOnlineVersionInfo> expected = {
        {4, "d41d8cd98f00b204e9800998ecf8427e", "libfoo.so", 1234, "Contents\\Frameworks\\"},
        {2, "d41d8cd98f00b204e9800998ecf8427e", "old.txt", 0, "\\Contents\\Resources\\"},
    };
    QCOMPARE(reader.fileList(), expected);

    // Optional members of an entry default to empty, and unknown operations are passed on.
    QVERIFY(reader.parse(answerWith("files", QJsonArray{QJsonObject{{"operation", 9}, {"name", "a.txt"}}})));
    QCOMPARE(reader.fileList(), (QVector<VumoOnlineVersionInfo>{{9, QString(), "a.txt", 0, QString()}}));
}

void TestVumoOnlineVersionReader::secondParseKeepsNothingOfTheFirst()
{
    VumoOnlineVersionReader reader;
    QVERIFY(reader.parse(answer(goodData())));
    const VumoOnlineVersionReader saved = reader;

    QVERIFY(!reader.parse(R"({"code":7,"message":"maintenance"})"));
    QCOMPARE(reader.returnCode(), 7);
    QCOMPARE(reader.returnMessage(), QString("maintenance"));
    verifyEmpty(reader);

    QJsonObject full = goodData();
    full.remove("files");
    full.remove("force");
    full["update_type"] = 2;
    full["target_version"] = 2000;
    QVERIFY(reader.parse(answer(full, 0, "fine")));
    QCOMPARE(reader.returnCode(), 0);
    QCOMPARE(reader.returnMessage(), QString("fine"));
    QCOMPARE(reader.targetVersion(), 2000u);
    QCOMPARE(reader.updateType(), 2);
    QVERIFY(reader.fileList().isEmpty());

    QVERIFY(!reader.parse("garbage"));
    QCOMPARE(reader.returnCode(), 0);
    verifyEmpty(reader);

    // A copy is a value of its own: later parses of the original leave it alone.
    QCOMPARE(saved.targetVersion(), 1001u);
    QCOMPARE(saved.fileList().size(), 2);
    QCOMPARE(saved.downloadUrl(), QString(kUrl));
}

void TestVumoOnlineVersionReader::toStringIsOneLineWithoutCredentials()
{
    QJsonObject data = goodData();
    data["download_url"] = "https://user:s3cret@127.0.0.1:8765/pkg/a.zip?token=t0ken#part";
    VumoOnlineVersionReader reader;
    QVERIFY(reader.parse(answer(data, 0, "line one\nline two %1")));

    const QString line = reader.toString();
    QVERIFY2(!line.contains('\n'), qPrintable(line));
    QVERIFY2(!line.contains("s3cret") && !line.contains("t0ken") && !line.contains("user"), qPrintable(line));
    QVERIFY2(line.contains("127.0.0.1:8765/pkg/a.zip"), qPrintable(line));
    QVERIFY2(line.contains("line one line two %1"), qPrintable(line));
    QVERIFY2(line.contains("target version:1001"), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestVumoOnlineVersionReader)
#include "tst_vumoonlineversionreader.moc"
