// Box, card and group-box containers hold their children on themselves and keep the top
// free for their titles; the look follows the title, card style, orientation and theme.
#include "core/catalog/widgetmeta.h"
#include "kit/common/laidouttext.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/container.h"
#include "runtime/hmi/widgets/separator.h"

#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace vtl;
using SableQt::Theme;
using SableQt::ThemeManager;

namespace {

// Creates a widget by its type name without a parent, so the unique_ptr is the sole owner. The
// size isn't touched, which lets tests check the default size of each type.
std::unique_ptr<HmiWidget> build(const QString &type, const QJsonObject &properties = {})
{
    return std::unique_ptr<HmiWidget>(createWidget(type, properties, nullptr, QString()));
}

// What the widget itself paints, on a transparent ground (grab() would add the window
// background of a top-level widget).
QImage shot(QWidget *widget)
{
    // The image starts out fully transparent, so an alpha of 0 means that the widget painted
    // nothing there, and a single translucent fill can be read back as its own alpha.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int alphaAt(QWidget *widget, int x, int y)
{
    return shot(widget).pixelColor(x, y).alpha();
}

// Renders once and then scans. QRect::bottom() and right() are the last row and column inside the
// rectangle, hence the <= in both loops: QRect(20, 0, 100, 8) covers rows 0 to 7 and columns 20 to
// 119.
bool anyPaintIn(QWidget *widget, const QRect &area)
{
    const QImage image = shot(widget);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}

} // namespace

// Most checks sample the alpha of single pixels instead of comparing whole pictures, so they don't
// depend on fonts or on how glyphs are drawn. Where text is expected, an area is searched for any
// paint at all.
class TestContainers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme manager is one object for the whole process, and lookFollowsTheTheme() leaves it
    // dark. Setting it before and after each test keeps the order of tests, or a failed check,
    // from changing the colours others expect.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    // A child's change repaints the container beneath it: the title is laid out once while
    // it and the font stay.
    void aChildsRepaintLaysOutNoTitle_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("box") << QStringLiteral("HBoxLayout");
        QTest::newRow("card") << QStringLiteral("CardContainer");
        QTest::newRow("group box") << QStringLiteral("GroupBox");
    }
    // Counts text layouts through a process-wide counter, so differences are compared and not
    // totals. The repaint before the count is taken makes sure that the title has already been
    // laid out.
    void aChildsRepaintLaysOutNoTitle()
    {
        QFETCH(QString, type);
        const auto container = build(type, QJsonObject{{"title", "Pumps"}});
        container->resize(220, 120);
        auto *child = new QWidget(container->childContainer(0));
        child->setGeometry(20, 40, 60, 30);
        container->show();
        QVERIFY(QTest::qWaitForWindowExposed(container.get()));
        container->repaint();
        const int before = SableQt::LaidOutText::layoutsForTests();
        // The child has no opaque background, so each of its repaints also paints the container
        // below. Three of these and one full repaint must add no layout.
        for (int i = 0; i < 3; ++i)
            child->repaint();
        container->repaint();
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 0);
        // A new title makes the kept layout stale: exactly one more is expected, counted from the
        // same starting value.
        container->setProperties(QJsonObject{{"title", "Valves"}});
        container->repaint();
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 1);
    }

    // The margin is the height kept free for a title. For the card it depends on the title, 8
    // without and 28 with one; boxes and the group box keep theirs even with no title given. The
    // sizes are the defaults, as nothing resizes the widget.
    void containersHoldChildrenOnThemselves_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("topMargin");
        QTest::addColumn<QSize>("size");
        QTest::newRow("horizontal box") << "HBoxLayout" << QJsonObject() << 22 << QSize(300, 80);
        QTest::newRow("vertical box") << "VBoxLayout" << QJsonObject() << 22 << QSize(200, 200);
        QTest::newRow("flex box") << "FlexLayout" << QJsonObject() << 22 << QSize(400, 200);
        QTest::newRow("group box") << "GroupBox" << QJsonObject() << 28 << QSize(280, 180);
        QTest::newRow("untitled card") << "CardContainer" << QJsonObject() << 8 << QSize(300, 200);
        QTest::newRow("titled card") << "CardContainer" << QJsonObject{{"title", "泵站"}} << 28 << QSize(300, 200);
    }
    void containersHoldChildrenOnThemselves()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(int, topMargin);
        QFETCH(QSize, size);
        const auto widget = build(type, properties);
        QVERIFY(widget);
        QCOMPARE(widget->objectName(), type);
        QCOMPARE(widget->size(), size);
        QCOMPARE(widget->contentTopMargin(), topMargin);
        // Every page index is the container itself.
        for (int page : {0, 1, 7, -1})
            QCOMPARE(widget->childContainer(page), widget.get());
        // There are no pages to switch between, so no page is current, although childContainer()
        // accepts any index.
        QCOMPARE(widget->currentPage(), -1);
    }

    void separatorIsNoContainer()
    {
        const auto separator = build(QStringLiteral("Separator"));
        QVERIFY(dynamic_cast<SeparatorWidget *>(separator.get()));
        QCOMPARE(separator->size(), QSize(200, 2));
        // Null tells callers that nothing can be placed inside, unlike the containers, which
        // return themselves.
        QCOMPARE(separator->childContainer(0), nullptr);
        QCOMPARE(separator->contentTopMargin(), 0);
    }

    // The widget is 10 px thick, so its middle is at 5; the second point lies 3 px beside the line
    // and must stay empty. An unknown orientation falls back to horizontal.
    void separatorDrawsAcrossTheMiddle_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("onLine");
        QTest::addColumn<QPoint>("offLine");
        QTest::newRow("horizontal") << "horizontal" << QSize(200, 10) << QPoint(100, 5) << QPoint(100, 2);
        QTest::newRow("vertical") << "vertical" << QSize(10, 200) << QPoint(5, 100) << QPoint(2, 100);
        QTest::newRow("unknown text is horizontal") << "diagonal" << QSize(200, 10) << QPoint(100, 5)
                                                    << QPoint(100, 2);
    }
    void separatorDrawsAcrossTheMiddle()
    {
        QFETCH(QString, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, onLine);
        QFETCH(QPoint, offLine);
        const auto separator = build(QStringLiteral("Separator"), {{"orientation", orientation}});
        separator->resize(size);
        const QImage image = shot(separator.get());
        const QColor line = image.pixelColor(onLine);
        QCOMPARE(line.alpha(), 90);
        QCOMPARE(line.red(), 128);
        QCOMPARE(image.pixelColor(offLine).alpha(), 0);
    }

    void groupBoxTitleBreaksTheTopEdge()
    {
        // The frame's top edge runs at y 10; the title gap starts at x 10, the text 6 px further.
        const auto untitled = build(QStringLiteral("GroupBox"), {{"title", ""}});
        // x 12 lies in the strip that a title would clear, so paint here shows that an empty title
        // leaves the edge whole.
        QVERIFY(alphaAt(untitled.get(), 12, 10) > 0);
        QVERIFY(alphaAt(untitled.get(), 100, 10) > 0);
        QVERIFY(!anyPaintIn(untitled.get(), QRect(20, 0, 100, 8)));

        const auto titled = build(QStringLiteral("GroupBox"), {{"title", "进料"}});
        // x 12 is past the start of the gap at 10 but before the text at 16, so neither the edge
        // nor a glyph may colour it.
        QCOMPARE(alphaAt(titled.get(), 12, 10), 0);
        // Past the gap the edge is there again.
        QVERIFY(alphaAt(titled.get(), 200, 10) > 0);
        // The title itself is painted inside the gap.
        QVERIFY(anyPaintIn(titled.get(), QRect(16, 0, 30, 20)));
    }

    // Face means the filled inside, edge the frame line. A style name that isn't known is drawn
    // like "标准".
    void transparentCardPaintsOnlyItsTitle_data()
    {
        QTest::addColumn<QString>("cardStyle");
        QTest::addColumn<bool>("face");
        QTest::addColumn<bool>("edge");
        QTest::newRow("standard") << "标准" << true << true;
        QTest::newRow("outline") << "描边" << false << true;
        QTest::newRow("transparent") << "透明" << false << false;
        QTest::newRow("unknown is standard") << "花哨" << true << true;
    }
    void transparentCardPaintsOnlyItsTitle()
    {
        QFETCH(QString, cardStyle);
        QFETCH(bool, face);
        QFETCH(bool, edge);
        const auto card = build(QStringLiteral("CardContainer"), {{"cardStyle", cardStyle}, {"title", "温度"}});
        const QImage image = shot(card.get());
        // The first point is well inside the 300 by 200 card and below the title, the second on
        // its top edge. The title itself must show in all styles, the transparent one included.
        QCOMPARE(image.pixelColor(150, 150).alpha() > 0, face);
        QCOMPARE(image.pixelColor(150, 0).alpha() > 0, edge);
        QVERIFY(anyPaintIn(card.get(), QRect(12, 4, 40, 22)));
    }

    void boxShowsItsTitleSmallAtTheTop()
    {
        const auto box = build(QStringLiteral("HBoxLayout"), {{"title", "电机组"}});
        QVERIFY(anyPaintIn(box.get(), QRect(8, 3, 60, 16)));
        const QColor inside = shot(box.get()).pixelColor(150, 60);
        QCOMPARE(inside.alpha(), 5);

        const auto untitled = build(QStringLiteral("HBoxLayout"), {{"title", ""}});
        // This point lies within the area where a title would be drawn. Finding just the faint
        // fill of alpha 5 shows that an empty title paints nothing.
        QCOMPARE(shot(untitled.get()).pixelColor(30, 11).alpha(), 5);
    }

    void lookFollowsTheTheme()
    {
        const auto card = build(QStringLiteral("CardContainer"));
        const auto box = build(QStringLiteral("VBoxLayout"));
        QCOMPARE(shot(card.get()).pixelColor(150, 150).alpha(), 200);
        // The same two widgets are rendered again after the switch, without being rebuilt, so
        // colours must not be fixed at construction. The card goes from alpha 200 to 13, and the
        // box gets a white fill of alpha 8.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(shot(card.get()).pixelColor(150, 150).alpha(), 13);
        const QColor boxFill = shot(box.get()).pixelColor(100, 100);
        QCOMPARE(boxFill.alpha(), 8);
        QCOMPARE(boxFill.red(), 255);
    }
};

QTEST_MAIN(TestContainers)
#include "tst_containers.moc"
