#include <vumo_upgrade/VumoSystemInfo.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using Vumo::Upgrade::VumoSystemInfo;

namespace {

const char *const kPrintLanguage = "--print-system-language";

void writeFile(const QString &path, qint64 size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(QByteArray(int(size), 'x')), size);
}

void link(const QString &target, const QString &linkPath)
{
    QVERIFY2(QFile::link(target, linkPath), qPrintable(linkPath));
}

} // namespace

class TestVumoSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void systemLanguage_data();
    void systemLanguage();
    void directorySizeCountsFilesNotLinks();
    void directorySizeOfOtherPaths_data();
    void directorySizeOfOtherPaths();

private:
    QTemporaryDir m_dir;
};

void TestVumoSystemInfo::systemLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");

    QTest::newRow("English") << "en_US.UTF-8" << 31;
    QTest::newRow("Chinese, Taiwan") << "zh_TW.UTF-8" << 32;
    QTest::newRow("Chinese, Hong Kong") << "zh_HK.UTF-8" << 32;
    QTest::newRow("Chinese, China") << "zh_CN.UTF-8" << 25;
    QTest::newRow("Chinese, Singapore") << "zh_SG.UTF-8" << 25;
    // A script named in the locale outweighs the region.
    QTest::newRow("Chinese, traditional script") << "zh_Hant.UTF-8" << 32;
    QTest::newRow("Chinese, simplified script in Hong Kong") << "zh_Hans_HK.UTF-8" << 25;
    QTest::newRow("Japanese") << "ja_JP.UTF-8" << 59;
    QTest::newRow("Korean") << "ko_KR.UTF-8" << 66;
    QTest::newRow("German") << "de_DE.UTF-8" << int(QLocale::German);
    // Esperanto's own value is 32 and must not read as traditional Chinese.
    QTest::newRow("Esperanto") << "eo.UTF-8" << int(QLocale::AnyLanguage);
}

// Qt reads the system locale once per process from the environment, so each locale gets a child.
void TestVumoSystemInfo::systemLanguage()
{
    QFETCH(QString, locale);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_MESSAGES", "LC_NUMERIC", "LC_CTYPE"})
        environment.remove(name);
    environment.insert("LANG", locale);
    environment.insert("LC_ALL", locale);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {kPrintLanguage});
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    bool isNumber = false;
    const int language = child.readAllStandardOutput().trimmed().toInt(&isNumber);
    QVERIFY(isNumber);
    QTEST(language, "language");
}

void TestVumoSystemInfo::directorySizeCountsFilesNotLinks()
{
    QTemporaryDir tree;
    QTemporaryDir outside;
    QVERIFY(tree.isValid() && outside.isValid());
    const QString root = tree.path();

    writeFile(root + "/a.bin", 100);
    writeFile(root + "/.hidden", 7);
    writeFile(root + "/empty", 0);
    writeFile(root + "/sub/b.bin", 2000);
    writeFile(root + "/sub/deeper/c.bin", 30000);
    QVERIFY(QDir().mkpath(root + "/sub/empty-folder"));

    // A big file and a folder holding it, both outside the tree, reached only through links.
    const QString big = outside.path() + "/big.bin";
    QFile bigFile(big);
    QVERIFY(bigFile.open(QIODevice::WriteOnly));
    QVERIFY(bigFile.resize(256 * 1024 * 1024)); // sparse: costs no disk
    bigFile.close();
    link(big, root + "/sub/big.link");
    link(outside.path(), root + "/outside.link");
    // Loops back to the tree's own folders, and a link to nothing.
    link(root, root + "/sub/deeper/to-root");
    link(root + "/sub", root + "/sub/self");
    link(root + "/missing", root + "/dangling");

    QCOMPARE(VumoSystemInfo::direcotrySize(root), qint64(100 + 7 + 2000 + 30000));
    QCOMPARE(VumoSystemInfo::direcotrySize(root + "/sub"), qint64(2000 + 30000));
}

void TestVumoSystemInfo::directorySizeOfOtherPaths_data()
{
    QVERIFY(m_dir.isValid());
    writeFile(m_dir.path() + "/file.bin", 4321);
    QVERIFY(QDir().mkpath(m_dir.path() + "/empty-folder"));

    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::newRow("missing path") << m_dir.path() + "/missing" << qint64(0);
    QTest::newRow("empty path") << QString() << qint64(0);
    QTest::newRow("empty folder") << m_dir.path() + "/empty-folder" << qint64(0);
    QTest::newRow("regular file") << m_dir.path() + "/file.bin" << qint64(4321);
}

void TestVumoSystemInfo::directorySizeOfOtherPaths()
{
    QFETCH(QString, path);
    QTEST(VumoSystemInfo::direcotrySize(path), "size");
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], kPrintLanguage) == 0) {
        QCoreApplication app(argc, argv);
        std::printf("%d\n", VumoSystemInfo::getSystemLanguage());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestVumoSystemInfo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vumosysteminfo.moc"
