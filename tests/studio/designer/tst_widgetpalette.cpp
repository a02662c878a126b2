// The widget palette: catalog rows under their categories, the search rule (type names
// and the latching button's other name included), the drag data, and double clicks.
#include "studio/designer/widgetpalette.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/i18n/translator.h"
#include "kit/components/edit/lineedit.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace vtl;

namespace {

// Tests the palette as a two-level tree: top-level items are categories, and their children are
// widget rows that carry the untranslated type name in TypeNameRole. The helpers read or click
// that tree through palette.tree(). Each test builds its own palette, so a search or a collapsed
// category never reaches the next one. Expected rows come from the catalog functions, while search
// terms and drag formats are spelled out. The last test changes the application's language and
// sets it back, because other tests compare Chinese text.
QTreeWidgetItem *typeRow(const WidgetPalette &palette, const QString &type)
{
    QTreeWidget *tree = palette.tree();
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = tree->topLevelItem(c);
        for (int r = 0; r < category->childCount(); ++r) {
            if (category->child(r)->data(0, WidgetPalette::TypeNameRole).toString() == type)
                return category->child(r);
        }
    }
    // Null means that no category holds the type. Hidden rows are still found, since the search
    // looks at the data and not at visibility.
    return nullptr;
}

// Collects type names in tree order. isHidden() reads a row's own flag, so a row whose category
// alone is hidden would still be listed; an empty result therefore proves that the filter hid the
// rows themselves.
QStringList shownTypes(const WidgetPalette &palette)
{
    QStringList types;
    QTreeWidget *tree = palette.tree();
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = tree->topLevelItem(c);
        for (int r = 0; r < category->childCount(); ++r) {
            if (!category->child(r)->isHidden())
                types << category->child(r)->data(0, WidgetPalette::TypeNameRole).toString();
        }
    }
    return types;
}

// Counts the top-level items that are not hidden. A collapsed category still counts, since
// expansion and hiding are separate states.
int shownCategories(const WidgetPalette &palette)
{
    int shown = 0;
    for (int c = 0; c < palette.tree()->topLevelItemCount(); ++c)
        shown += palette.tree()->topLevelItem(c)->isHidden() ? 0 : 1;
    return shown;
}

