// The slider: one send per drag or click, received values ignored while dragging, keys
// sending each step, clamping, the confirmation and a refused send.
#include "runtime/hmi/widgets/slider.h"

#include "core/binding/bindingspec.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/slider.h"

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;

namespace {

// Entries in extra join or replace the basic ones, so a test states just what differs.
// rangeLabels, for instance, replaces the minimum 0 with -5. The command template turns a value of
// 60 into "SP 60".
QJsonObject setPoint(const QJsonObject &extra = QJsonObject())
{
    return inputtest::merged(
        textTo(obj("{'minimum':0,'maximum':100,'value':10,'sendOnChange':true,'commandTemplate':'SP {value}'}")),
        extra);
}

} // namespace

// The tests compare three things: the value the slider shows, the committed value it falls back
// to, and the commands that reached the page's link. takeWritten also clears the recorded
// commands, so each check sees what came after the previous one.
class TestSlider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pressing the handle starts the drag, and the changes to 20, 40 and 60 are held back. The
    // release sends the last one.
    void oneSendPerDrag()
    {
        Page page(QStringLiteral("Slider"), setPoint());
        auto *widget = page.as<SliderWidget>();
        SableQt::Slider *slider = widget->slider();
        QTest::mousePress(slider->handle(), Qt::LeftButton);
        QVERIFY(widget->isDragging());
        for (int v : {20, 40, 60})
            slider->setValue(v);
        // A device value during the drag is ignored.
        widget->setValue(QVariant(33), BindingSpec());
        QCOMPARE(slider->value(), 60);
        // Read before the release, to show that neither the intermediate values nor the received
        // 33 caused a send.
        QCOMPARE(page.takeWritten(), QStringList());
        QTest::mouseRelease(slider->handle(), Qt::LeftButton);
        QCOMPARE(page.takeWritten(), QStringList{"SP 60"});
        // The sent value becomes the committed one. The second drag is measured against it: it
        // goes to 70, returns to 60 and so sends nothing.
        QCOMPARE(widget->committedValue(), 60);

        // Back where it started: nothing to send.
        QTest::mousePress(slider->handle(), Qt::LeftButton);
        slider->setValue(70);
        slider->setValue(60);
        QTest::mouseRelease(slider->handle(), Qt::LeftButton);
        QCOMPARE(page.takeWritten(), QStringList());
    }

    // Keys work without a drag, so there is no release to wait for and each step is sent by
    // itself: from 10 to 11, then to 12.
    void keysSendEachStep()
    {
        Page page(QStringLiteral("Slider"), setPoint());
        SableQt::Slider *slider = page.as<SliderWidget>()->slider();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(page.takeWritten(), (QStringList{"SP 11", "SP 12"}));
    }

    // A received 250 is cut to the maximum of 100, both on the slider and as the committed value.
    // Nothing is sent, so a received value is not echoed to the device.
    void receivedValueIsClamped()
    {
        Page page(QStringLiteral("Slider"), setPoint());
        auto *widget = page.as<SliderWidget>();
        widget->setValue(QVariant(250), BindingSpec());
        QCOMPARE(widget->slider()->value(), 100);
        QCOMPARE(widget->committedValue(), 100);
        QCOMPARE(page.takeWritten(), QStringList());
    }

    void confirmation_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("expected");
        QTest::newRow("accepted") << true << 60;
        QTest::newRow("rejected") << false << 10;
    }
    // Outside a drag, setValue counts as a change to be sent. While the question is open the
    // slider goes back to 10, and moves to 60 after a yes.
    void confirmation()
    {
        QFETCH(bool, accept);
        QFETCH(int, expected);
        Page page(QStringLiteral("Slider"), setPoint(obj("{'confirmBeforeSend':true}")));
        auto *widget = page.as<SliderWidget>();
        widget->slider()->setValue(60);
        QCOMPARE(widget->slider()->value(), 10);
        QVERIFY(page.answer(accept));
        // Uses written, which can be polled repeatedly, because the command may go out after the
        // answer has returned.
        QTRY_COMPARE(page.written(), accept ? QStringList{"SP 60"} : QStringList());
        QCOMPARE(widget->slider()->value(), expected);
    }

    // When the link refuses the command, the slider is back at 10 by the time setValue returns, so
    // it does not show a value that was never sent.
    void refusedSendRestores()
    {
        Page page(QStringLiteral("Slider"), setPoint());
        page.link->refuse = true;
        auto *widget = page.as<SliderWidget>();
        widget->slider()->setValue(60);
        QCOMPARE(widget->slider()->value(), 10);
        QCOMPARE(widget->committedValue(), 10);
    }

    void rangeLabels()
    {
        Page page(QStringLiteral("Slider"), setPoint(obj("{'showRange':true,'minimum':-5,'maximum':50}")));
        auto *widget = page.as<SliderWidget>();
        QVERIFY(widget->minLabel()->isVisible());
        QCOMPARE(widget->minLabel()->text(), QStringLiteral("-5"));
        QCOMPARE(widget->maxLabel()->text(), QStringLiteral("50"));
        // These properties have no showRange entry, and a missing entry counts as off, so the
        // labels disappear.
        widget->setProperties(setPoint());
        QVERIFY(!widget->minLabel()->isVisible());
    }

    // The final false creates the page without running it. The change to 60 then stays local, even
    // though sendOnChange is set.
    void designerSendsNothing()
    {
        Page page(QStringLiteral("Slider"), setPoint(), QJsonObject(), false);
        page.as<SliderWidget>()->slider()->setValue(60);
        QCOMPARE(page.takeWritten(), QStringList());
    }
};

QTEST_MAIN(TestSlider)
#include "tst_slider.moc"
