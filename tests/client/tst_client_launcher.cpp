// The temporary path the stand-in client passes is private to the user, never the shared /tmp.
#include "UpgradeLauncher.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tempPathArgument(const QStringList &arguments)
{
    const QString prefix = QStringLiteral("-stand_temp_path=");
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(argument.mid(prefix.size()).toUtf8()));
    }
    return QString();
}

} // namespace

class TestClientLauncher : public QObject
{
    Q_OBJECT

private slots:
    // Only a runtime folder of this user with mode 0700 (not a link to one) is taken; anything else
    // named by XDG_RUNTIME_DIR gives the user's cache folder.
    void tempPathIsPerUser_data()
    {
        QTest::addColumn<QString>("runtime"); // "@": a folder made here, "@link": a link to it
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner"); // 0: this test's user
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("private runtime folder") << "@" << 0700 << 0u << true;
        QTest::newRow("no runtime folder") << "" << 0 << 0u << false;
        QTest::newRow("runtime folder missing") << "/nonexistent/run/user/1000" << 0 << 0u << false;
        QTest::newRow("the shared /tmp") << "/tmp" << 0 << 0u << false;
        QTest::newRow("own folder others may enter") << "@" << 0755 << 0u << false;
        QTest::newRow("own folder writable by all") << "@" << 0777 << 0u << false;
        QTest::newRow("another user's 0700 folder") << "@" << 0700 << 65534u << false;
        QTest::newRow("link to a private folder") << "@link" << 0700 << 0u << false;
    }

    void tempPathIsPerUser()
    {
        QFETCH(QString, runtime);
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(bool, usesRuntime);
        if (owner != 0 && geteuid() != 0)
            QSKIP("only root can make a folder of another user here");
        const QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("run"));
        QString value = runtime;
        if (runtime.startsWith(QLatin1Char('@'))) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(chmod(QFile::encodeName(folder).constData(), mode_t(mode)) == 0);
            if (owner != 0)
                QVERIFY(chown(QFile::encodeName(folder).constData(), owner, owner) == 0);
            value = folder;
            if (runtime == QLatin1String("@link")) {
                value = dir.filePath(QStringLiteral("link"));
                QVERIFY(QFile::link(folder, value));
            }
        }
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        if (value.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value.toUtf8());

        const QString temp = tempPathArgument(UpgradeLauncher(dir.path()).arguments(QString()));

        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(temp, usesRuntime ? value : QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QVERIFY(!temp.isEmpty());
        QVERIFY(temp != QStringLiteral("/tmp"));
    }
};

QTEST_GUILESS_MAIN(TestClientLauncher)
#include "tst_client_launcher.moc"
