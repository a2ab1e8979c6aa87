// The update-check retries use a counter that lives for the whole process; these run in a process
// of their own, in this order.
#include "controller_harness.h"
#include "test_suites.h"

#include "../installer/support/InstallerTestSupport.h"
#include "controller/VumoUpgradeController.h"
#include "wordings/VumoWordings.h"

#include <QApplication>
#include <QtTest>

namespace {

const char *const kRetrySignature = "[Upgrade][bool VumoUpgradeControllerPrivate::retryRequestCheckUpgrade()] ";

} // namespace

class TestCheckRetries : public QObject
{
    Q_OBJECT
private slots:
    void sevenFailedAnswersRetrySixTimes();
    void laterFailureGetsNoRetry();
};

// Uses the retry counter up as well, so it runs in a process of its own.
class TestUnreadableAnswer : public QObject
{
    Q_OBJECT
private slots:
    void answerUnreadableSevenTimes();
};

void TestCheckRetries::sevenFailedAnswersRetrySixTimes()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.removeUpdateAnswer();
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    auto controller = makeController();
    controller->startUpgrade();
    QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == VumoWordings::m_upgrade_error_check_upgrade_p.arg(404); },
                            60000));
    QCOMPARE(harness.requestCount("/update"), 7);

    // The gaps the server saw between the checks follow the schedule in retry units: never early (Qt's
    // coarse timers may fire 5 % before time), late only by what a loaded machine adds.
    const QList<double> times = harness.requestTimes("/update").mid(harness.requestCount("/update") - 7);
    const int unitMs = qEnvironmentVariableIntValue("VUMO_UPGRADE_RETRY_UNIT_MS");
    const int schedule[] = {1, 2, 4, 8, 32, 64};
    for (int i = 0; i < 6; ++i) {
        const double gapMs = (times.at(i + 1) - times.at(i)) * 1000;
        const double expectedMs = schedule[i] * unitMs;
        QVERIFY2(gapMs >= expectedMs * 0.94 && gapMs <= expectedMs * 1.5 + 200,
                 qPrintable(QStringLiteral("retry %1: %2 ms between checks, schedule %3 ms")
                                .arg(i).arg(gapMs).arg(expectedMs)));
    }

    const QStringList retries = InstallerTest::LogFile::instance().messagesUntilMarker(mark).filter(kRetrySignature);
    const QStringList expected{
        "upgrade check failed, count:0, will retry after 1 s", "upgrade check failed, count:1, will retry after 2 s",
        "upgrade check failed, count:2, will retry after 4 s", "upgrade check failed, count:3, will retry after 8 s",
        "upgrade check failed, count:4, will retry after 32 s", "upgrade check failed, count:5, will retry after 64 s",
        "upgrade check retry times is more than 5, will not retry again."};
    QCOMPARE(retries.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(retries.at(i), kRetrySignature + expected.at(i));
    controller.reset();
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
}

void TestCheckRetries::laterFailureGetsNoRetry()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.removeUpdateAnswer();
    const int checksBefore = harness.requestCount("/update");
    auto controller = makeController();
    controller->startUpgrade();
    QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == VumoWordings::m_upgrade_error_check_upgrade_p.arg(404); },
                            60000));
    QTest::qWait(300);
    QCOMPARE(harness.requestCount("/update"), checksBefore + 1);
}

// An answer that cannot be read is retried like a failed check; still unreadable after the six
// retries, it ends in the parse message.
void TestUnreadableAnswer::answerUnreadableSevenTimes()
{
    ControllerHarness &harness = ControllerHarness::instance();
    harness.setUpdateAnswer("{\"code\":0,\"data\":");
    const int checksBefore = harness.requestCount("/update");
    const qint64 mark = InstallerTest::LogFile::instance().mark();
    auto controller = makeController();
    controller->startUpgrade();
    QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == VumoWordings::m_upgrade_error_parse_response_json_p; },
                            60000));
    QCOMPARE(harness.requestCount("/update"), checksBefore + 7);
    QCOMPARE(InstallerTest::LogFile::instance().messagesUntilMarker(mark).filter(kRetrySignature).size(), 7);
    controller.reset();
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
}

int runCheckRetryTests(int argc, char **argv)
{
    TestCheckRetries test;
    return QTest::qExec(&test, argc, argv);
}

// The data-center library without the check's callback registration or without the check itself (the
// test runs with such a variant first on the library path): the window says which, and checks nothing.
class TestMissingCheckExport : public QObject
{
    Q_OBJECT
private slots:
    void missingExportShowsItsMessage()
    {
        const QString missing = qEnvironmentVariable("VUMO_TEST_MISSING_EXPORT");
        QVERIFY(missing == "registration" || missing == "check");
        const QString expected = missing == "registration" ? QStringLiteral("error_library_load_failed")
                                                           : VumoWordings::m_upgrade_error_request_ugprade_p;
        ControllerHarness &harness = ControllerHarness::instance();
        harness.setUpdateAnswer(harness.answer(1000, 1001, "/pkg/app_1.2.zip"));
        const int checksBefore = harness.requestCount("/update");
        auto controller = makeController();
        controller->startUpgrade();
        QVERIFY(QTest::qWaitFor([&] { return fatalText(*controller) == expected; }, 30000));
        QCOMPARE(harness.requestCount("/update"), checksBefore);
        controller.reset();
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
    }
};

int runMissingCheckExportTests(int argc, char **argv)
{
    TestMissingCheckExport test;
    return QTest::qExec(&test, argc, argv);
}

int runUnreadableAnswerTests(int argc, char **argv)
{
    TestUnreadableAnswer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_check_retries.moc"
