// Device detection of the CAN card with a slow fake enumerator, and the ZLG model picker.
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "runtime/hmi/cards/cancard.h"
#include "runtime/hmi/cards/candevicedetection.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QApplication>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace vtl;

namespace {

// Answers one call after another (the last answer repeats); a held answer waits for the
// gate, as a slow adapter library would.
struct FakeState
{
    // One scripted reply. When hold is set, the enumerator call blocks on the gate before it
    // delivers the result.
    struct Answer
    {
        CanDetectionResult result;
        bool hold = false;
    };
    // Guards the answers, the adapters and both counters, because the enumerator runs while the
    // test thread is still adding answers and reading counts.
    QMutex mutex;
    QList<Answer> answers;
    QStringList adapters;
    // Counted on entry, while finished is counted on exit. A held call therefore shows as calls
    // ahead of finished, for example 1 against 0.
    int calls = 0;
    int finished = 0;
    // Starts with no permits, so a held call waits until one is released. A permit released early
    // stays and lets the next held call straight through.
    QSemaphore gate;
};

// Installs a scripted enumerator for as long as the object lives. The script sits in shared state,
// so a call that is still running can finish after this object is gone.
class FakeEnumerator
{
public:
    FakeEnumerator()
        : m_state(std::make_shared<FakeState>())
    {
        // The lambda captures this copy of the shared pointer and not the object itself, so it
        // keeps the state alive on its own.
        const std::shared_ptr<FakeState> state = m_state;
        setCanDeviceEnumerator([state](const QString &adapter, CanDetectionResult *result) {
            FakeState::Answer answer;
            {
                // The lock covers only the choice of the answer. Waiting at the gate with it held
                // would block answer(), calls() and finished() in the test.
                QMutexLocker lock(&state->mutex);
                const int call = state->calls++;
                state->adapters.append(adapter);
                // With two answers, calls 0, 1 and 2 get indexes 0, 1 and 1. With no answers at
                // all, the default one gives an empty result without waiting.
                if (!state->answers.isEmpty())
                    answer = state->answers.at(std::min(call, int(state->answers.size()) - 1));
            }
            // The limit of ten seconds keeps a forgotten release from hanging the run. The answer
            // is delivered even when the wait times out.
            if (answer.hold)
                state->gate.tryAcquire(1, 10000);
            *result = answer.result;
            // Counted after the result is written but before the call returns. A test that sees
            // the new count still has to give the card time to receive the result.
            QMutexLocker lock(&state->mutex);
            ++state->finished;
        });
    }
    ~FakeEnumerator()
    {
        // Wakes calls still held at the end of a test, including one that stopped early on a
        // failed check. 100 permits are far more than the calls held here.
        m_state->gate.release(100);
        setCanDeviceEnumerator({});
    }

    // Appends to the script. Answers are used in the order of the calls, so a test queues them
    // before it starts the detections that should get them.
    void answer(const CanDetectionResult &result, bool hold = false)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->answers.append({result, hold});
    }
    // Lets one held call go on. Two held calls would need two releases.
    void release() { m_state->gate.release(); }
    int calls() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->calls;
    }
    int finished() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->finished;
    }

private:
    // Shared with the installed lambda, which may still be using it when the destructor returns.
    std::shared_ptr<FakeState> m_state;
};

// Builds a device answer whose value differs from its label: "BUS1" gets the value BUS1 and the
// label "PCAN-USB BUS1". Tests can then tell which of the two the card uses.
CanDetectionResult devices(const QStringList &names, const QString &error = QString())
{
    CanDetectionResult result;
    for (const QString &name : names)
        result.devices.append({name, QStringLiteral("PCAN-USB %1").arg(name)});
    result.error = error;
    return result;
}

// The ZLG counterpart of devices(): it fills only the model names and leaves the device list
// empty.
CanDetectionResult models(const QStringList &names, const QString &error = QString())
{
    CanDetectionResult result;
    result.zlgModels = names;
    result.error = error;
    return result;
}

// Must give the same text as the label made in devices(), since expected combo box items are built
// from it.
QString label(const QString &name)
{
    return QStringLiteral("PCAN-USB %1").arg(name);
}

