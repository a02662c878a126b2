// The connection cards at their catalog widths, in Chinese and in English: no text is cut
// without an ellipsis (a cut one shows whole as tool tip), and no two controls overlap.
#include "gui/elidedwidgets.h"
#include "kit/components/edit/combobox.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/commhub.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

#include "common/englishtable.h"
#include "common/ports.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

// The text a widget draws and the width it has for it; false for widgets that show no
// single line of text.
bool drawnText(QWidget *widget, QString *text, int *room)
{
    // The elided classes come first because they draw shownText(), which may be shorter than the
    // text they hold. Taken by a later branch, a shortened control would be measured by its whole
    // text.
    if (auto *combo = dynamic_cast<ElidedComboBox *>(widget)) {
        *text = combo->shownText();
    } else if (auto *label = dynamic_cast<ElidedLabel *>(widget)) {
        *text = label->shownText();
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        // Wrapped text may span several lines, so one advance says nothing about it. Empty labels
        // and labels with a pixmap have no line to measure either.
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
            return false;
        *text = label->text();
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        if (button->text().isEmpty())
            return false;
        *text = button->text();
    } else {
        return false;
    }
    // A button's room is what the style leaves inside its frame and margins, not the widget's
    // width.
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        // initFrom() copies only what every widget has, such as rectangle, state and font metrics,
        // so the text is set separately.
        option.initFrom(button);
        option.text = button->text();
        *room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    } else {
        *room = static_cast<QLabel *>(widget)->contentsRect().width();
    }
    return true;
}

// The unshortened text, which the test compares with the drawn one. Widgets that are neither label
// nor button give their object name instead.
QString fullText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    return widget->objectName();
}

QString describe(QWidget *widget)
{
    // Both values go into one arg() call, so a "%1" inside a widget's own text is not taken for a
    // placeholder.
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), fullText(widget));
}

} // namespace

class TestCardTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Ten cards in two languages give twenty rows.
    void textsFitOrElideAndNothingOverlaps_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("connect");
        const QJsonArray devices{QJsonObject{{"name", "1 号泵"}, {"host", "127.0.0.1"}, {"port", 5020}}};
        // The free port is picked once, while this table is built, so both language rows of the
        // listening card use the same one, one after the other.
        const struct
        {
            const char *name;
            const char *type;
            QJsonObject properties;
            int width;
            bool connect;
        } cards[] = {
            {"serial", "SerialConfigCard", {}, 380, false},
            {"TCP client", "TcpConfigCard", {}, 380, false},
            {"TCP devices", "TcpConfigCard", {{"tcpTargets", devices}}, 360, false},
            {"TCP slave listening", "TcpConfigCard",
             {{"defaultMode", "服务端"}, {"defaultHost", "127.0.0.1"}, {"defaultParser", "modbus_tcp"},
              {"modbusRole", "从站"}, {"defaultPort", int(vtltest::freeLoopbackPort())}},
             300, true},
            {"UDP", "UdpConfigCard", {}, 360, false},
            {"MQTT", "MqttConfigCard", {}, 380, false},
            {"S7", "S7ConfigCard", {}, 420, false},
            {"CAN ZLG", "CanConfigCard",
             {{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}, {"zlgCustomTiming", "00,1C"}}, 400, false},
            {"CAN ISO-TP", "CanConfigCard", {{"defaultAdapter", "虚拟 CAN"}, {"canTransport", "ISO-TP"}}, 400, false},
            {"CAN J1939 FD", "CanConfigCard", {{"canFd", true}, {"canTransport", "J1939"}, {"canLocalAddress", "F4"}},
             400, false},
        };
        for (const char *language : {"zh_CN", "en_US"}) {
            for (const auto &card : cards) {
                // The tag ends in the language, as in "serial, en_US", and the test reads it from
                // there. The values must follow the order of the addColumn() calls.
                QTest::addRow("%s, %s", card.name, language)
                    << QString::fromLatin1(card.type) << card.properties << card.width << card.connect;
            }
        }
    }
    void textsFitOrElideAndNothingOverlaps()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(int, width);
        QFETCH(bool, connect);
        // Stays null in the zh_CN rows. Declared before the context, the page and the card, so the
        // table outlives them all.
        std::unique_ptr<vtltest::EnglishTable> english;
        if (QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("en_US"))) {
            english = std::make_unique<vtltest::EnglishTable>();
            QVERIFY(english->loaded());
        }
        RuntimeContext context;
        context.commHub()->setDefaultParser(QJsonObject{{QStringLiteral("parser"), QStringLiteral("modbus_tcp")}});
        // On a page, as the surface places it: a child widget is never widened to its layout's
        // minimum as a window would be.
        QWidget page;
        page.resize(width + 40, 700);
        HmiWidget *made = createWidget(type, properties, &page, QString());
        QVERIFY(made);
        // Declared after the page, so the card is deleted first and leaves its parent's child
        // list. In the opposite order the page would delete it and this pointer would do so again.
        std::unique_ptr<HmiWidget> card(made);
        card->QObject::setProperty("vtlWidgetId", QStringLiteral("card"));
        // Only the width is really asked for; a height of 1 leaves the needed height to
        // fittedWidgetSize().
        card->setGeometry(QRect(QPoint(10, 10), fittedWidgetSize(card.get(), QSize(width, 1))));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        card->attachRuntime(&context);
        if (connect) {
            auto *tcp = qobject_cast<TcpConfigCardWidget *>(card.get());
            QVERIFY(tcp);
            tcp->toggleConnection();
            // Connecting may take several turns of the event loop, so this waits instead of
            // checking once.
            QTRY_VERIFY(tcp->isConnected());
        }
        // Lets posted layout requests and text changes take effect before anything is measured.
        QCoreApplication::processEvents();

        QCOMPARE(card->width(), width);
        // Faults are collected, so one run of a row names every bad control and not just the
        // first.
        QStringList faults;
        const QList<QWidget *> all = card->findChildren<QWidget *>();
        for (QWidget *widget : all) {
            // Visibility is judged relative to the card, which leaves out controls hidden within
            // it.
            if (!widget->isVisibleTo(card.get()) || widget->width() <= 0)
                continue;
            QString text;
            int room = 0;
            if (drawnText(widget, &text, &room)) {
                const int advance = widget->fontMetrics().horizontalAdvance(text);
                // One pixel of tolerance: with 80 px of room, an advance of 81 passes and 82 is a
                // cut.
                if (advance > room + 1)
                    faults << QStringLiteral("cut: %1 needs %2 px, has %3").arg(describe(widget)).arg(advance).arg(room);
                const QString whole = fullText(widget);
                // The tool tip may be rich text, where "A & B" stands as "A &amp; B", so either
                // spelling counts.
                if (text != whole && !widget->toolTip().contains(whole.toHtmlEscaped())
                    && !widget->toolTip().contains(whole))
                    faults << QStringLiteral("elided without the whole text as tool tip: %1").arg(describe(widget));
            }
            // Siblings laid out side by side never cover each other.
            if (!widget->parentWidget() || !widget->parentWidget()->layout())
                continue;
            for (QWidget *other : all) {
                // Comparing the addresses lets each pair through once, so an overlap is not
                // reported twice.
                if (other == widget || other->parentWidget() != widget->parentWidget()
                    || !other->isVisibleTo(card.get()) || other->width() <= 0 || other < widget)
                    continue;
                const QRect overlap = widget->geometry().intersected(other->geometry());
                // Controls may touch or share a one-pixel edge; a fault needs more than one pixel
                // in both directions.
                if (overlap.width() > 1 && overlap.height() > 1)
                    faults << QStringLiteral("overlap: %1 and %2").arg(describe(widget), describe(other));
            }
        }
        // Done before the verdict, since a failing QVERIFY2 returns at once and would skip it.
        card->detachRuntime();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestCardTexts)
#include "tst_cardtexts.moc"
