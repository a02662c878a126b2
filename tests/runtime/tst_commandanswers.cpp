// The answers one command waits for: reported once, after the last, with the first failure;
// a cancelled answer is not waited for; one whose holders all went is silence, told
// through the event loop rather than from inside that teardown.
#include "runtime/commandanswers.h"

#include <QObject>
#include <QTest>
#include <map>

using namespace vtl;

class TestCommandAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps: "expect X" makes slot X, "arm" asks for the report, "X ok", "X fail TEXT",
    // "X cancel", "X drop" (its last holder goes), "loop" (the event loop turns).
    void reportsOnceAfterTheLast_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("report"); // "ok", "fail TEXT" or "" for none (yet)
        QTest::addColumn<int>("reportedAtStep"); // -1: never

        QTest::newRow("nothing to wait for") << QStringList{"arm"} << "ok" << 0;
        QTest::newRow("two accepted") << QStringList{"expect a", "expect b", "arm", "a ok", "b ok"} << "ok" << 4;
        QTest::newRow("answered before the report is asked")
            << QStringList{"expect a", "a fail 02", "arm"} << "fail 02" << 2;
        QTest::newRow("first failure wins")
            << QStringList{"expect a", "expect b", "arm", "b fail late", "a fail early"} << "fail late" << 4;
        QTest::newRow("second call of a slot ignored")
            << QStringList{"expect a", "arm", "a ok", "a fail x"} << "ok" << 2;
        QTest::newRow("waits for the last") << QStringList{"expect a", "expect b", "arm", "a ok"} << "" << -1;
        QTest::newRow("cancelled is not waited for")
            << QStringList{"expect a", "expect b", "arm", "a ok", "b cancel"} << "ok" << 4;
        QTest::newRow("cancel after its answer changes nothing")
            << QStringList{"expect a", "arm", "a ok", "a cancel"} << "ok" << 2;
        QTest::newRow("dropped: silence, after the teardown")
            << QStringList{"expect a", "arm", "a drop", "loop"} << QStringLiteral("fail 设备无响应") << 3;
        QTest::newRow("dropped after its answer: nothing more")
            << QStringList{"expect a", "arm", "a ok", "a drop", "loop"} << "ok" << 2;
        QTest::newRow("never asked: never reported") << QStringList{"expect a", "a ok"} << "" << -1;
    }

    void reportsOnceAfterTheLast()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, report);
        QFETCH(int, reportedAtStep);

        QObject context;
        std::map<QString, AnswerSlot> slots;
        QStringList reports;
        int at = -1;
        int step = 0;
        {
            std::shared_ptr<CommandAnswers> answers = CommandAnswers::create(&context);
            for (; step < steps.size(); ++step) {
                const QStringList words = steps.at(step).split(QLatin1Char(' '));
                if (words.at(0) == QLatin1String("expect")) {
                    slots[words.at(1)] = answers->expect();
                } else if (words.at(0) == QLatin1String("arm")) {
                    answers->whenAnswered([&](bool ok, const QString &error) {
                        reports << (ok ? QStringLiteral("ok") : QStringLiteral("fail ") + error);
                        at = step;
                    });
                } else if (words.at(0) == QLatin1String("loop")) {
                    QCoreApplication::processEvents();
                } else if (words.at(1) == QLatin1String("ok")) {
                    slots.at(words.at(0))(true, QString());
                } else if (words.at(1) == QLatin1String("fail")) {
                    slots.at(words.at(0))(false, words.at(2));
                } else if (words.at(1) == QLatin1String("cancel")) {
                    slots.at(words.at(0)).cancel();
                } else if (words.at(1) == QLatin1String("drop")) {
                    const qsizetype before = reports.size();
                    slots.erase(words.at(0));
                    QCOMPARE(reports.size(), before); // never from inside the teardown
                }
            }
            if (report.isEmpty()) {
                // Still waiting: the outstanding answer is kept, nothing is reported.
                QCoreApplication::processEvents();
                QVERIFY(reports.isEmpty());
                return;
            }
        }
        QCOMPARE(reports.size() > 1, false);
        QCOMPARE(reports.value(0), report);
        if (!report.isEmpty())
            QCOMPARE(at, reportedAtStep);
    }
};

QTEST_GUILESS_MAIN(TestCommandAnswers)
#include "tst_commandanswers.moc"
