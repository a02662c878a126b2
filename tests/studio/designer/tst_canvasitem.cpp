// The canvas item's data: the widget JSON it reads and writes, property look-ups, the side
// effects of setting a property, what of a long text its live widget gets, sizing, ancestry
// and destruction inside containers.
#include "studio/designer/canvasitem.h"

#include "core/catalog/widgetmeta.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgets/labelwidget.h"
#include "tests/studio/designer/designertestkit.h"

#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace vtl;

namespace {

// Text that does not parse gives an empty object, not an error, so a slip in a row's JSON shows up
// later as a null item or a failed comparison.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// What the tests compare of a written widget object: everything but the properties, with
// a generated id shown as "<type>_######".
QJsonObject shape(const QJsonObject &object)
{
    // Letters, an underscore and exactly six lower-case hex digits. A hand-written id such as "b1"
    // does not match and is compared as it stands.
    static const QRegularExpression generated(QStringLiteral("^([A-Za-z]+)_[0-9a-f]{6}$"));
    QJsonObject out = object;
    // The expected texts can then stay short: they need not spell out the full property set that
    // an item writes. writtenPropertiesAreNormalizedAndComplete looks at the properties instead.
    out.remove(QStringLiteral("properties"));
    const QRegularExpressionMatch m = generated.match(object.value(QStringLiteral("id")).toString());
    if (m.hasMatch())
        out.insert(QStringLiteral("id"), QString(m.captured(1) + QStringLiteral("_######")));
    // The key is rebuilt if it was there, even when the array is empty, so an object written with
    // "children":[] still differs from one written without the key.
    if (object.contains(QStringLiteral("children"))) {
        QJsonArray children;
        // Goes down the whole tree, so nested objects lose their properties and have generated ids
        // masked as well.
        for (const QJsonValue &child : object.value(QStringLiteral("children")).toArray())
            children.append(shape(child.toObject()));
        out.insert(QStringLiteral("children"), children);
    }
    return out;
}

// The caller owns the item. The pointer is null when fromJson refuses the type, which
// unknownTypeGivesNoItem relies on.
std::unique_ptr<CanvasItem> load(const QByteArray &text)
{
    return std::unique_ptr<CanvasItem>(CanvasItem::fromJson(parse(text), QString()));
}

// Goes through the constructor and not through fromJson, so no geometry is read and the item has
// the size a new widget of its type gets. The id is fixed to "w1", so nothing here depends on a
// generated one.
std::unique_ptr<CanvasItem> make(const QString &type, const QJsonObject &properties = {})
{
    return std::make_unique<CanvasItem>(type, properties, QStringLiteral("w1"), QString());
}

} // namespace

