// The line edit: the input rule on Enter (clamp and reject), the commit state, empty
// texts per command mode, typing protected from received values, and the parameter editor.
#include "runtime/hmi/widgets/lineedit.h"

#include "core/binding/bindingspec.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/projectdata.h"

#include <QImage>

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;

namespace {

// An integer input for 1 to 255 that sends "V {value}"; outOfRange selects what Enter does with a
// number outside, "clamp" or "reject". The limits are given as strings, as a project may store
// them.
QJsonObject byteInput(const char *outOfRange)
{
    QJsonObject props = textTo(obj("{'title':'阀位','inputType':'integer','inputMin':'1','inputMax':'255',"
                                   "'inputOnly':false,'commandTemplate':'V {value}'}"));
    props.insert(QStringLiteral("outOfRange"), QString::fromLatin1(outOfRange));
    return props;
}

// Whether one of the bottom three rows holds a pixel close to the colour.
bool hasBottomBand(const QImage &image, const QColor &colour)
{
    // One fixed format, so the pixels read the same whatever format the grab delivers.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // qMax keeps the first row at 0 for images less than three rows high; an empty image runs no
    // loop and gives false.
    for (int y = qMax(0, argb.height() - 3); y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            // Each channel may differ by up to 23, which allows for blending at the edges: a red
            // of 196 accepts 173 to 219.
            if (qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
                && qAbs(c.blue() - colour.blue()) < 24)
                return true;
        }
    }
    return false;
}

