// The temporary path the stand-in client passes is private to the user, never the shared /tmp.
#include "UpgradeLauncher.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
    void tempPathIsPerUser_data()
    {
        QTest::addColumn<QString>("runtime");  // "@": an existing folder
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("runtime folder") << "@" << true;
        QTest::newRow("no runtime folder") << "" << false;
        QTest::newRow("runtime folder missing") << "/nonexistent/run/user/1000" << false;
    }

    void tempPathIsPerUser()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        const QTemporaryDir dir;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QString value = runtime == QStringLiteral("@") ? dir.path() : runtime;
        if (value.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value.toUtf8());

        const QString temp = tempPathArgument(UpgradeLauncher(dir.path()).arguments(QString()));

        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(temp, usesRuntime ? dir.path() : QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QVERIFY(!temp.isEmpty());
        QVERIFY(temp != QStringLiteral("/tmp"));
    }
};

QTEST_GUILESS_MAIN(TestClientLauncher)
#include "tst_client_launcher.moc"
