// The CAN bit binding dialog: the signal form on the binding against the route's source,
// a field beyond the channel's frames refused in the problem line until it fits, the DBC
// messages known even when the signal text is broken, and nothing returned on cancel.
#include "gui/appdialog.h"
#include "gui/frame/bitmapview.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/can/canbitbinding.h"
#include "studio/can/cansignalsources.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "kit/kittest.h"
#include "common/testpaths.h"
#include "tests/studio/can/cantestkit.h"

using namespace vtl;
using cantest::child;
using cantest::kDbcPath;
using cantest::shownText;

namespace {

// With canFd false the channel takes frames of 8 bytes at most. The label matters too: the problem
// line quotes it in front of its message.
CanSignalSource classicChannel(const QString &signalText = QString())
{
    CanSignalSource source;
    source.cardId = QStringLiteral("can1");
    source.endpoint = QStringLiteral("CAN0");
    source.label = QStringLiteral("CAN0 · Body");
    source.properties = QJsonObject{{"canFd", false}, {"dbcFile", kDbcPath}, {"canSignals", signalText}};
    return source;
}

// An accepted dialog can still be visible while it closes, so a visible dialog counts as open only
// as long as isClosing() is false.
bool closing(AppDialog *d)
{
    return !d->isVisible() || d->isClosing();
}

// Runs the dialog; interact sees it open and may end it; a dialog still open afterwards is
// cancelled.
std::optional<QJsonObject> run(const QJsonObject &binding, const CanSignalSource &source,
                               const std::function<void(AppDialog *)> &interact)
{
    QWidget parent;
    parent.resize(1200, 900);
    parent.show();
    // Queued before the blocking call below, so it fires inside the dialog's own event loop.
    // Capturing by reference works because run() does not return before that loop has ended.
    QTimer::singleShot(0, &parent, [&] {
        AppDialog *d = parent.findChild<AppDialog *>(QStringLiteral("canBitBindingDialog"));
        if (!d)
            return;
        interact(d);
        // Keeps a test whose steps failed or never closed the dialog from hanging. The QPointer
        // turns null if the dialog is deleted within these 50 ms.
        QTimer::singleShot(50, [guard = QPointer<AppDialog>(d)] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    return editCanBitBinding(nullptr, binding, source, &parent);
}

// parseMode and sourceCardId are not fields of the form; they are here to show that the result
// leaves them out.
QJsonObject bitBinding(int start)
{
    return QJsonObject{{"canId", "0x123"}, {"canStartBit", start}, {"canBitLength", 8}, {"canByteOrder", "Intel"},
                       {"parseMode", "CAN信号"}, {"sourceCardId", "can1"}};
}

} // namespace

class TestCanBitBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Start 64 with length 8 ends at bit 71 and needs a ninth byte, so the first click is refused.
    // Start 56 ends at bit 63, the last bit of 8 bytes, and the second click goes through in the
    // same dialog.
    void refusesAFieldBeyondTheChannelUntilItFits()
    {
        QString title;
        QSize size;
        // The values are carried out of the lambda and compared after run(), since a failing
        // QCOMPARE returns only from the function it stands in, which would be the lambda and not
        // the test.
        QString problem;
        bool stayed = false;
        const std::optional<QJsonObject> result = run(bitBinding(64), classicChannel(), [&](AppDialog *d) {
            title = d->windowTitle();
            size = d->contentSize();
            // The problem line must stay hidden until the yes button is pressed, even though the
            // binding is out of range from the start.
            QVERIFY(child<QLabel>(d, "canBitBindingProblem")->isHidden());
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            problem = shownText(d, "canBitBindingProblem");
            stayed = !closing(d);
            child<QSpinBox>(d, "canSignalStartBit")->setValue(56);
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
        });
        QCOMPARE(title, QStringLiteral("编辑 CAN 位域"));
        QCOMPARE(size, QSize(800, 650));
        QCOMPARE(problem, QStringLiteral("CAN0 · Body 的信号位域超出 8 字节的报文范围"));
        QVERIFY(stayed);
        QVERIFY(result);
        // The form's keys only; the caller writes them into the binding.
        const QJsonObject expected{{"canId", "0x123"}, {"canStartBit", 56}, {"canBitLength", 8},
                                   {"canByteOrder", "Intel"}, {"canSigned", false}, {"canValueType", ""},
                                   {"canFactor", 1}, {"canOffset", 0}, {"canPrefix", ""}};
        // The whole object is compared, so an extra key fails too. The binding had no sign,
        // factor, offset, value type or prefix; the form supplies false, 1, 0 and empty strings
        // for them.
        QCOMPARE(*result, expected);
    }

    void formProblemsStayInTheForm()
    {
        QString formError;
        QString problem;
        bool stayed = false;
        QJsonObject binding = bitBinding(0);
        // insert() replaces the valid ID; G is no hexadecimal digit.
        binding.insert("canId", "0xG1");
        run(binding, classicChannel(), [&](AppDialog *d) {
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            formError = shownText(d, "canSignalFormError");
            problem = shownText(d, "canBitBindingProblem");
            stayed = !closing(d);
        });
        QCOMPARE(formError, QStringLiteral("CAN ID 无效: 0xG1（十六进制，如 102 或 18FF50E5）"));
        // The form reports its own error, and the dialog's problem line must not show a second
        // one.
        QCOMPARE(problem, QString());
        QVERIFY(stayed);
    }

    void emptySourceWorksAsCanFd()
    {
        // These start with values the checks below refuse, so the test also fails when the dialog
        // never opens.
        bool offered = false;
        int bytes = 0;
        const std::optional<QJsonObject> result = run(bitBinding(800), CanSignalSource(), [&](AppDialog *d) {
            offered = !child<QWidget>(d, "canBitMapLength")->isHidden();
            bytes = child<BitMapView>(d, "canSignalBits")->model()->rowCount();
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
        });
        QVERIFY(offered);
        // Bits 800 to 807 lie in byte 800 / 8 = 100, and counting from byte 0 the map needs 101
        // rows to show them.
        QCOMPARE(bytes, 101);
        QVERIFY(result);
        QCOMPARE(result->value("canStartBit").toInt(), 800);
    }

    // The text "0x300 broken" does not parse, yet 0x300 must still be known from the DBC file as
    // FdWide.
    void brokenSignalTextKeepsTheDbcMessages()
    {
        QJsonObject binding = bitBinding(0);
        binding.insert("canId", "0x300");
        // Starts as true, since the check below expects false and would otherwise pass without a
        // dialog.
        bool offered = true;
        int bytes = 0;
        QString problem;
        run(binding, classicChannel(QStringLiteral("0x300 broken")), [&](AppDialog *d) {
            offered = !child<QWidget>(d, "canBitMapLength")->isHidden();
            bytes = child<BitMapView>(d, "canSignalBits")->model()->rowCount();
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            problem = shownText(d, "canBitBindingProblem");
        });
        QVERIFY(!offered); // the DBC message's length rules
        // The 64 rows come from the message's length; the field itself, bits 0 to 7, would need
        // only one.
        QCOMPARE(bytes, 64);
        QCOMPARE(problem, QStringLiteral("报文 FdWide 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接"));
    }

    // The binding is valid and would be accepted, so the empty result comes from the cancel button
    // alone.
    void cancelReturnsNothing()
    {
        const std::optional<QJsonObject> result =
            run(bitBinding(0), classicChannel(), [](AppDialog *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
        QVERIFY(!result);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of that same file, after
// the class.
QTEST_MAIN(TestCanBitBinding)
#include "tst_canbitbinding.moc"