// Types as a user would: selecting everything first makes the new text replace the old, and Return
// triggers the commit.
void typeAndEnter(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Each test builds a Page around one line edit, drives it with key events and then checks two
// outlets: takeWritten() for the commands sent and notes for the messages shown. takeWritten()
// also empties its list, so a second call reports only what was sent since.
class TestLineEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clampOnEnter()
    {
        Page page(QStringLiteral("LineEdit"), byteInput("clamp"));
        auto *widget = page.as<LineEditWidget>();
        SableQt::LineEdit *edit = widget->edit();
        edit->setFocus();
        // Typed without typeAndEnter, because the state between the last key and Enter is examined
        // first.
        QTest::keyClicks(edit, QStringLiteral("300"));
        QCOMPARE(widget->commitState(), int(LineEditWidget::Typed));
        // The warning comes while typing, before anything is committed; the text itself is still
        // 300.
        QVERIFY(edit->isError());
        QVERIFY2(edit->toolTip().contains(QStringLiteral("提交时将调整为 255")), qPrintable(edit->toolTip()));
        // The focused edit draws its bottom band in the critical colour.
        QVERIFY(page.active);
        // Looks at the rendered edit as well as the flag. The band is tied to the focus, so the
        // page must be active for this check.
        QVERIFY(hasBottomBand(edit->grab().toImage(), QColor(0xc4, 0x2b, 0x1c)));

        QTest::keyClick(edit, Qt::Key_Return);
        // The adjusted number is written back into the edit, so the operator sees what was sent:
        // 300 becomes 255.
        QCOMPARE(edit->text(), QStringLiteral("255"));
        QVERIFY(!edit->isError());
        QVERIFY(!hasBottomBand(edit->grab().toImage(), QColor(0xc4, 0x2b, 0x1c)));
        QCOMPARE(page.takeWritten(), QStringList{"V 255"});
        QCOMPARE(widget->commitState(), int(LineEditWidget::Committed));
        QCOMPARE(page.notes.size(), 1);
        // A note ends with its severity after a bar. Clamping is a warning, since a value was
        // sent; rejecting in the next test is an error.
        QVERIFY2(page.notes.first().endsWith(QStringLiteral("|警告")), qPrintable(page.notes.first()));
        // The following end of editing does nothing more.
        edit->clearFocus();
        // Losing the focus ends the editing a second time after Enter. The committed state has to
        // absorb that, or the same command would be sent twice.
        QCOMPARE(page.notes.size(), 1);
        QCOMPARE(page.takeWritten(), QStringList());
    }

    void rejectOnEnter()
    {
        Page page(QStringLiteral("LineEdit"), byteInput("reject"));
        SableQt::LineEdit *edit = page.as<LineEditWidget>()->edit();
        typeAndEnter(edit, QStringLiteral("300"));
        QCOMPARE(page.takeWritten(), QStringList());
        // The rejected text stays in the edit, so that it can be corrected and need not be typed
        // again.
        QCOMPARE(edit->text(), QStringLiteral("300"));
        QCOMPARE(page.notes.size(), 1);
        QVERIFY2(page.notes.first().contains(QStringLiteral("255")) && page.notes.first().endsWith(QStringLiteral("|错误")),
                 qPrintable(page.notes.first()));
    }

    void emptyText_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("inputType");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("note"); // empty: none
        QTest::newRow("text mode sends nothing") << "文本" << "text" << 0 << QString();
        // The number check comes before the command is built, so the empty integer gets its own
        // message even in text mode.
        QTest::newRow("integer edit stops with a message") << "文本" << "integer" << 0 << "请输入整数";
        // Modbus takes the empty text to its encoder, which names the problem.
        QTest::newRow("Modbus mode encodes it") << "Modbus" << "text" << 0 << "Modbus 值无效";
    }
    void emptyText()
    {
        QFETCH(QString, mode);
        QFETCH(QString, inputType);
        QFETCH(int, writes);
        QFETCH(QString, note);
        QJsonObject props = textTo(obj("{'inputOnly':false}"));
        props.insert(QStringLiteral("commandMode"), mode);
        props.insert(QStringLiteral("inputType"), inputType);
        Page page(QStringLiteral("LineEdit"), props);
        page.as<LineEditWidget>()->edit()->setFocus();
        // Enter on an untouched, empty edit.
        QTest::keyClick(page.as<LineEditWidget>()->edit(), Qt::Key_Return);
        // Nothing is written in any of the rows; they differ in whether a message appears and
        // which one.
        QCOMPARE(page.takeWritten().size(), writes);
        QVERIFY2(page.notes.size() == (note.isEmpty() ? 0 : 1), qPrintable(page.notes.join(QLatin1Char('\n'))));
        if (!note.isEmpty())
            QVERIFY2(page.notes.first().contains(note), qPrintable(page.notes.first()));
    }

    void textSendsTrimmed()
    {
        Page page(QStringLiteral("LineEdit"), textTo(obj("{'inputOnly':false,'commandTemplate':'T {value}'}")));
        // The spaces around the text are removed before it goes into the template, so "  abc " is
        // sent as "T abc".
        typeAndEnter(page.as<LineEditWidget>()->edit(), QStringLiteral("  abc "));
        QCOMPARE(page.takeWritten(), QStringList{"T abc"});
    }

    void receivedValueWaitsForTyping()
    {
        Page page(QStringLiteral("LineEdit"), textTo(obj("{'inputOnly':true}")));
        auto *widget = page.as<LineEditWidget>();
        SableQt::LineEdit *edit = widget->edit();
        QVERIFY(page.active);
        widget->setValue(QVariant(5), BindingSpec());
        // Without any typing a received value is shown at once.
        QCOMPARE(edit->text(), QStringLiteral("5"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("7"));
        widget->setValue(QVariant(9), BindingSpec());
        // The 7 was added behind the 5 and is not committed, so the received 9 must not replace
        // the text under the operator's hands.
        QCOMPARE(edit->text(), QStringLiteral("57"));
    }

    void readOnlyNeedsBothFlags_data()
    {
        QTest::addColumn<bool>("inputOnly");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both") << true << true << true;
        // The edit is locked only when both flags are set; either one alone leaves it open for
        // typing.
        QTest::newRow("read-only alone") << false << true << false;
        QTest::newRow("input-only alone") << true << false << false;
    }
    void readOnlyNeedsBothFlags()
    {
        QFETCH(bool, inputOnly);
        QFETCH(bool, readOnly);
        QFETCH(bool, expected);
        QJsonObject props = textTo();
        props.insert(QStringLiteral("inputOnly"), inputOnly);
        props.insert(QStringLiteral("readOnly"), readOnly);
        Page page(QStringLiteral("LineEdit"), props);
        QCOMPARE(page.as<LineEditWidget>()->edit()->isReadOnly(), expected);
    }

    // A failed commit is not retried without typing; a parameter update does not
    // overwrite uncommitted text.
    void parameterEditor()
    {
        QJsonObject props = byteInput("reject");
        props.insert(QStringLiteral("parameterName"), QStringLiteral("level"));
        // The third argument is the project's data: it defines the point "level" with the initial
        // value 5, which the edit shows at the start.
        Page page(QStringLiteral("LineEdit"), props, obj("{'points':[{'name':'level','initialValue':5}]}"));
        auto *widget = page.as<LineEditWidget>();
        SableQt::LineEdit *edit = widget->edit();
        QCOMPARE(edit->text(), QStringLiteral("5"));

        typeAndEnter(edit, QStringLiteral("300"));
        // 300 is above 255 and is rejected; the failed state is what holds back the next Enter.
        QCOMPARE(widget->commitState(), int(LineEditWidget::Failed));
        const int notes = page.notes.size();
        QTest::keyClick(edit, Qt::Key_Return);
        // The same text would fail again, so the second Enter adds no further message.
        QCOMPARE(page.notes.size(), notes);

        QTest::keyClick(edit, Qt::Key_Backspace);
        // Backspace turns 300 into 30. Any change of the text lifts the failed state and allows a
        // new commit.
        QCOMPARE(widget->commitState(), int(LineEditWidget::Typed));
        page.context.projectData()->setParameter(QStringLiteral("level"), QStringLiteral("8"), false, std::nullopt);
        // The parameter is now 8, but the uncommitted 30 stays in the edit.
        QCOMPARE(edit->text(), QStringLiteral("30"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(widget->commitState(), int(LineEditWidget::Committed));
        // 30 lies within 1 to 255 and is stored in the parameter, replacing the 8 set in between.
        QCOMPARE(page.context.projectData()->parameterState(QStringLiteral("level")).value.toInt(), 30);
        // An edit tied to a parameter stores its value there; the command template is not sent.
        QCOMPARE(page.takeWritten(), QStringList());
    }
};

QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"