// Qt Test calls the private slots in order and runs a slot once for each row of its "_data"
// partner. The class has no fields: a test builds its own items and leaves nothing for the next
// one.
class TestCanvasItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the message filter is in place before the first live widget
    // is embedded.
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // Expected texts are in the form that shape() returns: no properties, and a generated id
    // masked. A row that listed properties there could not match.
    void widgetJsonRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // An empty binding, page 0 and an empty child list count as defaults: they are read
        // without complaint and not written back.
        QTest::newRow("optional keys left out")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":10,"y":20,"w":100,"h":40},
                              "properties":{},"binding":{},"tabIndex":0,"children":[]})")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":10,"y":20,"w":100,"h":40}})");
        // A top-level item has no container whose pages could bound its tabIndex, so 2 stays 2.
        // Position may be negative or fractional.
        QTest::newRow("binding and top-level page kept")
            << QByteArray(R"({"id":"n1","type":"NumericDisplay","geometry":{"x":0.5,"y":-30,"w":160,"h":90},
                              "binding":{"sourceCardId":"card1","key":"T"},"tabIndex":2})")
            << QByteArray(R"({"id":"n1","type":"NumericDisplay","geometry":{"x":0.5,"y":-30,"w":160,"h":90},
                              "binding":{"sourceCardId":"card1","key":"T"},"tabIndex":2})");
        QTest::newRow("no id gets type and six hex digits")
            << QByteArray(R"({"type":"PushButton","geometry":{"x":1,"y":2,"w":100,"h":40}})")
            << QByteArray(R"({"id":"PushButton_######","type":"PushButton","geometry":{"x":1,"y":2,"w":100,"h":40}})");
        QTest::newRow("empty or non-text id is replaced")
            << QByteArray(R"({"id":7,"type":"Label","geometry":{"x":0,"y":0,"w":100,"h":30}})")
            << QByteArray(R"({"id":"Label_######","type":"Label","geometry":{"x":0,"y":0,"w":100,"h":30}})");
        QTest::newRow("missing geometry: origin and the new widget's size")
            << QByteArray(R"({"id":"b1","type":"PushButton"})")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":0,"y":0,"w":120,"h":36}})");
        // Loading does not apply the type's minimum, which for a PushButton is 30 by 20 (see
        // resizeToFloorsAndMinimums): the width stays 5. The floor of 1 does hold, so height 0
        // becomes 1.
        QTest::newRow("size below the minimum survives loading")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":0,"y":0,"w":5,"h":0}})")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":0,"y":0,"w":5,"h":1}})");
        // The item writes what it holds and carries no foreign keys along, neither inside the
        // geometry nor beside it.
        QTest::newRow("unknown keys are lost")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":0,"y":0,"w":100,"h":40,"z":3},"note":"x"})")
            << QByteArray(R"({"id":"b1","type":"PushButton","geometry":{"x":0,"y":0,"w":100,"h":40}})");
        // "inner" has a known type but goes with its unknown parent; it is not moved up to the
        // card. The label's tabIndex 4 is also gone, since a card has no further pages and the
        // child ends on page 0, which is not written.
        QTest::newRow("unknown child dropped with its subtree, siblings kept")
            << QByteArray(R"({"id":"g1","type":"CardContainer","geometry":{"x":0,"y":0,"w":280,"h":180},"children":[
                 {"id":"x1","type":"NoSuchType","children":[{"id":"inner","type":"PushButton"}]},
                 {"id":"b2","type":"Label","geometry":{"x":8,"y":40,"w":100,"h":30},"tabIndex":4}]})")
            << QByteArray(R"({"id":"g1","type":"CardContainer","geometry":{"x":0,"y":0,"w":280,"h":180},"children":[
                 {"id":"b2","type":"Label","geometry":{"x":8,"y":40,"w":100,"h":30}}]})");
        // The stored place (50, 70) gives way to the layout's: x is the margin of 8 and the width
        // is 200 - 2 * 8 = 184. The label's height of 30 is kept.
        QTest::newRow("laid-out container places its children")
            << QByteArray(R"({"id":"g1","type":"VBoxLayout","geometry":{"x":0,"y":0,"w":200,"h":180},"children":[
                 {"id":"b2","type":"Label","geometry":{"x":50,"y":70,"w":100,"h":30}}]})")
            << QByteArray(R"({"id":"g1","type":"VBoxLayout","geometry":{"x":0,"y":0,"w":200,"h":180},"children":[
                 {"id":"b2","type":"Label","geometry":{"x":8,"y":22,"w":184,"h":30}}]})");
        // Three names give pages 0 to 2, so 7 is bounded to 2. The negative page does not become
        // 0: -3 comes out as 1, the row's currentTab. A child without the key is on page 0, and
        // the key stays unwritten.
        QTest::newRow("child page bounded to the container's pages")
            << QByteArray(R"({"id":"t1","type":"TabWidget","geometry":{"x":0,"y":0,"w":350,"h":250},
                              "properties":{"tabNames":"A\nB\nC","currentTab":1},"children":[
                 {"id":"p7","type":"Label","geometry":{"x":20,"y":60,"w":100,"h":30},"tabIndex":7},
                 {"id":"pm","type":"Label","geometry":{"x":20,"y":100,"w":100,"h":30},"tabIndex":-3},
                 {"id":"p0","type":"Label","geometry":{"x":20,"y":140,"w":100,"h":30}}]})")
            << QByteArray(R"({"id":"t1","type":"TabWidget","geometry":{"x":0,"y":0,"w":350,"h":250},"children":[
                 {"id":"p7","type":"Label","geometry":{"x":20,"y":60,"w":100,"h":30},"tabIndex":2},
                 {"id":"pm","type":"Label","geometry":{"x":20,"y":100,"w":100,"h":30},"tabIndex":1},
                 {"id":"p0","type":"Label","geometry":{"x":20,"y":140,"w":100,"h":30}}]})");
    }
    void widgetJsonRoundTrip()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const auto item = load(input);
        QVERIFY(item);
        // Just the written side goes through shape(); the expected text is compared as parsed.
        QCOMPARE(shape(item->toJson()), parse(expected));
        // Written and read again, nothing moves.
        const auto again = std::unique_ptr<CanvasItem>(CanvasItem::fromJson(item->toJson(), QString()));
        // Compared without shape(), so properties count here too, and an id generated by the first
        // load has to be kept by the second rather than made anew.
        QCOMPARE(again->toJson(), item->toJson());
    }

    void unknownTypeGivesNoItem_data()
    {
        QTest::addColumn<QByteArray>("input");
        // Type names are case-sensitive: this one differs from a known type by a single letter.
        QTest::newRow("unknown") << QByteArray(R"({"id":"a","type":"Pushbutton"})");
        QTest::newRow("missing") << QByteArray(R"({"id":"a"})");
        QTest::newRow("not text") << QByteArray(R"({"id":"a","type":3})");
    }
    void unknownTypeGivesNoItem()
    {
        QFETCH(QByteArray, input);
        // A refused type is reported by a null pointer, and callers have to check for it before
        // using the item.
        QVERIFY(!load(input));
    }

    void writtenPropertiesAreNormalizedAndComplete()
    {
        const auto item = load(R"({"id":"b1","type":"PushButton","properties":{"text":"Start"}})");
        const QJsonObject written = item->toJson().value(QStringLiteral("properties")).toObject();
        QCOMPARE(written.value(QStringLiteral("text")).toString(), QStringLiteral("Start"));
        // What is written is the item's own property set, with nothing filtered out or added while
        // writing.
        QCOMPARE(written, item->properties());
        // The live widget gets the same value through loading alone, with no setProperty call
        // after it.
        QCOMPARE(item->widget()->properties().value(QStringLiteral("text")).toString(), QStringLiteral("Start"));
    }

    void propertyLookUp_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("stored") << "text" << QJsonValue(QStringLiteral("Go"));
        // A stored null wins over the type's default; the default stands in for an absent key and
        // not for a null one.
        QTest::newRow("stored null stays null") << "alignment" << QJsonValue(QJsonValue::Null);
        QTest::newRow("absent: the type's default") << "fontSize" << QJsonValue(14);
        // The result equals that of a stored null, so a caller cannot tell the two apart by
        // property() alone; properties().contains() can.
        QTest::newRow("not defined by the type") << "noSuchKey" << QJsonValue(QJsonValue::Null);
    }
    void propertyLookUp()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        const auto item = make(QStringLiteral("Label"), {{"text", "Go"}, {"alignment", QJsonValue()}});
        // Shows that the constructor stores the properties as given. Were defaults filled in
        // there, the fontSize row would pass without property() ever falling back to the type.
        QVERIFY(!item->properties().contains(QStringLiteral("fontSize")));
        QCOMPARE(item->property(key), expected);
    }

    // A text longer than any widget shows is laid out cut, with an ellipsis; the item keeps
    // and writes it whole, made and set alike; a text block (a definition) goes whole.
    void theLiveWidgetGetsABoundedText_data()
    {
        QTest::addColumn<qsizetype>("chars");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << qsizetype(12) << false;
        QTest::newRow("a page of text") << qsizetype(4000) << false;
        // 3 * 1024 * 1024 = 3145728 characters, far beyond the bound of 65536 checked below.
        QTest::newRow("megabytes") << qsizetype(3) * 1024 * 1024 << true;
    }
    void theLiveWidgetGetsABoundedText()
    {
        QFETCH(qsizetype, chars);
        QFETCH(bool, cut);
        QString text(chars, QLatin1Char('y'));
        // Replaces five characters by five, so the length stays as the row gives it. It also
        // shifts the pairs written next to odd indexes.
        text.replace(0, 5, QStringLiteral("Start"));
        // A character of two halves at the cut would leave one half behind.
        for (qsizetype i = 5; i + 1 < chars && i < 40000; i += 2) {
            // High halves land on odd indexes (5, 7, 9 and so on) and low halves on even ones, so
            // a cut that keeps an even number of characters would split a pair: keeping 4096 would
            // end on index 4095, a high half. The loop writes whole pairs only: with 12 characters
            // they start at 5, 7 and 9, and index 11 stays "y".
            text[i] = QChar(0xD83D);
            text[i + 1] = QChar(0xDE00);
        }
        // The cast is unchecked, so this may be called for items of type Label only.
        const auto shownOf = [](const CanvasItem &item) {
            return static_cast<LabelWidget *>(item.widget())->label()->text();
        };
        // A failed check inside the lambda leaves the lambda, not the test: the failure is
        // recorded and the lines after the call still run.
        const auto checkShown = [&](const QString &shown) {
            if (!cut) {
                QCOMPARE(shown, text);
                return;
            }
            // An upper bound and not the exact length of the cut, so the limit can be tuned below
            // 65536 without touching the test.
            QVERIFY2(shown.size() < 64 * 1024, qPrintable(QString::number(shown.size())));
            QVERIFY(shown.endsWith(QChar(0x2026)));
            // Takes off the ellipsis; what remains has to be an unchanged beginning of the text
            // that does not end in half a character.
            const QString head = shown.chopped(1);
            QVERIFY(text.startsWith(head));
            QVERIFY(!head.back().isHighSurrogate());
        };

        // First way in: the text is there when the live widget is made. The second, below, sets it
        // on an existing item, and both have to cut alike.
        CanvasItem made(QStringLiteral("Label"), QJsonObject{{"text", text}}, QStringLiteral("l"), QString());
        checkShown(shownOf(made));
        QCOMPARE(made.toJson().value("properties").toObject().value("text").toString(), text);

        CanvasItem set(QStringLiteral("Label"), QJsonObject(), QStringLiteral("s"), QString());
        set.setProperty(QStringLiteral("text"), text);
        checkShown(shownOf(set));
        QCOMPARE(set.property(QStringLiteral("text")).toString(), text);

        // textList is a definition that the widget reads, so cutting it would change its meaning.
        // It has to arrive complete even in the row of megabytes.
        CanvasItem display(QStringLiteral("NumericDisplay"), QJsonObject{{"textList", text}}, QStringLiteral("d"), QString());
        QCOMPARE(display.widget()->properties().value("textList").toString(), text);
    }

    void separatorOrientationSwapsSizeAndRelaysItsContainer()
    {
        QGraphicsScene scene;
        auto *row = new CanvasItem(QStringLiteral("HBoxLayout"), {}, QStringLiteral("row"), QString());
        // The scene takes ownership of the row, and the row takes its children with it, so the
        // plain pointers need no delete.
        scene.addItem(row);
        auto *line = new CanvasItem(QStringLiteral("Separator"), {}, QStringLiteral("line"), QString());
        auto *after = new CanvasItem(QStringLiteral("Label"), {}, QStringLiteral("after"), QString());
        row->addChild(line);
        row->addChild(after);
        QCOMPARE(line->size(), QSizeF(200, 2));
        // Left margin 8, the line's width 200, then a gap of 8: the label starts at 216.
        QCOMPARE(after->pos().x(), 8 + 200 + 8.0);

        line->setProperty(QStringLiteral("orientation"), QStringLiteral("vertical"));
        QVERIFY(line->isVerticalSeparator());
        QCOMPARE(line->size(), QSizeF(2, 200));
        QCOMPARE(line->minimumWidth(), 2.0);
        QCOMPARE(line->minimumHeight(), 20.0);
        // 8 + 2 + 8 = 18. Nobody calls layoutChildren here: setting the orientation has to make
        // the container place its children again.
        QCOMPARE(after->pos().x(), 8 + 2 + 8.0);
        QCOMPARE(line->widget()->size(), QSize(2, 200));

        line->setProperty(QStringLiteral("orientation"), QStringLiteral("horizontal"));
        // Swapping back gives the first size again, so repeated changes do not drift.
        QCOMPARE(line->size(), QSizeF(200, 2));
    }

    void verticalSeparatorLoadsWithSwappedDefaults()
    {
        const auto line = load(R"({"id":"s","type":"Separator","properties":{"orientation":"vertical"}})");
        // The properties are taken into account when the size is chosen: without a stored geometry
        // the default of 200 by 2 is already turned.
        QCOMPARE(line->size(), QSizeF(2, 200));
    }

    void cardHeightFollowsItsMinimum()
    {
        auto card = make(QStringLiteral("SerialConfigCard"));
        QVERIFY(card->isConnectionCard());
        // Kept to compare the smaller mode with. The checks against minimumHeight() allow less
        // than one unit of difference.
        const double full = card->size().height();
        QVERIFY2(std::abs(full - card->minimumHeight()) < 1, "a new card sits at its minimum height");

        // A smaller display mode pulls the height down to the new minimum.
        card->setProperty(QStringLiteral("displayMode"), QStringLiteral("单行"));
        const double line = card->size().height();
        QVERIFY2(line < full, qPrintable(QStringLiteral("%1 !< %2").arg(line).arg(full)));
        QVERIFY(std::abs(line - card->minimumHeight()) < 1);

        // Another property of a card at its minimum keeps it there.
        card->setProperty(QStringLiteral("title"), QStringLiteral("COM"));
        // The card stood at its minimum before the edit, so it follows the minimum afterwards
        // instead of being treated as a height the user chose.
        QCOMPARE(card->size().height(), line);

        // Back to the full mode: the minimum grows beyond the height, which follows.
        card->setProperty(QStringLiteral("displayMode"), QStringLiteral("完整"));
        // The margin of 20 asks for a real growth, not a rounding difference.
        QVERIFY(card->size().height() > line + 20);
        QVERIFY(std::abs(card->size().height() - card->minimumHeight()) < 1);
        // Measured anew, because the title has changed since the first full height was taken.
        const double fullAgain = card->size().height();

        // A card made taller keeps its height through other edits.
        card->resizeTo(QSizeF(card->size().width(), fullAgain + 120), true);
        card->setProperty(QStringLiteral("title"), QStringLiteral("COM2"));
        // The height was above the minimum before the edit, which marks it as chosen, so a title
        // change leaves it alone.
        QCOMPARE(card->size().height(), fullAgain + 120);
        // Also the display mode pulls it to the minimum.
        card->setProperty(QStringLiteral("displayMode"), QStringLiteral("简洁"));
        // The display mode is the exception: it drops the extra 120 as well.
        QVERIFY(std::abs(card->size().height() - card->minimumHeight()) < 1);
    }

    // A card read below the height its texts need is shown at that height, and written with
    // the height it was read with until its size changes.
    void aCardIsWrittenWithTheHeightItWasReadWith()
    {
        const auto card = load(R"({"id":"c","type":"TcpConfigCard","geometry":{"x":0,"y":0,"w":360,"h":60}})");
        QVERIFY(card->isConnectionCard());
        const double shown = card->size().height();
        // Makes sure that 60 really is too low for this card; otherwise the checks below would say
        // nothing.
        QVERIFY2(shown > 60, qPrintable(QString::number(shown)));
        // Reads the height by way of toJson, since size() gives the shown height and the two
        // differ here.
        const auto writtenHeight = [&card] {
            return card->toJson().value(QStringLiteral("geometry")).toObject().value(QStringLiteral("h")).toDouble();
        };
        // Loading and saving an untouched project thus does not change the file, although the card
        // is drawn taller.
        QCOMPARE(writtenHeight(), 60.0);
        // A move leaves the size as it is, and so what is written.
        card->setPos(30, 40);
        QCOMPARE(writtenHeight(), 60.0);
        // A size the user gives is what is written from then on.
        card->resizeTo(QSizeF(360, shown + 40), true);
        QCOMPARE(writtenHeight(), shown + 40);
        card->resizeTo(QSizeF(360, shown), true);
        // The size is back at the first shown height, yet 60 does not return: the height read from
        // the file is given up at the first change of size.
        QCOMPARE(writtenHeight(), shown);
    }

    void currentTabIsBoundedWithoutRelayout()
    {
        // Declared before the item, so the item is destroyed first even when a check returns
        // early, and takes itself out of the scene.
        QGraphicsScene scene;
        const auto tabs = load(R"({"id":"t","type":"TabWidget","geometry":{"w":350,"h":250},
            "properties":{"tabNames":"A\nB\nC","_tabLayout_0":"垂直"},
            "children":[{"id":"a","type":"Label","geometry":{"x":8,"y":40,"w":100,"h":30}}]})");
        scene.addItem(tabs.get());
        CanvasItem *child = tabs->canvasChildren().constFirst();
        // Page 0 has a layout of its own in this project, so loading has already moved the child
        // to a computed place.
        const QPointF laidOut = child->pos();
        child->setPos(50, 120); // off its computed place
        tabs->setProperty(QStringLiteral("currentTab"), 9);
        // Three pages, so 9 is bounded to the last index, 2.
        QCOMPARE(tabs->properties().value(QStringLiteral("currentTab")).toInt(), 2);
        // currentTab is the page shown at run time; setting it does not switch the page being
        // edited.
        QCOMPARE(tabs->editorPage(), 0);
        // The displaced child stays put, which shows that no layout ran; the title change below
        // brings it back.
        QCOMPARE(child->pos(), QPointF(50, 120));
        // Any other property lays the container out again.
        tabs->setProperty(QStringLiteral("title"), QStringLiteral("x"));
        QCOMPARE(child->pos(), laidOut);
        scene.removeItem(tabs.get());
    }

    void fewerPageNamesBoundChildrenAndEditedPage()
    {
        const auto tabs = load(R"({"id":"t","type":"TabWidget","geometry":{"w":350,"h":250},
            "properties":{"tabNames":"A\nB\nC","currentTab":2},
            "children":[{"id":"a","type":"Label","tabIndex":2},{"id":"b","type":"Label","tabIndex":1}]})");
        // On loading, the edited page starts at currentTab.
        QCOMPARE(tabs->editorPage(), 2);
        tabs->setProperty(QStringLiteral("tabNames"), QStringLiteral("A\nB"));
        // With two names left the last page is 1, so the edited page, currentTab and the
        // children's pages are all brought down from 2 to 1. One left behind would point at a page
        // that no longer exists.
        QCOMPARE(tabs->editorPage(), 1);
        QCOMPARE(tabs->properties().value(QStringLiteral("currentTab")).toInt(), 1);
        QCOMPARE(tabs->canvasChildren().at(0)->tabIndex(), 1);
        QCOMPARE(tabs->canvasChildren().at(1)->tabIndex(), 1);
        // The first child has moved to the page being edited, so it has to be visible there.
        QVERIFY(tabs->canvasChildren().at(0)->isVisible());
        // The live widget shows the edited page.
        QCOMPARE(tabs->widget()->currentPage(), 1);
    }

    void navigationChangeMovesFreeChildrenByTheHeaderChange()
    {
        const auto tabs = load(R"({"id":"t","type":"TabWidget","geometry":{"w":350,"h":250},
            "properties":{"tabNames":"A\nB","_tabLayout_1":"垂直"},
            "children":[{"id":"free","type":"Label","geometry":{"x":30,"y":60,"w":100,"h":30}},
                        {"id":"laid","type":"Label","geometry":{"x":30,"y":60,"w":100,"h":30},"tabIndex":1}]})");
        // The height of the header, below which the pages' content begins. It depends on the
        // navigation style.
        const int before = tabs->widget()->contentTopMargin();
        CanvasItem *free = tabs->canvasChildren().at(0);
        CanvasItem *laid = tabs->canvasChildren().at(1);
        // Loading lays out the edited page only; the hidden page keeps its stored places.
        QCOMPARE(laid->pos(), QPointF(30, 60));
        tabs->setProperty(QStringLiteral("navigationStyle"), QStringLiteral("下划线导航"));
        const int after = tabs->widget()->contentTopMargin();
        // With equal heights the position checks below would hold even if nothing had been moved.
        QVERIFY2(after != before, "the test needs navigation styles of different heights");
        // On a page without a layout a child keeps its distance from the header: if the header
        // grew from 40 to 50, y would go from 60 to 70. x is untouched.
        QCOMPARE(free->pos(), QPointF(30, 60 + after - before));
        // The laid-out page is placed afresh although it is hidden: margin 8, and directly below
        // the new header.
        QCOMPARE(laid->pos(), QPointF(8, after));
        // The same style again moves nothing.
        tabs->setProperty(QStringLiteral("navigationStyle"), QStringLiteral("下划线导航"));
        // The shift is the difference between old and new header, so setting the same style again
        // adds 0.
        QCOMPARE(free->pos(), QPointF(30, 60 + after - before));
    }

    void resizeToFloorsAndMinimums_data()
    {
        QTest::addColumn<QSizeF>("wanted");
        QTest::addColumn<bool>("enforce");
        QTest::addColumn<QSizeF>("expected");
        // Both sides are below the PushButton's minimum of 30 by 20 and are raised separately.
        QTest::newRow("enforced minimum") << QSizeF(10, 5) << true << QSizeF(30, 20);
        // Without enforcement the type's minimum is ignored, but neither side falls below 1, not
        // even for a negative wish.
        QTest::newRow("free floor of 1") << QSizeF(0.2, -4) << false << QSizeF(1, 1);
        QTest::newRow("fractional kept") << QSizeF(67.5, 33.25) << true << QSizeF(67.5, 33.25);
    }
    void resizeToFloorsAndMinimums()
    {
        QFETCH(QSizeF, wanted);
        QFETCH(bool, enforce);
        QFETCH(QSizeF, expected);
        auto item = make(QStringLiteral("PushButton"));
        item->resizeTo(wanted, enforce);
        QCOMPARE(item->size(), expected);
        // The live widget always has the item's size in whole pixels, at its origin.
        QCOMPARE(item->widget()->size(), QSize(int(std::lround(expected.width())), int(std::lround(expected.height()))));
        const auto *proxy = item->widget()->graphicsProxyWidget();
        QVERIFY(proxy);
        QCOMPARE(proxy->pos(), QPointF(0, 0));
        // 5 units are added on every side, so an item of 30 by 20 covers 40 by 30 from (-5, -5).
        QCOMPARE(item->boundingRect(), QRectF(QPointF(-5, -5), expected + QSizeF(10, 10)));
    }

    void resizingAContainerRelaysItsChildren()
    {
        const auto box = load(R"({"id":"v","type":"VBoxLayout","geometry":{"w":200,"h":200},
            "children":[{"id":"a","type":"Label"}]})");
        CanvasItem *child = box->canvasChildren().constFirst();
        QCOMPARE(child->size().width(), 184.0);
        box->resizeTo(QSizeF(300, 200), true);
        // The child's width is the box's less a margin of 8 on both sides: 200 gives 184, 300
        // gives 284.
        QCOMPARE(child->size().width(), 284.0);
    }

    void baseDirectoryReachesEveryDescendant()
    {
        const auto box = load(R"({"id":"g","type":"GroupBox","children":[
            {"id":"c","type":"CardContainer","children":[{"id":"i","type":"ImageDisplay"}]}]})");
        // Set after loading, so it has to be handed down to children that already exist, through
        // two levels here.
        box->setBaseDirectory(QStringLiteral("/tmp/project"));
        CanvasItem *card = box->canvasChildren().constFirst();
        CanvasItem *image = card->canvasChildren().constFirst();
        QCOMPARE(box->widget()->baseDirectory(), QStringLiteral("/tmp/project"));
        QCOMPARE(card->widget()->baseDirectory(), QStringLiteral("/tmp/project"));
        QCOMPARE(image->widget()->baseDirectory(), QStringLiteral("/tmp/project"));
    }

    void ancestry()
    {
        const auto outer = load(R"({"id":"o","type":"GroupBox","children":[
            {"id":"m","type":"CardContainer","children":[{"id":"i","type":"Label"}]}]})");
        CanvasItem *middle = outer->canvasChildren().constFirst();
        CanvasItem *inner = middle->canvasChildren().constFirst();
        QVERIFY(CanvasItem::isAncestorOf(outer.get(), inner));
        QVERIFY(CanvasItem::isAncestorOf(middle, inner));
        QVERIFY(!CanvasItem::isAncestorOf(inner, outer.get()));
        // An item does not count as its own ancestor.
        QVERIFY(!CanvasItem::isAncestorOf(inner, inner));
        // Null on either side gives false, so callers may pass the result of a failed look-up.
        QVERIFY(!CanvasItem::isAncestorOf(outer.get(), nullptr));
        QVERIFY(!CanvasItem::isAncestorOf(nullptr, inner));
        // Container and graphics parent agree all the way.
        QCOMPARE(inner->parentItem(), middle);
        QCOMPARE(middle->parentItem(), outer.get());
    }

    void destructionLeavesNoDanglingLinks()
    {
        QGraphicsScene scene;
        // A plain pointer, since the scene takes the item over and the test then deletes it by
        // hand.
        CanvasItem *outer = CanvasItem::fromJson(parse(R"({"id":"o","type":"GroupBox","children":[
            {"id":"a","type":"Label"},{"id":"m","type":"CardContainer","children":[{"id":"i","type":"Label"}]}]})"),
                                                 QString());
        scene.addItem(outer);
        CanvasItem *first = outer->canvasChildren().at(0);
        CanvasItem *middle = outer->canvasChildren().at(1);
        // Deleted behind the container's back: the child's destructor has to take it off the
        // container's list.
        delete first;
        QCOMPARE(outer->canvasChildren().size(), 1);
        QCOMPARE(outer->canvasChildren().constFirst(), middle);
        // The remaining child is laid out again by the next relayout, not dereferenced stale.
        outer->layoutChildren();
        // A container with a subtree goes at once (ASan watches the children's destructors).
        delete outer;
        // Also counts the children and the proxies of their live widgets, so anything that
        // outlived its parent would show up here.
        QVERIFY(scene.items().isEmpty());
    }

    void liveWidgetIsEmbeddedShownAndInert()
    {
        auto item = make(QStringLiteral("PushButton"));
        HmiWidget *widget = item->widget();
        // Mouse events are meant for the item, which is selected and moved; a live button would
        // otherwise swallow the press.
        QVERIFY(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(widget->testAttribute(Qt::WA_TranslucentBackground));
        QGraphicsProxyWidget *proxy = widget->graphicsProxyWidget();
        QVERIFY(proxy);
        QCOMPARE(proxy->parentItem(), item.get());
        QCOMPARE(proxy->acceptedMouseButtons(), Qt::NoButton);
        QVERIFY(!proxy->acceptHoverEvents());
        // Lets the item paint over its live widget, which as an ordinary child would cover the
        // parent's painting.
        QVERIFY(proxy->flags() & QGraphicsItem::ItemStacksBehindParent);
        QCOMPARE(proxy->focusPolicy(), Qt::NoFocus);
        QVERIFY(proxy->isVisible());
        // QGraphicsItem::UserType + 1, that is 65536 + 1. Code that tells canvas items from others
        // by type() depends on this value.
        QCOMPARE(item->type(), 65537);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
        // Without this flag Qt does not report position changes to the item's itemChange().
        QVERIFY(item->flags() & QGraphicsItem::ItemSendsGeometryChanges);
        QVERIFY(item->acceptHoverEvents());
    }

    void idAndBindingChangesLeaveTheWidgetAlone()
    {
        auto item = make(QStringLiteral("NumericDisplay"));
        // Taken before the changes, to show that id and binding stay with the item and do not
        // reach the live widget's properties.
        const QJsonObject shown = item->widget()->properties();
        item->setId(QStringLiteral("speed"));
        item->setBinding({{"key", "speed"}});
        QCOMPARE(item->toJson().value(QStringLiteral("id")).toString(), QStringLiteral("speed"));
        QCOMPARE(item->toJson().value(QStringLiteral("binding")).toObject().value(QStringLiteral("key")).toString(),
                 QStringLiteral("speed"));
        QCOMPARE(item->widget()->properties(), shown);
    }
};

// Creates the application object that the live widgets need before running the slots. The moc file
// is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestCanvasItem)
#include "tst_canvasitem.moc"
