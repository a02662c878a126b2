// The context-menu keys on a real X server, pressed as the user presses them (xdotool): Shift+F10
// and the Menu key open the menu of the canvas's selection at the selected widget, with nothing
// selected in the middle of the view, never at its corner; in the outline and in a table they
// open it at the current row, brought into view. Run under xvfb-run; on any other platform it
// skips.
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "gui/contextmenukeys.h"
#include "kit/common/thememanager.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"
#include "studio/app/startup.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QListWidget>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace menukeys {

const char *const kKeyWidgets = R"([
  {"id":"near","type":"Label","geometry":{"x":60,"y":60,"w":160,"h":40},"properties":{"text":"Near"}},
  {"id":"far","type":"Label","geometry":{"x":560,"y":420,"w":200,"h":60},"properties":{"text":"Far"}}
])";

// The menu on the screen, once it stands still; null while none shows.
SableQt::RoundMenu *shownMenu()
{
    return menutrip::settledMenu();
}

// Where the menu's rows begin on the screen.
QPoint menuAt(SableQt::RoundMenu *menu)
{
    return menu->view()->mapToGlobal(QPoint(0, 0));
}

QStringList rows(SableQt::RoundMenu *menu)
{
    QStringList texts;
    for (int i = 0; i < menu->view()->count(); ++i) {
        const QString text = menu->view()->item(i)->text().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// Whether the menu opened at that point of the screen, as near as its frame allows.
bool openedAt(SableQt::RoundMenu *menu, const QPoint &at, QString *said)
{
    const QPoint d = menuAt(menu) - at;
    *said = QStringLiteral("the menu at (%1, %2), asked at (%3, %4)")
                .arg(menuAt(menu).x())
                .arg(menuAt(menu).y())
                .arg(at.x())
                .arg(at.y());
    return std::abs(d.x()) <= 30 && std::abs(d.y()) <= 30;
}

// The menu shown, then closed by Escape before the next row.
bool closed()
{
    menutrip::pressKey(QStringLiteral("Escape"));
    return QTest::qWaitFor([] { return menutrip::shownMenus().isEmpty(); });
}

struct Page
{
    Page()
    {
        vtl::Project project;
        project.widgets = QJsonDocument::fromJson(kKeyWidgets).array();
        loaded = page.loadProject(project);
        page.setWindowFlag(Qt::FramelessWindowHint);
        page.setGeometry(0, 0, 1500, 900);
    }

    bool ready()
    {
        return menutrip::shownActive(&page)
            && QTest::qWaitFor([this] { return !page.isBusy() && page.scene()->itemById(QStringLiteral("far")); });
    }

    vtl::CanvasItem *item(const QString &id) const { return page.scene()->itemById(id); }

    // The middle of what the view shows of the widget, on the screen.
    QPoint onScreen(vtl::CanvasItem *item) const
    {
        vtl::DesignView *view = page.view();
        const QRect shown = view->mapFromScene(item->sceneBoundingRect()).boundingRect() & view->viewport()->rect();
        return view->viewport()->mapToGlobal(shown.center());
    }

    vtl::DesignerPage page;
    bool loaded = false;
};

} // namespace menukeys

class TestMenuKeysXcb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // As the programs start.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        vtl::installStudioEditors();
        vtl::installContextMenuKeys(qApp);
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    }

    void canvas_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("selected");
        for (const char *key : {"shift+F10", "Menu"}) {
            const QString k = QString::fromLatin1(key);
            QTest::addRow("%s, one widget clicked", key) << k << QStringList{QStringLiteral("far")};
            QTest::addRow("%s, two widgets", key) << k << QStringList{QStringLiteral("far"), QStringLiteral("near")};
            QTest::addRow("%s, nothing selected", key) << k << QStringList();
        }
    }

    // The menu of the selection, at its first widget; with nothing selected, Paste alone in the
    // middle of the view.
    void canvas()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, selected);
        menukeys::Page page;
        QVERIFY(page.loaded);
        QVERIFY(page.ready());
        vtl::DesignView *view = page.page.view();
        if (selected.size() == 1) {
            // As the user selects it: a click, which also puts the keyboard on the canvas.
            menutrip::clickAt(page.onScreen(page.item(selected.first())));
        } else {
            page.page.scene()->selectIds(selected);
            view->setFocus(Qt::OtherFocusReason);
        }
        QVERIFY(QTest::qWaitFor([&] { return page.page.scene()->selectedCanvasItems().size() == selected.size(); }));
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus() || view->viewport()->hasFocus(); }));

        menutrip::pressKey(key);
        SableQt::RoundMenu *menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = menukeys::shownMenu()) != nullptr; }));
        const QList<vtl::CanvasItem *> chosen = page.page.scene()->selectedCanvasItems();
        const QPoint at = chosen.isEmpty() ? view->viewport()->mapToGlobal(view->viewport()->rect().center())
                                           : page.onScreen(chosen.first());
        QString said;
        const bool there = menukeys::openedAt(menu, at, &said);
        const QStringList rows = menukeys::rows(menu);
        QVERIFY(menukeys::closed());
        QVERIFY2(there, qPrintable(said));
        QCOMPARE(rows.contains(vtl::translateText("复制")), !selected.isEmpty());
        QVERIFY(rows.contains(vtl::translateText("粘贴")));
        // The selection is the menu's: the keys changed none of it.
        QCOMPARE(page.page.scene()->selectedCanvasItems().size(), selected.size());
    }

    void outline_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("shift+F10") << QStringLiteral("shift+F10");
        QTest::newRow("Menu") << QStringLiteral("Menu");
    }

    // In the outline the menu of the current row's widget opens at that row.
    void outline()
    {
        QFETCH(QString, key);
        menukeys::Page page;
        QVERIFY(page.loaded);
        QVERIFY(page.ready());
        page.page.findChild<SableQt::Pivot *>(QStringLiteral("leftPanelTabs"))->setCurrentItem(QStringLiteral("outline"));
        auto *tree = page.page.findChild<QTreeWidget *>(QStringLiteral("outlineTree"));
        QVERIFY(tree);
        QVERIFY(QTest::qWaitFor([&] { return tree->isVisible() && tree->topLevelItemCount() == 2; }));
        QTreeWidgetItem *row = tree->topLevelItem(1);
        menutrip::clickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(row).center()));
        QVERIFY(QTest::qWaitFor([&] { return tree->currentItem() == row && tree->hasFocus(); }));

        menutrip::pressKey(key);
        SableQt::RoundMenu *menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = menukeys::shownMenu()) != nullptr; }));
        QString said;
        const bool there = menukeys::openedAt(menu, tree->viewport()->mapToGlobal(tree->visualItemRect(row).center()), &said);
        const QStringList rows = menukeys::rows(menu);
        QVERIFY(menukeys::closed());
        QVERIFY2(there, qPrintable(said));
        QVERIFY(rows.contains(vtl::translateText("复制")));
    }

    void table_data() { outline_data(); }

    // In a table whose current row was scrolled away, the menu opens at that row, brought back
    // into view, as the programs' tables open theirs at the row clicked.
    void table()
    {
        QFETCH(QString, key);
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 420, 300);
        auto *layout = new QVBoxLayout(&window);
        auto *table = new SableQt::TableWidget(&window);
        layout->addWidget(table);
        table->setRowCount(80);
        table->setColumnCount(2);
        for (int r = 0; r < 80; ++r)
            table->setItem(r, 0, new QTableWidgetItem(QStringLiteral("row %1").arg(r)));
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        int menuRow = -1;
        connect(table, &QWidget::customContextMenuRequested, table, [&](const QPoint &pos) {
            menuRow = table->rowAt(pos.y());
            auto *menu = new SableQt::RoundMenu(table);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(QStringLiteral("Clear"));
            menu->exec(table->viewport()->mapToGlobal(pos), false);
        });
        QVERIFY(menutrip::shownActive(&window));
        menutrip::clickAt(table->viewport()->mapToGlobal(table->visualRect(table->model()->index(1, 0)).center()));
        QVERIFY(QTest::qWaitFor([&] { return table->currentRow() == 1 && table->hasFocus(); }));
        // Down the table with the keys, then the view scrolled back to the top.
        menutrip::pressKey(QStringLiteral("ctrl+End"));
        QVERIFY2(QTest::qWaitFor([&] { return table->currentRow() > 20; }), qPrintable(QString::number(table->currentRow())));
        const int current = table->currentRow();
        table->verticalScrollBar()->setValue(0);
        QVERIFY(!table->viewport()->rect().intersects(table->visualRect(table->currentIndex())));

        menutrip::pressKey(key);
        SableQt::RoundMenu *menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = menukeys::shownMenu()) != nullptr; }));
        const QRect shown = table->visualRect(table->currentIndex());
        QString said;
        const bool there = menukeys::openedAt(menu, table->viewport()->mapToGlobal(shown.center()), &said);
        QVERIFY(menukeys::closed());
        QCOMPARE(menuRow, current);
        QVERIFY(table->viewport()->rect().contains(shown));
        QVERIFY2(there, qPrintable(said));
    }
};

QTEST_MAIN(TestMenuKeysXcb)
#include "tst_menukeysxcb.moc"
