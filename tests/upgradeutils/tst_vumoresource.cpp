#include <vumo_upgrade/VumoResource.h>

#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

using Vumo::Upgrade::VumoResource;

namespace {

const QStringList kLanguages = {"zh_CN", "zh_TW", "en", "ja", "ko"};

struct WordingKey
{
    QString key;
    bool needsPlaceholder = false;
};

QVector<WordingKey> readWordingKeys()
{
    QVector<WordingKey> keys;
    QFile file(QStringLiteral(VUMO_WORDING_KEYS_FILE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        keys.append({parts.first(), parts.size() > 1 && parts.at(1) == "%1"});
    }
    return keys;
}

} // namespace

class TestVumoResource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initRegistersTheDefaultResources();
    void everyWordingIsTranslated_data();
    void everyWordingIsTranslated();
    void libraryTextsAreTranslated_data();
    void libraryTextsAreTranslated();

private:
    bool m_localeExistedBeforeInit = true;
};

void TestVumoResource::initTestCase()
{
    m_localeExistedBeforeInit = QFile::exists(":/locale/brisklet_en.qm");
}

void TestVumoResource::initRegistersTheDefaultResources()
{
    QVERIFY2(!m_localeExistedBeforeInit, "resources were registered before init()");

    VumoResource resource;
    QVERIFY(resource.toString().contains("not called"));
    QVERIFY(resource.init());
    for (const char *name : {"brisklet", "vumoutil"}) {
        for (const QString &language : kLanguages) {
            const QString path = QStringLiteral(":locale/%1_%2.qm").arg(QLatin1String(name), language);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }
    QVERIFY2(resource.toString().contains("brisklet_en.qm"), qPrintable(resource.toString()));

    // Again, on the same and on another instance: still fine, and the files stay readable.
    QVERIFY(resource.init());
    VumoResource another;
    QVERIFY(another.init());
    QFile english(":locale/brisklet_en.qm");
    QVERIFY(english.open(QIODevice::ReadOnly));
    QVERIFY(english.size() > 0);
}

void TestVumoResource::everyWordingIsTranslated_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : kLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

void TestVumoResource::everyWordingIsTranslated()
{
    QFETCH(QString, language);
    const QVector<WordingKey> keys = readWordingKeys();
    QCOMPARE(keys.size(), 44);

    QVERIFY(VumoResource().init());
    QTranslator translator;
    // The form the updater loads: no suffix, resolved by QTranslator.
    QVERIFY(translator.load(":locale/brisklet_" + language));

    static const QRegularExpression anyPlaceholder("%[1-9]");
    for (const WordingKey &wording : keys) {
        const QByteArray key = wording.key.toUtf8();
        const QString text = translator.translate("brisklet", key.constData());
        QVERIFY2(!text.isEmpty(), key.constData());
        QVERIFY2(text != wording.key, key.constData());
        if (wording.needsPlaceholder)
            QVERIFY2(text.count("%1") == 1, qPrintable(wording.key + ": " + text));
        else
            QVERIFY2(!text.contains(anyPlaceholder), qPrintable(wording.key + ": " + text));
    }
}

void TestVumoResource::libraryTextsAreTranslated_data()
{
    everyWordingIsTranslated_data();
}

void TestVumoResource::libraryTextsAreTranslated()
{
    QFETCH(QString, language);
    QVERIFY(VumoResource().init());
    QTranslator translator;
    QVERIFY(translator.load(":locale/vumoutil_" + language));
    QVERIFY(!translator.isEmpty());
    for (const char *text : {"OK", "Cancel", "Close", "Minimize", "Loading…", "Please wait…"})
        QVERIFY2(!translator.translate("vumoutil", text).isEmpty(), text);
}

QTEST_GUILESS_MAIN(TestVumoResource)
#include "tst_vumoresource.moc"
