// End to end: a page loaded from a project file, its input widgets driven with mouse and
// key events, writes a pymodbus slave on loopback and a text line to a serial peer on a
// pseudo-terminal pair.
#include "comm/link/seriallink.h"
#include "comm/link/tcpclientlink.h"
#include "core/project/project.h"
#include "kit/components/basic/slider.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/commanddispatcher.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/widgets/combobox.h"
#include "runtime/hmi/widgets/lineedit.h"
#include "runtime/hmi/widgets/pushbutton.h"
#include "runtime/hmi/widgets/slider.h"
#include "runtime/hmi/widgets/spinbox.h"
#include "runtime/hmi/widgets/toggleswitch.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>

#include "common/peers.h"
#include "common/testpaths.h"

using namespace vtl;

namespace {

// Looks a widget up by its id on the loaded page and gives a null pointer if it isn't a T. The
// page has to be loaded first, since the lookup goes through the surface's context.
template <class T>
T *widgetOf(RuntimeSurface &surface, const char *id)
{
    return qobject_cast<T *>(surface.context()->widget(QString::fromLatin1(id)));
}

} // namespace

class TestInputDevices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One long scenario in which the steps depend on each other: peers first, then the page, the
    // links, the inputs one by one, and last the read-back of everything written.
    void inputsWriteDevices()
    {
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        // The text peer: the far end of a socat pseudo-terminal pair.
        vtltest::PtyPair pty;
        // The pair has two ends: the test opens the second as the peer, and the serial link under
        // test opens the first.
        QVERIFY(pty.start());
        QSerialPort peer;
        peer.setPortName(pty.second);
        QVERIFY(peer.open(QIODevice::ReadWrite));

        QFile file(vtltest::sourcePath("tests/runtime/hmi/data/input_devices.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Project project = Project::fromJson(QJsonDocument::fromJson(file.readAll()).object());

        QWidget window;
        window.resize(900, 600);
        auto *surface = new RuntimeSurface(&window);
        surface->resize(900, 600);
        window.show();
        window.activateWindow();
        // Key events and focus changes below rely on an active window, so nothing goes on until
        // the window system has activated it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList notes;
        // Connected before the page is loaded, so a notification raised during loading is recorded
        // as well.
        connect(surface, &RuntimeSurface::notificationRequested, this,
                [&notes](const QString &title, const QString &content, const QString &type, int) {
                    notes << title + QLatin1Char('|') + content + QLatin1Char('|') + type;
                });
        surface->loadPage(project, true);
        RuntimeContext *context = surface->context();

        TcpClientLink plc;
        QVERIFY(plc.setParseMode(QStringLiteral("modbus_tcp"), {}));
        context->commHub()->addLink(&plc, QStringLiteral("plc"));
        plc.connectToHost(QStringLiteral("127.0.0.1"), slave.port);
        SerialLink line;
        context->commHub()->addLink(&line, QStringLiteral("line"));
        SerialSettings serial;
        serial.portName = pty.first;
        QVERIFY2(line.open(serial, &error), qPrintable(error));
        // The TCP connection is made in the background. Both links must be up before the first
        // click, or a write would have no connection to go out on.
        QTRY_VERIFY_WITH_TIMEOUT(plc.isConnected() && line.isConnected(), 5000);
        // The Modbus link holds one request at a time: each send waits for its answer.
        int answers = 0;
        QStringList linkErrors;
        // Each linkInfo signal counts as one answer. The counter only grows, and settle() below
        // compares it with the number of writes made so far.
        connect(context->commHub(), &CommHub::linkInfo, this, [&answers] { ++answers; });
        connect(context->commHub(), &CommHub::linkError, this,
                [&linkErrors](const QString &message) { linkErrors << message; });

        // Text button: one click, one line.
        auto *start = widgetOf<PushButtonWidget>(*surface, "start");
        QVERIFY(start);
        QTest::mouseClick(start->button(), Qt::LeftButton);
        QByteArray received;
        // Serial data may arrive in pieces, such as "STA" and then "RT\r\n". The condition is
        // evaluated again on each try, and each time it appends what has come in since.
        QTRY_VERIFY((received += peer.readAll()).contains('\n'));
        QCOMPARE(received, QByteArray("START\r\n"));

        // Each Modbus input, one after the other (one request at a time on the link).
        int expectedAnswers = 0;
        // Call it exactly once after each input that writes. The third call, for example, waits
        // until three answers have arrived in total. A link error ends the wait at once and makes
        // the result false, so a failure doesn't cost the full five seconds.
        const auto settle = [&] {
            ++expectedAnswers;
            return QTest::qWaitFor([&] { return answers >= expectedAnswers || !linkErrors.isEmpty(); }, 5000)
                && linkErrors.isEmpty();
        };
        auto *speed = widgetOf<PushButtonWidget>(*surface, "speed");
        QTest::mouseClick(speed->button(), Qt::LeftButton);
        QVERIFY(settle());

        auto *pump = widgetOf<ToggleSwitchWidget>(*surface, "pump");
        // The click goes to the indicator, the part of the switch that reacts to it. The checked
        // state must change right away, before the device has answered.
        QTest::mouseClick(pump->switchButton()->indicator(), Qt::LeftButton);
        QVERIFY(pump->isChecked());
        QVERIFY(settle());

        auto *level = widgetOf<LineEditWidget>(*surface, "level");
        level->edit()->setFocus();
        QTest::keyClicks(level->edit(), QStringLiteral("321"));
        // Return commits the typed text. One answer is awaited for the whole entry, not one for
        // each digit.
        QTest::keyClick(level->edit(), Qt::Key_Return);
        QVERIFY(settle());

        auto *mode = widgetOf<ComboBoxWidget>(*surface, "mode");
        // The choice is made through the button with id 1 in the group, and the widget must report
        // the same number as its current index.
        QTest::mouseClick(mode->buttonGroup()->button(1), Qt::LeftButton);
        QCOMPARE(mode->currentIndex(), 1);
        QVERIFY(settle());

        auto *setpoint = widgetOf<SliderWidget>(*surface, "setpoint");
        setpoint->slider()->setFocus();
        // A single press of the Right key moves the slider by one step and leads to one write.
        QTest::keyClick(setpoint->slider(), Qt::Key_Right);
        QVERIFY(settle());

        auto *limit = widgetOf<SpinBoxWidget>(*surface, "limit");
        QLineEdit *limitText = limit->box()->findChild<QLineEdit *>();
        limit->box()->setFocus();
        // The old value is selected so that the typed 750 replaces it; otherwise the digits would
        // be inserted into the existing text. The focus is set first, because gaining it can
        // change the selection.
        limitText->selectAll();
        QTest::keyClicks(limitText, QStringLiteral("750"));
        QTest::keyClick(limitText, Qt::Key_Return);
        QVERIFY(settle());
        // Neither loading the page nor any of the inputs may have raised a notification.
        QCOMPARE(notes, QStringList());

        // Read back by a separate pymodbus client.
        QByteArray output;
        // The values are read from the slave itself, so the test doesn't rely on what the widgets
        // believe they wrote. Six registers are read from address 1, and r[3], address 4, is left
        // out. The script polls up to 50 times with 0.05 s pauses, about 2.5 s, and prints the
        // last values even if they never match, so that the comparison below shows them.
        const QString script = QStringLiteral(
            "import time\n"
            "from pymodbus.client import ModbusTcpClient\n"
            "c = ModbusTcpClient('127.0.0.1', port=%1)\n"
            "assert c.connect()\n"
            "want = [111, 321, 42, 11, 750]\n"
            "for _ in range(50):\n"
            "    r = c.read_holding_registers(1, 6, slave=1).registers\n"
            "    got = [r[0], r[1], r[2], r[4], r[5]]\n"
            "    coil = c.read_coils(4, 1, slave=1).bits[0]\n"
            "    if got == want and coil: break\n"
            "    time.sleep(0.05)\n"
            "print(' '.join(str(v) for v in got), int(coil))\n"
            "c.close()\n").arg(slave.port);
        QVERIFY2(vtltest::runPython({QStringLiteral("-c"), script}, QByteArray(), &output, &error, 30000),
                 qPrintable(error));
        // 321 and 750 are the numbers typed above, and the final 1 is the coil. trimmed() removes
        // the line end that print adds.
        QCOMPARE(output.trimmed(), QByteArray("111 321 42 11 750 1"));

        // The page is cleared and both links leave the hub while they still exist. They are local
        // objects declared after the window, so they are destroyed before it and the surface it
        // owns.
        surface->clear();
        context->commHub()->removeLink(&plc);
        context->commHub()->removeLink(&line);
    }
};

QTEST_MAIN(TestInputDevices)
#include "tst_inputdevices.moc"