// The card opens the picker itself, so a test has no pointer to it and searches all widgets.
// Hidden dialogs are skipped, so one that is closed but not yet deleted does not count.
QList<AppDialog *> visibleDialogsNamed(const QString &name)
{
    QList<AppDialog *> dialogs;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            if (auto *dialog = qobject_cast<AppDialog *>(widget))
                dialogs.append(dialog);
    }
    return dialogs;
}

// Gives each item as label=value, for example "PCAN-USB NEW=NEW", so one comparison covers the
// texts, the values and their order.
QStringList channelItems(const CanConfigCardWidget *card)
{
    QStringList items;
    for (int i = 0; i < card->channelCombo()->count(); ++i)
        items.append(card->channelCombo()->itemText(i) + QLatin1Char('=') +
                     card->channelCombo()->itemData(i).toString());
    return items;
}

// A shown card inside a window, plus a runtime context that a test may attach. The card starts
// unattached.
struct DetectionRig
{
    explicit DetectionRig(const QJsonObject &properties)
    {
        window.resize(800, 600);
        HmiWidget *widget = createWidget(QStringLiteral("CanConfigCard"), properties, &window, QString());
        card = qobject_cast<CanConfigCardWidget *>(widget);
        // The qualified call picks QObject's own setProperty, whatever the card's classes declare
        // under that name.
        card->QObject::setProperty("vtlWidgetId", QStringLiteral("can1"));
        card->show();
        window.show();
    }
    // Deletes the card while the window and the context still exist. If the card is already gone,
    // the QPointer is null and the delete does nothing.
    ~DetectionRig() { delete card; }

    // Runs the event loop while it waits, so a result can reach the card. It returns false on a
    // timeout, so a held answer must be released first.
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !card->isDetecting(); });
    }

    // Declared before the window and the card, so it is destroyed after them and outlives a card
    // that is still attached.
    RuntimeContext context;
    QWidget window;
    QPointer<CanConfigCardWidget> card;
};

QJsonObject adapterCard(const QString &adapter)
{
    return QJsonObject{{QStringLiteral("defaultAdapter"), adapter}};
}

// A child run of this program: a detection, or the picker, still open when the
// application quits. Prints what happened in order.
int quitChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The third argument chooses the scenario: "picker" opens the ZLG picker, and anything else
    // runs the slow PCAN detection.
    const bool picker = argc > 2 && qstrcmp(argv[2], "picker") == 0;
    setCanDeviceEnumerator([picker](const QString &, CanDetectionResult *result) {
        if (picker) {
            // Two models are needed here, because a single one is taken without opening a picker.
            result->zlgModels = {QStringLiteral("USBCAN-II"), QStringLiteral("USBCANFD-800U")};
            return;
        }
        // Much longer than the quit takes to arrive, so the event loop ends while this call is
        // still running.
        QThread::msleep(400);
        result->devices.append({QStringLiteral("PCAN_USBBUS1"), QStringLiteral("PCAN-USB 1")});
        fputs("enumerated\n", stdout);
        // Flushed at once, because the parent reads a pipe and the C library would otherwise hold
        // the text back in its buffer.
        fflush(stdout);
    });
    auto *window = new QWidget;
    window->resize(800, 600);
    HmiWidget *widget = createWidget(QStringLiteral("CanConfigCard"),
                                     adapterCard(picker ? QStringLiteral("ZLG") : QStringLiteral("PCAN")), window,
                                     QString());
    auto *card = qobject_cast<CanConfigCardWidget *>(widget);
    window->show();
    // Passes true as a request by the operator. ZLG needs that, since an automatic refresh starts
    // no detection for it.
    card->refreshChannels(true);
    if (picker) {
        auto *poll = new QTimer(&app);
        // Quits only once the picker is really on screen. Quitting after a fixed delay could end
        // the child before the dialog opens.
        QObject::connect(poll, &QTimer::timeout, &app, [] {
            if (!visibleDialogsNamed(QStringLiteral("canDevicePicker")).isEmpty()) {
                fputs("picker\n", stdout);
                fflush(stdout);
                QCoreApplication::quit();
            }
        });
        poll->start(20);
    } else {
        // Posted instead of called directly, because a quit before exec() has no loop to end.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    const int code = app.exec();
    // A picker closed by the quit leaves the card as it was.
    if (picker && QPointer<CanConfigCardWidget>(card))
        QCoreApplication::processEvents();
    // Deletes the card with its window while the application object still exists. "done" is
    // printed afterwards, so a crash during this teardown shows as a missing last line.
    delete window;
    fputs("done\n", stdout);
    fflush(stdout);
    return code;
}

} // namespace

