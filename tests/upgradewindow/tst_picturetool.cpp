#include "test_suites.h"

#include <vumo_test/x_session.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The picture program against the same X session: one picture per state and language, each
// showing the window as the server has it.
class TestPictureTool : public QObject
{
    Q_OBJECT
private slots:
    void writesEveryState();
};

void TestPictureTool::writesEveryState()
{
    QTemporaryDir output;
    QVERIFY(output.isValid());
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(vumo::test::sharedXSession()->display()));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VUMO_PICTURE_TOOL), {output.path(), QStringLiteral("en"), QStringLiteral("ko")});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);

    const QStringList states{"checking", "downloading", "installing", "finished", "fatal", "fatal_long",
                             "confirm_forced", "confirm_optional", "loading_hud", "text_hud"};
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ko")}) {
        for (const QString &state : states) {
            const QImage picture(QStringLiteral("%1/%2/%3.png").arg(output.path(), language, state));
            QVERIFY2(picture.size() == QSize(400, 310), qPrintable(language + '/' + state));
            // Read from the screen: the banner's blue (veiled under a message) is there, not an empty frame.
            const QColor banner = picture.pixelColor(20, 100);
            QVERIFY2(banner.blue() > 120 && banner.blue() > banner.red() + 60, qPrintable(language + "/" + state));
        }
    }
    // A message sits in the middle of the window, on white.
    const QImage plain(output.filePath(QStringLiteral("en/downloading.png")));
    const QImage message(output.filePath(QStringLiteral("en/fatal.png")));
    QVERIFY(plain.pixelColor(200, 155) != message.pixelColor(200, 155));
}

int runPictureToolTests(int argc, char **argv)
{
    TestPictureTool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturetool.moc"