// As the system delivers it: press and release, then the double click and its release.
void doubleClick(QTreeWidget *tree, QTreeWidgetItem *row)
{
    // visualItemRect() answers in viewport coordinates, which is why the clicks go to the viewport
    // and not to the tree. The row must be laid out and on screen, or the rectangle has no usable
    // centre.
    const QPoint at = tree->visualItemRect(row).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Asks the model for the same data that a drag of this row would carry, without simulating mouse
// movement. The caller owns the returned object; null means the row offers nothing to drag.
QMimeData *dragData(const WidgetPalette &palette, QTreeWidgetItem *row)
{
    QTreeWidget *tree = palette.tree();
    return tree->model()->mimeData({tree->indexFromItem(row)});
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data only fills the table for the
// slot it is named after, which then runs once for each table row.
class TestWidgetPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Compares tree and catalog position by position, so the order of categories and of widgets
    // within them is checked along with the content.
    void listsTheCatalogByCategory()
    {
        WidgetPalette palette;
        const QList<WidgetMeta> &catalog = widgetCatalog();
        const QList<int> categories = usedCategories(catalog);
        QTreeWidget *tree = palette.tree();
        QCOMPARE(tree->topLevelItemCount(), categories.size());
        int rows = 0;
        for (int c = 0; c < categories.size(); ++c) {
            QTreeWidgetItem *category = tree->topLevelItem(c);
            QCOMPARE(category->text(0), paletteCategoryName(categories.at(c)));
            // The comparison is exact: a category is enabled but can be neither selected nor
            // dragged.
            QCOMPARE(category->flags(), Qt::ItemIsEnabled);
            QVERIFY(category->data(0, WidgetPalette::TypeNameRole).isNull());
            QVERIFY(category->isExpanded());
            const QList<const WidgetMeta *> metas = widgetsInCategory(catalog, categories.at(c));
            QCOMPARE(category->childCount(), metas.size());
            for (int r = 0; r < metas.size(); ++r) {
                QTreeWidgetItem *row = category->child(r);
                QCOMPARE(row->data(0, WidgetPalette::TypeNameRole).toString(), metas.at(r)->type);
                // The label is translated, but the role checked above keeps the plain type name,
                // so lookups do not depend on the language.
                QCOMPARE(row->text(0), translateString(metas.at(r)->displayName));
                QCOMPARE(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
                QVERIFY2(!row->icon(0).isNull(), qPrintable(metas.at(r)->type));
            }
            rows += category->childCount();
        }
        // The loop checks only widgets that belong to a listed category. The total catches a
        // catalog entry that fell into none of them, or into two.
        QCOMPARE(rows, catalog.size());
        QCOMPARE(tree->dragDropMode(), QAbstractItemView::DragOnly);
        QCOMPARE(tree->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(tree->isHeaderHidden());
        QCOMPARE(palette.searchField()->placeholderText(), QStringLiteral("搜索控件"));
    }

    // mustShow and mustHide are samples, not the full result, so a new catalog entry that happens
    // to match does not break a row.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("mustShow");
        QTest::addColumn<QStringList>("mustHide");
        // The type name ToggleSwitch does not contain "latch", so this hit has to come from the
        // widget's other name.
        QTest::newRow("latch finds the toggle switch") << "latch" << QStringList{"ToggleSwitch"}
                                                       << QStringList{"PushButton", "Slider"};
        QTest::newRow("LATCH, any case") << "LATCH" << QStringList{"ToggleSwitch"} << QStringList{"PushButton"};
        QTest::newRow("part of the latching name") << "自锁" << QStringList{"ToggleSwitch"} << QStringList{"Label"};
        QTest::newRow("part of a type name") << "pushbut" << QStringList{"PushButton"} << QStringList{"ToggleSwitch"};
        QTest::newRow("surrounding blanks are trimmed") << "  pushbut\t" << QStringList{"PushButton"}
                                                        << QStringList{"ToggleSwitch"};
        // Neither type name contains these characters, so both rows must be found by their labels.
        QTest::newRow("a label's part") << "数值" << QStringList{"NumericDisplay", "SpinBox"}
                                        << QStringList{"PushButton"};
        // Trimming leaves an empty text, which filters nothing. With no mustHide entries the
        // second loop of the test has nothing to do.
        QTest::newRow("blank shows everything") << "   " << QStringList{"PushButton", "TabWidget", "ToggleSwitch"}
                                                << QStringList();
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, mustShow);
        QFETCH(QStringList, mustHide);
        WidgetPalette palette;
        // The rows are read straight after this call, so the filter has to run during setText()
        // and not on a delay.
        palette.searchField()->setText(text);
        const QStringList shown = shownTypes(palette);
        for (const QString &type : mustShow)
            QVERIFY2(shown.contains(type), qPrintable(type));
        for (const QString &type : mustHide)
            QVERIFY2(!shown.contains(type), qPrintable(type));
        // A category shows exactly when one of its rows does.
        QTreeWidget *tree = palette.tree();
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem *category = tree->topLevelItem(c);
            bool any = false;
            for (int r = 0; r < category->childCount(); ++r)
                any = any || !category->child(r)->isHidden();
            QCOMPARE(!category->isHidden(), any);
        }
    }

    void searchWithoutHitsHidesEveryCategoryAndClearingShowsAll()
    {
        WidgetPalette palette;
        // Categories start expanded, so one is collapsed first; otherwise a search that expands
        // everything again would go unnoticed at the end.
        palette.tree()->topLevelItem(0)->setExpanded(false);
        palette.searchField()->setText(QStringLiteral("zzzz-no-such-widget"));
        QVERIFY(shownTypes(palette).isEmpty());
        QCOMPARE(shownCategories(palette), 0);
        palette.searchField()->clear();
        QCOMPARE(shownTypes(palette).size(), widgetCatalog().size());
        QCOMPARE(shownCategories(palette), palette.tree()->topLevelItemCount());
        // Searching leaves the expansion as it was.
        QVERIFY(!palette.tree()->topLevelItem(0)->isExpanded());
    }

    void typeRowDragsItsNameOnly()
    {
        WidgetPalette palette;
        // The model hands over a new object, and the unique_ptr frees it even when a check leaves
        // the test early.
        const std::unique_ptr<QMimeData> data(dragData(palette, typeRow(palette, QStringLiteral("PushButton"))));
        QVERIFY(data);
        QCOMPARE(data->formats(), QStringList{QStringLiteral("application/x-vantelo-widget")});
        QCOMPARE(data->data(QStringLiteral("application/x-vantelo-widget")), QByteArray("PushButton"));
        // Without a plain text format, an ordinary text field has nothing to take from this drag.
        QVERIFY(!data->hasText());
        QCOMPARE(palette.tree()->model()->mimeTypes(), QStringList{QStringLiteral("application/x-vantelo-widget")});
    }

    void categoryRowStartsNoDrag()
    {
        WidgetPalette palette;
        QTreeWidget *tree = palette.tree();
        // An item view starts no drag when its model returns null data, so this is what keeps
        // categories in place.
        QCOMPARE(dragData(palette, tree->topLevelItem(0)), nullptr);
        QCOMPARE(tree->model()->mimeData({}), nullptr);
    }

    void doubleClicks()
    {
        WidgetPalette palette;
        // The window is tall enough to show the first rows, and the clicks wait until it is
        // exposed because they need real row positions.
        palette.resize(260, 700);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QSignalSpy activated(&palette, &WidgetPalette::widgetActivated);
        QTreeWidget *tree = palette.tree();

        // Rows near the top: no scrolling needed.
        QTreeWidgetItem *category = tree->topLevelItem(0);
        QTreeWidgetItem *row = category->child(1);
        const QString type = row->data(0, WidgetPalette::TypeNameRole).toString();
        doubleClick(tree, row);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), type);

        const bool expanded = category->isExpanded();
        doubleClick(tree, category);
        QCOMPARE(activated.count(), 1);
        // The double click toggles the category once in total and leaves the signal count at 1, so
        // only widget rows activate.
        QCOMPARE(category->isExpanded(), !expanded);
    }

    void englishLabelsAndTheirLatchingName()
    {
        // The language is set before the palette is built, so that its labels and placeholder are
        // created in English.
        setupTranslator(QCoreApplication::instance(), kLanguageEnglish);
        WidgetPalette palette;
        QTreeWidgetItem *row = typeRow(palette, QStringLiteral("ToggleSwitch"));
        QCOMPARE(row->text(0), translateString(findWidgetMeta(QStringLiteral("ToggleSwitch"))->displayName));
        // The check above would also pass if translateString() returned its input unchanged; this
        // one proves that a translation took place.
        QVERIFY(row->text(0) != findWidgetMeta(QStringLiteral("ToggleSwitch"))->displayName);
        // Mixed case and a part of the second word: the filter matches inside the whole name, and
        // exactly one widget may remain.
        palette.searchField()->setText(QStringLiteral("latching BUT"));
        QCOMPARE(shownTypes(palette), QStringList{QStringLiteral("ToggleSwitch")});
        QCOMPARE(palette.searchField()->placeholderText(), QStringLiteral("Search widgets"));
        setupTranslator(QCoreApplication::instance(), kLanguageChinese);
    }
};

QTEST_MAIN(TestWidgetPalette)
#include "tst_widgetpalette.moc"