class TestCanDetection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The virtual adapter starts nothing even when asked, ZLG starts only when asked, and PCAN
    // starts without being asked.
    void whenADetectionStarts_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("starts");
        QTest::newRow("virtual asked") << QStringLiteral("虚拟 CAN") << true << false;
        QTest::newRow("zlg automatic") << QStringLiteral("ZLG") << false << false;
        QTest::newRow("zlg asked") << QStringLiteral("ZLG") << true << true;
        QTest::newRow("pcan automatic") << QStringLiteral("PCAN") << false << true;
        QTest::newRow("slcan asked") << QStringLiteral("slcan") << true << true;
        QTest::newRow("socketcan asked") << QStringLiteral("SocketCAN") << true << true;
    }

    void whenADetectionStarts()
    {
        QFETCH(QString, adapter);
        QFETCH(bool, asked);
        QFETCH(bool, starts);
        FakeEnumerator fake;
        // Held, so that the detection is certainly still running when the checks below look at the
        // card.
        fake.answer({}, true);
        DetectionRig rig(adapterCard(adapter));
        // Read after construction, so the test depends only on the step: one more when a detection
        // starts, unchanged when none does.
        const int generation = rig.card->detectionGeneration();
        rig.card->refreshChannels(asked);
        QCOMPARE(rig.card->isDetecting(), starts);
        QCOMPARE(rig.card->detectionGeneration(), generation + (starts ? 1 : 0));
        // Nothing that could start another detection is usable meanwhile.
        QCOMPARE(rig.card->detectButton()->isEnabled(), !starts);
        if (starts)
            QVERIFY(!rig.card->searchButton()->isEnabled());
        // In the rows where nothing starts, the permit goes unused and settle() returns at once.
        fake.release();
        QVERIFY(rig.settle());
        QTRY_COMPARE(fake.calls(), starts ? 1 : 0);
        QVERIFY(rig.card->detectButton()->isEnabled());
    }

    // Each row runs two detections, the first giving "before" and the second "found". The last
    // column is the channel text expected after the second.
    void theChannelChoiceAfterADetection_data()
    {
        QTest::addColumn<QStringList>("before");   // an earlier detection's devices
        QTest::addColumn<QString>("typed");        // then the channel text
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty takes the first") << QStringList() << QString() << QStringList{"BUS1", "BUS2"}
                                               << label("BUS1");
        QTest::newRow("typed name stays") << QStringList() << "PCAN_USBBUS9" << QStringList{"BUS1"}
                                          << "PCAN_USBBUS9";
        QTest::newRow("chosen device still there")
            << QStringList{"BUS1", "BUS2"} << label("BUS2") << QStringList{"BUS1", "BUS2", "BUS3"} << label("BUS2");
        // A chosen device is treated differently from typed text. When BUS2 disappears, the first
        // device found, BUS3, replaces it, while a typed name that was never in the list stays.
        QTest::newRow("chosen device gone")
            << QStringList{"BUS1", "BUS2"} << label("BUS2") << QStringList{"BUS3"} << label("BUS3");
        QTest::newRow("nothing found") << QStringList() << QString() << QStringList() << QString();
        QTest::newRow("typed name, nothing found") << QStringList() << "PCAN_USBBUS2" << QStringList()
                                                   << "PCAN_USBBUS2";
    }

    void theChannelChoiceAfterADetection()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        FakeEnumerator fake;
        fake.answer(devices(before));
        fake.answer(devices(found));
        DetectionRig rig(adapterCard(QStringLiteral("PCAN")));
        rig.card->refreshChannels(true);
        QVERIFY(rig.settle());
        // Set between the two detections, so the second one has to decide whether this text
        // survives.
        rig.card->channelCombo()->setCurrentText(typed);
        rig.card->refreshChannels(true);
        QVERIFY(rig.settle());
        QTEST(rig.card->channelCombo()->text(), "text");
        QStringList expected;
        // The second list replaces the first and is not merged with it: after BUS1 and BUS2,
        // finding only BUS3 leaves a single item.
        for (const QString &name : found)
            expected.append(label(name) + QLatin1Char('=') + name);
        QCOMPARE(channelItems(rig.card), expected);
        QCOMPARE(rig.card->detectedDevices().size(), found.size());
        // The card opens the device's value, not its label.
        if (!found.isEmpty() && rig.card->channelCombo()->text() == label(found.first()))
            QCOMPARE(rig.card->cardSettings().device, found.first());
    }

    void aStaleResultIsDropped()
    {
        FakeEnumerator fake;
        fake.answer(devices({QStringLiteral("OLD")}), true);
        fake.answer(devices({QStringLiteral("NEW")}));
        DetectionRig rig(adapterCard(QStringLiteral("PCAN")));
        rig.card->refreshChannels(true);
        // Waits until the first call has taken the held answer. Without this, the second detection
        // could reach the script first and get OLD.
        QTRY_COMPARE(fake.calls(), 1);
        // Starts a second detection over the running one, which makes the result of the first out
        // of date.
        rig.card->refreshChannels(true);
        // The one finished call must be the second, since the first still waits at the gate.
        QTRY_COMPARE(fake.finished(), 1);
        QVERIFY(rig.settle());
        QCOMPARE(channelItems(rig.card), QStringList{label("NEW") + QStringLiteral("=NEW")});

        // The slow first one ends later and changes nothing.
        fake.release();
        QTRY_COMPARE(fake.finished(), 2);
        // A dropped result gives no signal to wait for, so the event loop runs for a moment to let
        // a wrong delivery show itself.
        QTest::qWait(50);
        QCOMPARE(channelItems(rig.card), QStringList{label("NEW") + QStringLiteral("=NEW")});
        QCOMPARE(rig.card->detectedDevices().size(), 1);
        QCOMPARE(rig.card->detectedDevices().first().value, QStringLiteral("NEW"));
        QVERIFY(!rig.card->isDetecting());
    }

    void aDetachDropsTheRunningDetection()
    {
        FakeEnumerator fake;
        fake.answer(devices({QStringLiteral("BUS1")}), true);
        QJsonObject properties = adapterCard(QStringLiteral("PCAN"));
        // Both channels carry only an id and no device of their own, so they depend on the channel
        // that the detection is to find.
        properties.insert(QStringLiteral("canChannels"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN0")}},
                                     QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN1")}}});
        DetectionRig rig(properties);
        rig.card->attachRuntime(&rig.context);
        // Attaching looks for PCAN channels by itself; channels on the adapter's default wait.
        QVERIFY(rig.card->isDetecting());
        QVERIFY(!rig.card->canConnectChannel(0));
        // Ends the detection for the card at once, although the enumerator call is still held and
        // finishes only after the release below.
        rig.card->detachRuntime();
        QVERIFY(!rig.card->isDetecting());
        fake.release();
        QTRY_COMPARE(fake.finished(), 1);
        QTest::qWait(50);
        QVERIFY(rig.card->detectedDevices().isEmpty());
        QVERIFY(channelItems(rig.card).isEmpty());
    }

    // The adapter changes while a PCAN detection runs on a card that was never attached. The late
    // PCAN device must not appear under slcan, and the change itself starts no second call.
    void theAdapterChangedWhileDetached()
    {
        FakeEnumerator fake;
        fake.answer(devices({QStringLiteral("BUS1")}), true);
        DetectionRig rig(adapterCard(QStringLiteral("PCAN")));
        rig.card->refreshChannels(true);
        QVERIFY(selectComboValue(rig.card->adapterCombo(), QStringLiteral("slcan")));
        fake.release();
        QVERIFY(rig.settle());
        QVERIFY(rig.card->detectedDevices().isEmpty());
        QVERIFY(channelItems(rig.card).isEmpty());
        QCOMPARE(fake.calls(), 1);
    }

    void aLinkOpeningMeanwhileKeepsTheChoices()
    {
        // An slcan adapter nobody answers: opening it takes a while.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // Both calls are needed before the other end of the pseudo terminal can be opened.
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString port = QString::fromLocal8Bit(ptsname(master));
        FakeEnumerator fake;
        // The first answer serves the detection that attaching starts. The held second one serves
        // the refresh made further down.
        fake.answer(devices({QStringLiteral("ttyX")}));
        fake.answer(devices({QStringLiteral("ttyY")}), true);
        {
            // Lives in an inner block, so the card and its link are gone before the master side is
            // closed.
            DetectionRig rig(adapterCard(QStringLiteral("slcan")));
            rig.card->attachRuntime(&rig.context);
            QVERIFY(rig.settle());
            rig.card->channelCombo()->setCurrentText(port);
            rig.card->refreshChannels(true);
            QVERIFY(rig.card->isDetecting());
            // Opens the link while the second detection is held, so the result arrives when the
            // channel choice is already in use.
            rig.card->toggleConnection();
            QVERIFY(rig.card->anyLinkActive());
            fake.release();
            QVERIFY(rig.settle());
            QVERIFY(rig.card->anyLinkActive());
            // What was found is kept for later; the choice the link opens with stays.
            QCOMPARE(rig.card->detectedDevices().size(), 1);
            QCOMPARE(rig.card->detectedDevices().first().value, QStringLiteral("ttyY"));
            QCOMPARE(channelItems(rig.card), QStringList{label("ttyX") + QStringLiteral("=ttyX")});
            QCOMPARE(rig.card->channelCombo()->text(), port);
        }
        ::close(master);
    }

    // Every row starts from the model USBCANFD-200U, which no row finds. Seeing it at the end
    // therefore proves that the setting was left alone.
    void zlgModels_data()
    {
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("pick"); // -1: cancel the picker; -2: no picker expected
        QTest::addColumn<QString>("model");
        QTest::newRow("one model, no picker") << QStringList{"USBCAN-II"} << -2 << "USBCAN-II";
        QTest::newRow("two, the second picked")
            << QStringList{"USBCAN-II", "USBCANFD-800U"} << 1 << "USBCANFD-800U";
        QTest::newRow("two, the first kept")
            << QStringList{"USBCAN-II", "USBCANFD-800U"} << 0 << "USBCAN-II";
        QTest::newRow("two, cancelled") << QStringList{"USBCAN-II", "USBCANFD-800U"} << -1 << "USBCANFD-200U";
        QTest::newRow("none") << QStringList() << -2 << "USBCANFD-200U";
    }

    void zlgModels()
    {
        QFETCH(QStringList, found);
        QFETCH(int, pick);
        FakeEnumerator fake;
        fake.answer(models(found));
        QJsonObject properties = adapterCard(QStringLiteral("ZLG"));
        properties.insert(QStringLiteral("zlgModel"), QStringLiteral("USBCANFD-200U"));
        DetectionRig rig(properties);

        QStringList offered;
        QString title;
        bool pickerSeen = false;
        QTimer poll;
        // Answers the picker from a timer, because refreshChannels() gives the test no handle on
        // the dialog. The pickerSeen flag makes later ticks do nothing while the dialog closes.
        connect(&poll, &QTimer::timeout, this, [&] {
            const QList<AppDialog *> pickers = visibleDialogsNamed(QStringLiteral("canDevicePicker"));
            if (pickers.isEmpty() || pickerSeen)
                return;
            pickerSeen = true;
            AppDialog *picker = pickers.first();
            title = picker->windowTitle();
            auto *combo = picker->findChild<SableQt::ComboBox *>();
            for (int i = 0; combo && i < combo->count(); ++i)
                offered.append(combo->itemText(i));
            if (combo && pick >= 0)
                combo->setCurrentIndex(pick);
            // A picker that was not expected (-2) is cancelled too, so the test fails on the
            // pickerSeen check and does not wait for a dialog nobody closes.
            if (pick >= 0)
                picker->yesButton()->click();
            else
                picker->cancelButton()->click();
        });
        poll.start(20);
        rig.card->refreshChannels(true);
        QVERIFY(rig.settle());
        QTRY_VERIFY(visibleDialogsNamed(QStringLiteral("canDevicePicker")).isEmpty());
        QCOMPARE(pickerSeen, pick != -2);
        if (pickerSeen) {
            QCOMPARE(title, QStringLiteral("选择 CAN 设备"));
            QCOMPARE(offered, found);
        }
        QTEST(comboCurrentValue(rig.card->modelCombo()), "model");
    }

    // An empty notice means that none may appear. The row with a library error also finds a
    // device, which shows that the error is reported all the same.
    void theOperatorIsTold_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        const QStringList none;
        QTest::newRow("slcan, no ports") << "slcan" << true << none << QString() << "没有找到 slcan 通道";
        QTest::newRow("slcan, no ports, designer") << "slcan" << false << none << QString() << QString();
        QTest::newRow("pcan, found") << "PCAN" << true << QStringList{"BUS1"} << QString() << QString();
        QTest::newRow("pcan, library error")
            << "PCAN" << true << QStringList{"BUS1"} << "PCAN 库加载失败" << "PCAN 库加载失败";
        QTest::newRow("zlg, found") << "ZLG" << true << QStringList{"USBCAN-II"} << QString()
                                    << "已识别型号；同型号多台设备请核对设备序号";
        QTest::newRow("zlg, none") << "ZLG" << true << none << QString()
                                   << "未识别出具体型号，请手动选择；兼容卡可能没有型号信息";
        QTest::newRow("zlg, usb list unreadable")
            << "ZLG" << true << none << "无法读取已连接的 USB 设备" << "无法读取已连接的 USB 设备";
    }

    void theOperatorIsTold()
    {
        QFETCH(QString, adapter);
        QFETCH(bool, attached);
        QFETCH(QStringList, found);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        FakeEnumerator fake;
        // This single answer repeats, so the detection made by attaching and the one asked for get
        // the same result.
        fake.answer(adapter == QStringLiteral("ZLG") ? models(found, error) : devices(found, error));
        DetectionRig rig(adapterCard(adapter));
        // Connected before attaching, so a notice sent by the automatic detection would be caught.
        QSignalSpy spy(&rig.context, &RuntimeContext::notificationRequested);
        if (attached) {
            rig.card->attachRuntime(&rig.context);
            // The detection made by attaching is not the operator's: it stays quiet.
            QVERIFY(rig.settle());
            QTest::qWait(20);
            QCOMPARE(spy.count(), 0);
        }
        rig.card->refreshChannels(true);
        QVERIFY(rig.settle());
        if (notice.isEmpty()) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("CAN 设备"));
        QCOMPARE(spy.at(0).at(1).toString(), notice);
        QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("信息"));
        QCOMPARE(spy.at(0).at(3).toInt(), 4000);
    }

    // The expected output also fixes the order: a running enumeration must end before the window
    // is gone and "done" is printed.
    void quittingWhileDetecting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("output");
        QTest::newRow("enumeration still running") << "detecting" << "enumerated\ndone\n";
        QTest::newRow("picker open") << "picker" << "picker\ndone\n";
    }

    void quittingWhileDetecting()
    {
        QFETCH(QString, mode);
        QProcess child;
        // Starts this same program again, because quitting inside the test process would end the
        // test run itself.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--quit-child"), mode});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QTEST(QString::fromUtf8(child.readAllStandardOutput()), "output");
    }
};

int main(int argc, char **argv)
{
    // Checked before anything else, since quitChild() creates its own QApplication and a process
    // may hold only one.
    if (argc > 1 && qstrcmp(argv[1], "--quit-child") == 0)
        return quitChild(argc, argv);
    QApplication app(argc, argv);
    // Fixes the resolution used for fonts at 96 dpi, so that text sizes do not depend on the
    // screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCanDetection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_candetection.moc"
