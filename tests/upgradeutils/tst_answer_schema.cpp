// The answer's JSON Schema and the version reader say the same: every example of the schema reads, and
// each member of the schema is required by the reader exactly when the schema requires it.
#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Vumo::Upgrade::VumoOnlineVersionReader;

namespace {

QJsonObject schema()
{
    QFile file(QStringLiteral(VUMO_TEST_ANSWER_SCHEMA));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject definition(const QString &name)
{
    return schema().value("$defs").toObject().value(name).toObject();
}

QJsonObject signedExample()
{
    return schema().value("examples").toArray().at(0).toObject();
}

QByteArray text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

} // namespace

class TestAnswerSchema : public QObject
{
    Q_OBJECT

private slots:
    void examplesRead()
    {
        const QJsonArray examples = schema().value("examples").toArray();
        QVERIFY(examples.size() >= 2);
        for (const QJsonValue &example : examples) {
            const QJsonObject answer = example.toObject();
            VumoOnlineVersionReader reader;
            const int code = answer.value("code").toInt();
            QCOMPARE(reader.parse(text(answer)), code == 0);
            QCOMPARE(reader.returnCode(), code);
            if (code == 0) {
                const QJsonObject data = answer.value("data").toObject();
                QCOMPARE(reader.downloadUrl(), data.value("download_url").toString());
                QCOMPARE(reader.packageSha256(), data.value("package_sha256").toString());
                QCOMPARE(reader.fileList().size(), data.value("files").toArray().size());
                QCOMPARE(reader.signature(), answer.value("signature").toString());
            }
        }
    }

    void membersAreRequiredAsTheSchemaSays_data()
    {
        QTest::addColumn<QString>("definitionName");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("required");
        for (const QString &name : {QStringLiteral("version"), QStringLiteral("file")}) {
            const QJsonObject def = definition(name);
            const QJsonArray required = def.value("required").toArray();
            for (const QString &member : def.value("properties").toObject().keys())
                QTest::newRow(qPrintable(name + "." + member)) << name << member << required.contains(member);
        }
    }

    void membersAreRequiredAsTheSchemaSays()
    {
        QFETCH(QString, definitionName);
        QFETCH(QString, member);
        QFETCH(bool, required);
        QJsonObject answer = signedExample();
        QJsonObject data = answer.value("data").toObject();
        if (definitionName == "version") {
            data.remove(member);
        } else {
            QJsonArray files = data.value("files").toArray();
            QJsonObject entry = files.at(0).toObject();
            entry.remove(member);
            files.replace(0, entry);
            data.insert("files", files);
        }
        answer.insert("data", data);
        VumoOnlineVersionReader reader;
        QCOMPARE(reader.parse(text(answer)), !required);
    }

    // Signer and reader must agree on the signed bytes however the answer is laid out.
    void signedBytesIgnoreLayout()
    {
        const QJsonObject answer = signedExample();
        VumoOnlineVersionReader pretty, compact;
        QVERIFY(pretty.parse(QJsonDocument(answer).toJson(QJsonDocument::Indented)));
        const QByteArray reordered = "{\"signature\":\"x\",\"data\":"
            + QJsonDocument(answer.value("data").toObject()).toJson(QJsonDocument::Indented) + ",\"code\":0}";
        QVERIFY(compact.parse(reordered));
        QCOMPARE(pretty.signedData(), compact.signedData());
        QVERIFY(pretty.signedData().startsWith("{\"download_url\":"));
    }
};

QTEST_GUILESS_MAIN(TestAnswerSchema)
#include "tst_answer_schema.moc"
