// The design page's undo history: seeded runs of changes, undo, redo and saves with random
// merge keys against a reference model; the cases of its rules (100 entries, changes that
// change nothing, the saved entry, tab pages, nudges, selections, enabled actions); what the
// preview observes; and a card password that stays in memory.
#include "gui/longtask.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetoutline.h"
#include "studio/property/propertyeditor.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/pivot.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTemporaryDir>

#include "tests/studio/designer/designertestkit.h"
#include "tests/studio/designer/pagetestkit.h"

using namespace vtl;
using namespace pagetest;

namespace {

// The history as the rules state it, over one label's text: an entry per state.
struct ReferenceHistory
{
    // The list starts with the text the page is loaded with, so index points at an entry from the
    // start and record() can compare with it at once.
    QStringList texts{QStringLiteral("A")};
    int index = 0;
    // The loaded state counts as saved. The value -1 means that the saved state is no longer in
    // the list; index is never negative, so the page then counts as modified at whatever entry it
    // stands.
    int saved = 0;
    // Key of the last recorded change, empty after a move or a save. An empty key never merges, so
    // clearing it is enough to close an entry to later changes.
    QString lastKey;

    // Either replaces the current entry or cuts off the redo branch and appends one. With A and t1
    // in the list, t1 recorded under k1, a t2 under k1 leaves A, t2, while a t2 under k2 or under
    // no key leaves A, t1, t2.
    void record(const QString &text, const QString &key)
    {
        // A change to the text already held returns before lastKey is touched. It therefore does
        // not break a run of merges: t1 under k1, t1 again under k2, then t2 under k1 still ends
        // as one entry.
        if (text == texts.at(index))
            return;
        // A merge needs the same key as the change right before it. The other conditions protect
        // entries that must stay as they are: the loaded one at 0, one that has entries to redo
        // after it, and the saved one, whose text must stay what was saved.
        if (!key.isEmpty() && key == lastKey && index > 0 && index + 1 == texts.size() && index != saved) {
            texts[index] = text;
        } else {
            // A new change after an undo drops what could have been redone. At index 1 of A, A1,
            // A2 the list becomes A, A1 before the new text is added.
            texts = texts.mid(0, index + 1);
            // The saved entry was in the part just cut off. Its index must not stay, since the new
            // entry would take that place and pass for the saved one.
            if (saved > index)
                saved = -1;
            texts.append(text);
            ++index;
            // Appending adds one entry at a time, so taking off one is enough to get back to 100.
            // Both indexes move down with the entries: the hundredth change after a load makes 101
            // entries, A goes, index falls from 100 to 99 and saved from 0 to -1.
            if (texts.size() > 100) {
                texts.removeFirst();
                --index;
                // The lower bound keeps a saved index that is already lost at -1, however many
                // more entries are dropped.
                saved = std::max(-1, saved - 1);
            }
        }
        // Set after a merge and after an append alike, so a third change under the same key merges
        // too. A change without a key ends the run.
        lastKey = key;
    }
    // Undo and redo in the model. The caller checks the range; the cleared key makes the next
    // change an entry of its own, even under the key that was used before the move.
    void moveTo(int i)
    {
        index = i;
        lastKey.clear();
    }
    // Clearing the key here means that the next change is appended rather than merged, whichever
    // key it brings.
    void markSaved()
    {
        saved = index;
        lastKey.clear();
    }
};

// Reads the text of the first widget in each entry, oldest first, which fits a project whose first
// widget is the label under test. An entry without widgets gives an empty string, not a failure.
QStringList textsOfSnapshots(const DesignerPage &page)
{
    QStringList out;
    for (const QJsonObject &json : snapshots(page))
        out << json.value("widgets").toArray().at(0).toObject().value("properties").toObject().value("text").toString();
    return out;
}

// What a user can see of every item: its place in the tree and among its siblings (the order
// of the widget object and the stacking order), geometry, visibility, movability and page.
QStringList sceneState(const DesignScene &scene)
{
    QStringList out;
    // Joins the ids in the order given. The type check has to come before the cast, as the child
    // items of a canvas item may include graphics items of other kinds.
    const auto stacked = [](const QList<QGraphicsItem *> &items) {
        QStringList ids;
        for (QGraphicsItem *item : items) {
            if (item->type() == CanvasItem::Type)
                ids << static_cast<CanvasItem *>(item)->id();
        }
        return ids.join(QLatin1Char(','));
    };
    // Copied one by one because a list of CanvasItem pointers does not convert to a list of
    // QGraphicsItem pointers, which the helper takes so that it can serve childItems() as well.
    QList<QGraphicsItem *> tops;
    for (CanvasItem *item : scene.topLevelItems())
        tops << item;
    out << QStringLiteral("top: ") + stacked(tops);
    // The children are listed twice: canvasChildren() gives the container's own order,
    // childItems() the order in which Qt stacks them, bottom first. A reorder that updates just
    // one of the two shows up as a difference between two states.
    for (const CanvasItem *item : scene.allItems()) {
        QStringList children;
        for (const CanvasItem *child : item->canvasChildren())
            children << child->id();
        // Each arg() call fills the lowest markers still open, so the calls must stay in the order
        // of the numbers: three strings for 1 to 3, four numbers for 4 to 7, and so on up to the
        // two lists in 12 and 13.
        out << QStringLiteral("%1 %2 in %3 at %4,%5 size %6x%7 %8 %9 page %10 tab %11 children %12 stacked %13")
                   .arg(item->id(), item->typeName(), item->container() ? item->container()->id() : QStringLiteral("-"))
                   .arg(item->pos().x())
                   .arg(item->pos().y())
                   .arg(item->size().width())
                   .arg(item->size().height())
                   // A widget on a hidden page is made movable or not when its page is shown.
                   .arg(item->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                        !item->isVisible() ? QString()
                        : (item->flags() & QGraphicsItem::ItemIsMovable) ? QStringLiteral("movable")
                                                                         : QStringLiteral("fixed"))
                   .arg(item->editorPage())
                   .arg(item->tabIndex())
                   .arg(children.join(QLatin1Char(',')), stacked(item->childItems()));
    }
    return out;
}

// The canvas a full load of the history's current entry builds: what undo and redo must give.
QStringList loadedState(const DesignerPage &page)
{
    // Taken by reference: nothing in this function may record or move in the page's history while
    // the entry is in use.
    const HistorySnapshot &entry = page.history().current();
    const Project project = Project::fromJson(entry.project);
    // A scene of its own, so that building the expected state leaves the page's canvas and history
    // untouched.
    DesignScene scene;
    // The folder is taken from the page. The canvas size, the parse mode, the tables and the grid
    // come from the entry's own project, so a step that changed one of these is compared with the
    // value it had then.
    scene.setBaseDirectory(page.scene()->baseDirectory());
    scene.setCanvasSize(QSize(project.canvasWidth, project.canvasHeight));
    scene.setDefaultParseMode(project.serialParseMode());
    scene.setBitProfiles(project.bitProfiles);
    scene.setEnumTables(project.enumTables);
    scene.setGridSize(project.gridSize);
    // The word stands alone in the list, while a state begins with a line starting "top:", so a
    // refused load can never equal a state and the comparison fails visibly.
    if (!scene.loadProject(project.widgets))
        return {QStringLiteral("refused")};
    // The page a tab container shows is kept beside the project in the entry, by widget id, and is
    // applied after the load. Items the entry does not name keep the page that loading gave them.
    for (CanvasItem *item : scene.allItems()) {
        if (entry.tabPages.contains(item->id()))
            item->setEditorPage(entry.tabPages.value(item->id()));
    }
    return sceneState(scene);
}

// Containers of every layout kind, tab pages, nesting two deep.
const QByteArray kNested = R"([
    {"id":"a","type":"Label","geometry":{"x":10,"y":10,"w":120,"h":30},"properties":{"text":"A"}},
    {"id":"btn","type":"PushButton","geometry":{"x":200,"y":10,"w":100,"h":32}},
    {"id":"group","type":"GroupBox","geometry":{"x":10,"y":80,"w":260,"h":220},
     "children":[{"id":"g1","type":"Label","properties":{"text":"G1"}},{"id":"g2","type":"LEDIndicator"}]},
    {"id":"row","type":"HBoxLayout","geometry":{"x":10,"y":320,"w":400,"h":60},
     "children":[{"id":"r1","type":"PushButton"},{"id":"r2","type":"Label","properties":{"text":"R2"}}]},
    {"id":"tabs","type":"TabWidget","geometry":{"x":430,"y":80,"w":420,"h":320},
     "properties":{"tabNames":"One\nTwo\nThree","_tabLayout_2":"垂直"},
     "children":[{"id":"t1","type":"Label","geometry":{"x":10,"y":50},"properties":{"text":"T1"}},
                 {"id":"t2","type":"NumericDisplay","tabIndex":1,"geometry":{"x":20,"y":60}},
                 {"id":"t3","type":"Label","tabIndex":2,"properties":{"text":"T3"}},
                 {"id":"inner","type":"CardContainer","geometry":{"x":120,"y":60,"w":220,"h":160},
                  "children":[{"id":"c1","type":"Label","geometry":{"x":10,"y":10},"properties":{"text":"C1"}},
                              {"id":"c2","type":"Label","geometry":{"x":30,"y":40},"properties":{"text":"C2"}}]}]},
    {"id":"b","type":"Label","geometry":{"x":10,"y":420,"w":120,"h":30},"properties":{"text":"B"}}
])";

// In a free card and on a free tab page: two children that overlap, and one apart (on the
// page not shown for the tab container).
const QByteArray kOverlapping = R"([
    {"id":"card","type":"CardContainer","geometry":{"x":20,"y":20,"w":400,"h":300},
     "children":[{"id":"under","type":"PushButton","geometry":{"x":20,"y":60,"w":160,"h":60}},
                 {"id":"over","type":"PushButton","geometry":{"x":60,"y":80,"w":160,"h":60}},
                 {"id":"apart","type":"Label","geometry":{"x":20,"y":200}}]},
    {"id":"tabs","type":"TabWidget","geometry":{"x":460,"y":20,"w":400,"h":300},"properties":{"tabNames":"One\nTwo"},
     "children":[{"id":"tunder","type":"PushButton","geometry":{"x":20,"y":60,"w":160,"h":60}},
                 {"id":"aside","type":"Label","tabIndex":1},
                 {"id":"tover","type":"PushButton","geometry":{"x":60,"y":80,"w":160,"h":60}}]}
])";

// The child of the container that is painted on top at a point inside it.
QString shownOnTop(const DesignScene &scene, const CanvasItem *container, const QPointF &at)
{
    // Descending order puts the topmost item first, so the first direct child of the container met
    // here is the one seen at that point. The container itself and deeper descendants are passed
    // over because their container is another one. With no child there the result is empty.
    for (const QGraphicsItem *item : scene.items(at, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (item->type() == CanvasItem::Type && item->isVisible()) {
            const auto *canvasItem = static_cast<const CanvasItem *>(item);
            if (canvasItem->container() == container)
                return canvasItem->id();
        }
    }
    return QString();
}

// Whether the window shows the part of the canvas as a paint of it now gives it: a change that
// leaves it stale shows on the screen, not in a fresh grab.
bool showsAsPaintedNow(const DesignerPage &page, const QRectF &sceneRect)
{
    // Compares two pictures of the same area: grab() paints the viewport anew into an image,
    // grabWindow() reads back what the window has on the screen. The window is painted from the
    // event loop, later than the change, so callers need to wait for this with QTRY_VERIFY.
    QWidget *viewport = page.view()->viewport();
    // Clipped to the viewport, as a part that is scrolled out of view is not on the screen to
    // compare with.
    const QRect shown = page.view()->mapFromScene(sceneRect).boundingRect() & viewport->rect();
    // Both pictures are brought to one pixel format without transparency, otherwise they could
    // differ with the same colours in them.
    const QImage painted = viewport->grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
    // grabWindow() counts from the corner of the window, not from that of the viewport.
    const QPoint inWindow = viewport->mapTo(page.window(), shown.topLeft());
    const QImage onScreen = page.window()
                                ->screen()
                                ->grabWindow(page.window()->winId(), inWindow.x(), inWindow.y(), shown.width(),
                                             shown.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    // An area out of view gives two empty images, which are equal; the first condition makes that
    // a failure instead of a match.
    return !shown.isEmpty() && painted == onScreen;
}

// The character is the dot that stands before the file name, as in "● p.orvp".
bool titleMarked(const DesignerPage &page)
{
    return page.documentTitle().startsWith(QChar(0x25CF));
}

// Sends a press without a release. sendEvent() delivers it before it returns, so the caller can
// check the result on the next line, and it does not take over the event, which may live on the
// stack.
void sendKey(QObject *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Each test builds its own page and so starts with a history of one entry, the loaded and saved
// state. Sizes checked in the tests count that entry: a size of 2 means one step.
class TestDesignHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test and its data.
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("Vantelo Studio history tests"));
    }

    void seededRunsFollowTheReferenceModel_data()
    {
        // A fixed seed gives the same steps in each run, so a failing step number can be reached
        // again. About 55 in 100 steps are changes, some 385 of 700, which leaves room to go past
        // the limit of 100 entries.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        QTest::newRow("seed 1") << 1u << 700;
        QTest::newRow("seed 7") << 7u << 700;
        QTest::newRow("seed 2024") << 2024u << 700;
    }
    // Gives the page and the model the same operation in each step and compares them after it, so
    // a difference is reported at the step that caused it and not at the end.
    void seededRunsFollowTheReferenceModel()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.orvp"));
        // One label with the text "A": this is the state the model starts with, and
        // textsOfSnapshots() reads the first widget.
        auto page = pageWith(projectWith(R"([{"id":"a","type":"Label","properties":{"text":"A"}}])"));
        QVERIFY(page);
        ReferenceHistory model;
        QRandomGenerator random(seed);
        // Three keys are few enough for neighbouring changes to share one often: two changes in a
        // row have the same non-empty key in 2 of 9 cases.
        const QStringList keys{QString(), QStringLiteral("k1"), QStringLiteral("k2")};
        // Numbers the texts, so each new one differs from all before it and a wrong entry cannot
        // look right by chance.
        int counter = 0;
        for (int step = 0; step < steps; ++step) {
            // Out of 100 rolls, 0 to 54 are a change, 55 to 74 an undo, 75 to 91 a redo and 92 to
            // 99 a save. A roll of 60, for instance, is an undo.
            const int roll = random.bounded(100);
            QString what;
            if (roll < 55) {
                const QString key = keys.at(random.bounded(keys.size()));
                // Now and then a change back to what the current entry holds.
                const QString text = random.bounded(8) == 0 ? model.texts.at(model.index)
                                                            : QStringLiteral("t%1").arg(++counter);
                setText(*page, QStringLiteral("a"), text, key);
                model.record(text, key);
                what = QStringLiteral("record %1 under '%2'").arg(text, key);
            } else if (roll < 75) {
                page->undoAction()->trigger();
                // At the first entry the action is disabled and its trigger does nothing, so the
                // model must not move either.
                if (model.index > 0)
                    model.moveTo(model.index - 1);
                what = QStringLiteral("undo");
            } else if (roll < 92) {
                page->redoAction()->trigger();
                // A redo with nothing to redo leaves the model's key as it is: a change under k1,
                // such a redo and another change under k1 still merge. Calling moveTo() here
                // without the condition would end the run.
                if (model.index + 1 < model.texts.size())
                    model.moveTo(model.index + 1);
                what = QStringLiteral("redo");
            } else {
                QVERIFY(page->saveTo(file));
                model.markSaved();
                what = QStringLiteral("save");
            }
            // Put into every message below, since the line of a failed check does not tell which
            // of the steps it was.
            const QString where = QStringLiteral("step %1 (%2)").arg(step).arg(what);
            QVERIFY2(page->history().size() <= 100, qPrintable(where));
            QVERIFY2(page->history().size() == model.texts.size(), qPrintable(where));
            QVERIFY2(page->history().index() == model.index, qPrintable(where));
            // Both sides use -1 for a saved entry that is gone, by the limit or by a change after
            // an undo.
            QVERIFY2(page->history().savedIndex() == model.saved, qPrintable(where));
            // Modified is a matter of position, not of content: the page is unmodified at the
            // saved entry alone. With the saved index at -1 no entry qualifies.
            QVERIFY2(page->isModified() == (model.index != model.saved), qPrintable(where));
            QVERIFY2(titleMarked(*page) == page->isModified(), qPrintable(where));
            // The label on the canvas is checked apart from the entries below, so a history that
            // moves without the canvas following it is noticed.
            QVERIFY2(textOf(*page, "a") == model.texts.at(model.index), qPrintable(where));
            QVERIFY2(textsOfSnapshots(*page) == model.texts, qPrintable(where));
            QVERIFY2(page->undoAction()->isEnabled() == (model.index > 0), qPrintable(where));
            QVERIFY2(page->redoAction()->isEnabled() == (model.index + 1 < model.texts.size()), qPrintable(where));
        }
    }

    // Undo and redo rebuild only the items that differ; whatever they keep, the canvas must be
    // the one a full load of the entry gives, after any sequence of the canvas's own edits.
    void undoAndRedoGiveWhatALoadGives_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 3") << 3u;
        QTest::newRow("seed 41") << 41u;
        QTest::newRow("seed 977") << 977u;
        QTest::newRow("seed 31337") << 31337u;
    }
    // Changes the canvas at random for 160 steps and compares it with loadedState() after each
    // undo or redo that had something to do. The steps that edit an item directly send modified
    // afterwards; add, delete, paste and rename are calls to the scene or the page, without a
    // signal from here.
    void undoAndRedoGiveWhatALoadGives()
    {
        QFETCH(quint32, seed);
        auto page = pageWith(projectWith(kNested));
        QVERIFY(page);
        DesignScene *scene = page->scene();
        QRandomGenerator random(seed);
        const QStringList types{"Label", "PushButton", "GroupBox", "VBoxLayout", "CardContainer", "TabWidget"};
        // Items are picked afresh in each step. An undo or a redo may build items anew, so a
        // pointer kept from an earlier step could belong to an item that is gone. The result is
        // null on an empty canvas.
        const auto anyItem = [&]() -> CanvasItem * {
            const QList<CanvasItem *> items = scene->allItems();
            return items.isEmpty() ? nullptr : items.at(int(random.bounded(int(items.size()))));
        };
        // Picks among the items that are inside a container, and gives null when there is none;
        // the steps that use it then do nothing.
        const auto anyChild = [&]() -> CanvasItem * {
            QList<CanvasItem *> children;
            for (CanvasItem *item : scene->allItems()) {
                if (item->container())
                    children << item;
            }
            return children.isEmpty() ? nullptr : children.at(int(random.bounded(int(children.size()))));
        };
        int undos = 0;
        // Set when an undo or a redo really moved in the history, and taken back after the
        // comparison, so steps that edit are not compared.
        bool restored = false;
        for (int step = 0; step < 160; ++step) {
            QString what;
            // Of 22 rolls, 13 to 17 are undos and 18 to 21 redos. The branches that need an item
            // also test for it, so on an empty canvas rolls 0 to 4 fall through to adding a widget
            // and 12 falls through to an undo.
            const int roll = int(random.bounded(22));
            CanvasItem *item = anyItem();
            if (roll < 3 && item) {
                what = QStringLiteral("text of ") + item->id();
                item->setProperty(QStringLiteral("text"), QStringLiteral("x%1").arg(step));
                Q_EMIT scene->modified(random.bounded(2) ? QString() : QStringLiteral("text"));
            } else if (roll < 5 && item) {
                what = QStringLiteral("move ") + item->id();
                // The upper bound is not included, so each direction moves by -30 to 30 in steps
                // of 10. Both may be 0, which makes a change that changes nothing.
                item->setPos(item->pos() + QPointF(10 * int(random.bounded(-3, 4)), 10 * int(random.bounded(-3, 4))));
                // The container places its children again before the change is announced, so the
                // entry gets the places its layout gives and not the one set by hand.
                if (item->container())
                    item->container()->layoutChildren();
                Q_EMIT scene->modified(QString());
            } else if (roll < 7) {
                what = QStringLiteral("add");
                scene->addWidget(types.at(int(random.bounded(int(types.size())))),
                                 QPointF(random.bounded(860), random.bounded(460)));
            } else if (roll < 8 && item) {
                what = QStringLiteral("delete ") + item->id();
                scene->selectItems({item});
                scene->deleteSelection();
            } else if (roll < 9 && item) {
                what = QStringLiteral("copy and paste ") + item->id();
                scene->selectItems({item});
                page->copySelection();
                // Picked after the copy, independently of the copied item. Half of the time the
                // paste finds that item selected, otherwise nothing, so it runs both with and
                // without a selection.
                CanvasItem *target = anyItem();
                scene->selectItems(target && random.bounded(2) ? QList<CanvasItem *>{target} : QList<CanvasItem *>());
                page->pasteWidgets();
            } else if (roll < 10) {
                if (CanvasItem *child = anyChild()) {
                    what = QStringLiteral("reorder ") + child->id();
                    // The signal is sent just when the child did change places; a direction it
                    // cannot move in leaves this step without a change.
                    if (child->container()->moveChild(child, random.bounded(2) ? 1 : -1))
                        Q_EMIT scene->modified(QString());
                }
            } else if (roll < 11) {
                if (CanvasItem *child = anyChild()) {
                    what = QStringLiteral("take out ") + child->id();
                    child->container()->takeChild(child);
                    Q_EMIT scene->modified(QString());
                }
            } else if (roll < 12) {
                // An earlier step may have deleted or renamed this container, and then the step
                // does nothing.
                if (CanvasItem *tabs = scene->itemById(QStringLiteral("tabs"))) {
                    what = QStringLiteral("tab pages");
                    const int pages = int(tabs->tabPageNames().size());
                    // Half of these steps switch the shown page, a quarter add a page, and a
                    // quarter send the first child to a random page. Page numbers run from 0 to
                    // one less than the count read above.
                    if (random.bounded(2))
                        tabs->setEditorPage(int(random.bounded(pages)));
                    else if (random.bounded(2))
                        tabs->addTabPage(QString());
                    else if (CanvasItem *child = tabs->canvasChildren().value(0))
                        tabs->setChildPage(child, int(random.bounded(pages)));
                    Q_EMIT scene->modified(QString());
                }
            } else if (roll < 13 && item) {
                what = QStringLiteral("rename ") + item->id();
                QString error;
                // The outcome is not checked, as a rename that is refused is as good a step as one
                // that works: the canvas must match a load either way.
                scene->renameWidgetId(item, QStringLiteral("n%1").arg(step), &error);
            } else if (roll < 18) {
                what = QStringLiteral("undo");
                // Read before the trigger. Afterwards the action tells about the entry arrived at,
                // not whether there was a step to undo.
                restored = page->undoAction()->isEnabled();
                page->undoAction()->trigger();
                undos += restored ? 1 : 0;
            } else {
                what = QStringLiteral("redo");
                restored = page->redoAction()->isEnabled();
                page->redoAction()->trigger();
            }
            const QString where = QStringLiteral("step %1 (%2)").arg(step).arg(what);
            if (restored) {
                restored = false;
                // Two comparisons with the same entry: first what the canvas shows against a fresh
                // load, then what the page would save against the JSON in the history. Either
                // could be right while the other is wrong.
                QCOMPARE(sceneState(*scene), loadedState(*page));
                QVERIFY2(page->currentProject().toJson() == page->history().current().project, qPrintable(where));
            }
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(where));
        }
        // Makes sure that the run tested something. Undo comes up in about 36 of 160 steps, 5
        // rolls in 22, and more than 20 of them must have had an entry to go back to.
        QVERIFY(undos > 20);
    }

    // Tells by their addresses whether items were kept or rebuilt. Rebuilding more than needed
    // would still give the right picture, so comparing states alone would not notice it.
    void undoKeepsTheItemsItDoesNotChange()
    {
        auto page = pageWith(projectWith(kNested));
        QVERIFY(page);
        DesignScene *scene = page->scene();
        // Taken before the first change. The ids in this project are all different, so the map
        // holds each item, those inside containers too.
        QHash<QString, CanvasItem *> before;
        for (CanvasItem *item : scene->allItems())
            before.insert(item->id(), item);
        setText(*page, QStringLiteral("g1"), QStringLiteral("G1 changed"));
        CanvasItem *moved = scene->itemById(QStringLiteral("c2"));
        QVERIFY(moved);
        const QPointF at = moved->pos();
        moved->setPos(at + QPointF(8, 8));
        Q_EMIT scene->modified(QString());
        // Two steps were recorded, so two undos are needed: the first puts c2 back, the second the
        // text of g1.
        page->undoAction()->trigger();
        page->undoAction()->trigger();
        QCOMPARE(textOf(*page, "g1"), QStringLiteral("G1"));
        QCOMPARE(scene->itemById(QStringLiteral("c2"))->pos(), at);
        // The label whose text changed takes it back in place; the moved one is built anew;
        // every other item, their containers included, is the one the page had.
        for (CanvasItem *item : scene->allItems()) {
            const bool rebuilt = item->id() == QLatin1String("c2");
            // True when exactly one of two things holds: the item is the one from before, or it is
            // the one expected to be rebuilt. A c2 that was kept fails here just as another item
            // that was replaced.
            QVERIFY2((before.value(item->id()) == item) != rebuilt, qPrintable(item->id()));
        }
        QCOMPARE(sceneState(*scene), loadedState(*page));
    }

    // A child moved up or down in its free container, by the Outline's buttons or the canvas
    // menu, is stacked as the project says: of two overlapping children the later one is painted
    // on top, after the move, its undo and its redo alike, as a save and a reload show it.
    void aMovedChildStacksAsTheProjectSays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("order");
        // Both moves end in the same order: under, over, apart becomes over, under, apart whether
        // "over" goes up or "under" goes down.
        const QStringList card{"over", "under", "apart"};
        // The order before is tunder, aside, tover, and "aside" is on the other tab page. A move
        // goes past it to the neighbour on the same page, so one step up for "tover" gives tover,
        // aside, tunder, with "aside" still in the middle.
        const QStringList tabs{"tover", "aside", "tunder"};
        QTest::newRow("card, Outline, up") << "outline" << "over" << -1 << card;
        QTest::newRow("card, Outline, down") << "outline" << "under" << 1 << card;
        QTest::newRow("card, menu, up") << "menu" << "over" << -1 << card;
        QTest::newRow("card, menu, down") << "menu" << "under" << 1 << card;
        QTest::newRow("tab page, Outline, up") << "outline" << "tover" << -1 << tabs;
        QTest::newRow("tab page, menu, down") << "menu" << "tunder" << 1 << tabs;
    }
    void aMovedChildStacksAsTheProjectSays()
    {
        QFETCH(QString, how);
        QFETCH(QString, moved);
        QFETCH(int, direction);
        QFETCH(QStringList, order);
        auto page = pageWith(projectWith(kOverlapping));
        QVERIFY(page);
        // A window that is really on the screen is needed, because showsAsPaintedNow() reads the
        // picture back from there.
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->findChild<SableQt::Pivot *>(QStringLiteral("leftPanelTabs"))->setCurrentItem(QStringLiteral("outline"));
        DesignScene *scene = page->scene();
        CanvasItem *container = scene->itemById(moved)->container();
        QVERIFY(container);
        const QString containerId = container->id();
        // The order as loaded, which is also the one expected again after the undo.
        const QStringList before = designertest::ids(container->canvasChildren());
        // The two that overlap, and where they do on the canvas.
        QStringList pair = before;
        // Leaves the ids of the two overlapping buttons in their loaded order.
        pair.removeIf([](const QString &id) { return id == QLatin1String("apart") || id == QLatin1String("aside"); });
        // In the card the buttons span 20 to 180 by 60 to 120 and 60 to 220 by 80 to 140, so they
        // share about 120 by 40, well above the 20 asked for below. The tab page holds the same
        // pair of rectangles.
        const QRectF overlapRect =
            scene->itemById(pair.at(0))->sceneBoundingRect() & scene->itemById(pair.at(1))->sceneBoundingRect();
        QVERIFY(overlapRect.width() > 20 && overlapRect.height() > 20);
        const QPointF overlap = overlapRect.center();

        // Holds the wanted order against four things: the project as it would be saved, the
        // stacking of the graphics items, the button seen at the shared spot, and the whole canvas
        // against a reload. It returns an empty string if all agree, otherwise text that names
        // those that do not.
        const auto faults = [&](const QStringList &wanted) {
            QStringList out;
            QStringList saved;
            for (const QJsonValue &widget : page->currentProject().widgets) {
                if (widget[QLatin1String("id")].toString() == containerId) {
                    for (const QJsonValue &child : widget[QLatin1String("children")].toArray())
                        saved << child[QLatin1String("id")].toString();
                }
            }
            if (saved != wanted)
                out << QStringLiteral("saved %1").arg(saved.join(QLatin1Char(',')));
            QStringList stacked;
            for (const QGraphicsItem *child : container->childItems()) {
                if (child->type() == CanvasItem::Type)
                    stacked << static_cast<const CanvasItem *>(child)->id();
            }
            if (stacked != wanted)
                out << QStringLiteral("stacked %1").arg(stacked.join(QLatin1Char(',')));
            // The later of the two in the project must be on top. For over, under, apart that is
            // "under", at place 1 against 0.
            const QString top = wanted.indexOf(pair.at(0)) > wanted.indexOf(pair.at(1)) ? pair.at(0) : pair.at(1);
            if (shownOnTop(*scene, container, overlap) != top)
                out << QStringLiteral("%1 shown on top").arg(shownOnTop(*scene, container, overlap));
            if (sceneState(*scene) != loadedState(*page))
                out << QStringLiteral("not as a reload shows it");
            return out.join(QLatin1String("; "));
        };
        // Run once before anything moves, so a fault found later comes from the move and not from
        // the loaded project.
        QCOMPARE(faults(before), QString());
        QTRY_VERIFY(showsAsPaintedNow(*page, overlapRect));

        scene->selectIds({moved});
        // Selecting paints over the same area. Waiting until the screen has it keeps that paint
        // apart from the one the move has to cause.
        QTRY_VERIFY(showsAsPaintedNow(*page, overlapRect));
        if (how == QLatin1String("outline")) {
            auto *button = page->outline()->findChild<QAbstractButton *>(
                QLatin1String(direction < 0 ? "outlineMoveUp" : "outlineMoveDown"));
            QVERIFY(button && button->isEnabled());
            button->click();
        } else {
            // The menu is looked up afterwards as the visible one, since the page may own others
            // that are closed. The action is then found by its text, so a new wording in the menu
            // has to be repeated below.
            page->showContextMenu(scene->itemById(moved), page->view()->viewport()->mapToGlobal(QPoint(10, 10)));
            SableQt::RoundMenu *menu = nullptr;
            for (SableQt::RoundMenu *shown : page->findChildren<SableQt::RoundMenu *>()) {
                if (shown->isVisible())
                    menu = shown;
            }
            QVERIFY(menu);
            const QString text = direction < 0 ? QStringLiteral("在容器内上移") : QStringLiteral("在容器内下移");
            QAction *action = nullptr;
            for (QAction *entry : menu->menuActions()) {
                if (entry->text() == text)
                    action = entry;
            }
            QVERIFY(action);
            action->trigger();
            menu->close();
        }
        // An index of 1 shows that the move was recorded as exactly one step, by either way of
        // making it.
        QCOMPARE(page->history().index(), 1);
        QCOMPARE(faults(order), QString());
        QTRY_VERIFY(showsAsPaintedNow(*page, overlapRect));
        // Nothing selected: no frame of a selection is painted again over the two.
        scene->clearSelection();
        QTRY_VERIFY(showsAsPaintedNow(*page, overlapRect));
        page->undoAction()->trigger();
        QCOMPARE(page->history().index(), 0);
        QCOMPARE(faults(before), QString());
        QTRY_VERIFY(showsAsPaintedNow(*page, overlapRect));
        page->redoAction()->trigger();
        QCOMPARE(page->history().index(), 1);
        QCOMPARE(faults(order), QString());
        QTRY_VERIFY(showsAsPaintedNow(*page, overlapRect));
    }

    // A project from elsewhere may hold two widgets of one id: each widget of a step is made
    // from its own entry, never from the other's, and the items the step left alone stay.
    void undoAndRedoKeepWidgetsThatShareAnId_data()
    {
        // The third column names items that must be the same objects after the undo. They are
        // looked up by id, so just ids that occur once in the project can stand there, such as t1,
        // t2 or g.
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("kept");
        const QByteArray tabsAndLabel = R"([
            {"id":"d","type":"TabWidget","geometry":{"x":0,"y":0,"w":420,"h":320},
             "properties":{"tabNames":"One\nTwo\nThree","currentTab":2,"_tabLayout_2":"垂直"},
             "children":[{"id":"t1","type":"Label","properties":{"text":"T1"}},
                         {"id":"t2","type":"Label","tabIndex":1,"properties":{"text":"T2"}}]},
            {"id":"d","type":"Label","geometry":{"x":500,"y":10},"properties":{"text":"D"}}])";
        QTest::newRow("the shown tab page removed") << tabsAndLabel << QStringLiteral("remove page")
                                                    << QStringList{"t1", "t2"};
        // Nothing is listed as kept here; this row is about the project and the canvas being right
        // after each step.
        QTest::newRow("the second of one id moved") << tabsAndLabel << QStringLiteral("move second") << QStringList();
        QTest::newRow("the first of one id changed") << tabsAndLabel << QStringLiteral("text of first")
                                                     << QStringList{"t1", "t2"};
        QTest::newRow("children of one id, the second changed") << QByteArray(R"([
            {"id":"g","type":"GroupBox","geometry":{"x":10,"y":80,"w":260,"h":220},
             "children":[{"id":"x","type":"Label","properties":{"text":"X1"}},
                         {"id":"x","type":"PushButton","properties":{"text":"X2"}}]}])")
                                                                << QStringLiteral("text of second") << QStringList{"g"};
    }
    void undoAndRedoKeepWidgetsThatShareAnId()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, step);
        QFETCH(QStringList, kept);
        auto page = pageWith(projectWith(widgets));
        QVERIFY(page);
        DesignScene *scene = page->scene();
        const QJsonObject before = page->currentProject().toJson();
        // Gives the first or the second item with a shared id, in the order of allItems(), and
        // null past the end. itemById() cannot tell the two apart, as it has the id alone to go
        // by.
        const auto sameId = [scene](int which) -> CanvasItem * {
            QList<CanvasItem *> found;
            for (CanvasItem *item : scene->allItems()) {
                if (item->id() == QLatin1String("d") || item->id() == QLatin1String("x"))
                    found << item;
            }
            return found.value(which);
        };
        if (step == QLatin1String("remove page")) {
            CanvasItem *tabs = sameId(0);
            // The loaded property currentTab of 2 decides the page shown, so the page removed next
            // is the third one. The labels are on the first two pages and stay.
            QCOMPARE(tabs->editorPage(), 2);
            QVERIFY(tabs->removeTabPage(tabs->editorPage()));
        } else if (step == QLatin1String("move second")) {
            sameId(1)->setPos(sameId(1)->pos() + QPointF(30, 30));
        } else {
            sameId(step.endsWith(QLatin1String("first")) ? 0 : 1)->setProperty(QStringLiteral("text"), QStringLiteral("new"));
        }
        Q_EMIT scene->modified(QString());
        const QJsonObject after = page->currentProject().toJson();
        // Without a difference in the project nothing would be recorded, and the undo below would
        // have no step to take back.
        QVERIFY(after != before);
        // Taken after the change and before the undo, as it is the undo whose kept items are
        // checked. Of two items with one id the map holds the later one.
        QHash<QString, CanvasItem *> items;
        for (CanvasItem *item : scene->allItems())
            items.insert(item->id(), item);

        page->undoAction()->trigger();
        QCOMPARE(page->currentProject().toJson(), before);
        QCOMPARE(sceneState(*scene), loadedState(*page));
        // Built anew only where the step differs: the others are the items the page had.
        for (const QString &id : std::as_const(kept))
            QVERIFY2(scene->itemById(id) == items.value(id), qPrintable(id));
        // The redo has to find the right one of the two widgets again, this time to put the change
        // back.
        page->redoAction()->trigger();
        QCOMPARE(page->currentProject().toJson(), after);
        QCOMPARE(sceneState(*scene), loadedState(*page));
    }

    // A paste that takes long is made in slices, the window painting in between; it is still
    // one step, undone at once.
    void aLongPastePaintsMeanwhileAndIsOneStep()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // Each step stretched to 2 ms: 300 charts need several slices on any machine.
        LongTask::setMinimumStepMsForTests(2);
        // The setting is shared by the whole program, so it must be put back even when a failed
        // check leaves the test early; otherwise the tests after this one would be slowed down
        // too.
        const auto unstretch = qScopeGuard([] { LongTask::setMinimumStepMsForTests(0); });
        // The charts have no ids and lie in rows of 100, 5 apart: number 250 is at x 250 and y
        // 210. At 2 ms or more each they take at least 600 ms, about twelve slices of 50 ms.
        QJsonArray widgets;
        for (int i = 0; i < 300; ++i)
            widgets.append(QJsonObject{{"type", "RealtimeChart"},
                                       {"geometry", QJsonObject{{"x", 5 * (i % 100)}, {"y", 200 + 5 * (i / 100)}}}});
        QGuiApplication::clipboard()->setText(QString::fromUtf8(QJsonDocument(widgets).toJson(QJsonDocument::Compact)));
        // The window paints while the paste works, and the pasted items are never painted
        // unselected: selecting them one by one after they appear would paint them twice.
        struct PaintCounter : QObject
        {
            DesignScene *scene = nullptr;
            int paints = 0;
            int unselected = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Returning false in both cases lets the event go on to the viewport, so the
                // filter counts paints without preventing them.
                if (event->type() != QEvent::Paint)
                    return false;
                ++paints;
                // Looks at the scene at the moment of each paint. A chart that is there but not
                // selected yet adds to the count, which has to stay 0 for the whole paste.
                for (const CanvasItem *item : scene->topLevelItems())
                    unselected += item->typeName() == QLatin1String("RealtimeChart") && !item->isSelected() ? 1 : 0;
                return false;
            }
        } counter;
        counter.scene = page->scene();
        // A graphics view is painted through its viewport, so the paint events arrive there and
        // not at the view.
        page->view()->viewport()->installEventFilter(&counter);
        const int entries = page->history().size();
        QElapsedTimer timer;
        timer.start();
        page->pasteWidgets();
        const qint64 took = timer.elapsed();
        page->view()->viewport()->removeEventFilter(&counter);
        // The three labels of the loaded project and the 300 charts.
        QCOMPARE(page->scene()->topLevelItems().size(), 303);
        QCOMPARE(page->scene()->selectedCanvasItems().size(), 300);
        // One entry more for all 300 widgets, although the work was split into slices.
        QCOMPARE(page->history().size(), entries + 1);
        // Slices are 50 ms of work: a paste that took longer than a few of them painted (the
        // stretched steps make it so; this only guards that they still do).
        QVERIFY2(took > 250, qPrintable(QStringLiteral("the paste took only %1 ms").arg(took)));
        QVERIFY2(counter.paints > 0, qPrintable(QStringLiteral("%1 ms without a paint").arg(took)));
        QCOMPARE(counter.unselected, 0);
        page->undoAction()->trigger();
        QCOMPARE(page->scene()->topLevelItems().size(), 3);
        page->redoAction()->trigger();
        QCOMPARE(page->scene()->topLevelItems().size(), 303);
    }

    // The loaded state and 101 changes make 102 states. The hundredth change pushes out the loaded
    // one, the next pushes out v1, so v2 to v101 remain and the last has index 99.
    void aHundredAndOneChangesDropTheSavedEntry()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        for (int i = 1; i <= 101; ++i)
            setText(*page, QStringLiteral("a"), QStringLiteral("v%1").arg(i));
        QCOMPARE(page->history().size(), 100);
        QCOMPARE(page->history().index(), 99);
        QCOMPARE(page->history().savedIndex(), -1);
        // The action disables itself at the oldest entry, which ends the loop.
        while (page->undoAction()->isEnabled())
            page->undoAction()->trigger();
        // The loaded state and the first change are gone; nothing left is the saved state.
        QCOMPARE(textOf(*page, "a"), QStringLiteral("v2"));
        QVERIFY(page->isModified());
        QVERIFY(titleMarked(*page));
    }

    // Neither a repeated signal nor an equal value may add an entry or tell listeners that
    // something changed.
    void aChangeThatChangesNothingRecordsNothing()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        // Set up after the first change, so the log holds just what the calls below cause.
        SignalLog log(page.get());
        // Moved and moved back, or set to what it holds: the scene still says modified.
        CanvasItem *b = page->scene()->itemById(QStringLiteral("b"));
        b->setPos(b->pos() + QPointF(30, 0));
        b->setPos(b->pos() - QPointF(30, 0));
        Q_EMIT page->scene()->modified(QString());
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"), QStringLiteral("same"));
        // The two entries below are the loaded state and A1. A signal sent without a change would
        // already show in the log.
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(page->history().size(), 2);
    }

    // The mark in the title follows the position in the history: undoing to the saved entry takes
    // it off, and going on from there brings it back.
    void undoToTheSavedEntryClearsTheMark()
    {
        QTemporaryDir dir;
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        setText(*page, QStringLiteral("a"), QStringLiteral("A2"));
        QCOMPARE(page->documentTitle(), QStringLiteral("● p.orvp"));
        SignalLog log(page.get());
        page->undoAction()->trigger();
        // The order is part of what is checked: the new title comes first, and each line appears
        // once for a single undo.
        QCOMPARE(log.lines, (QStringList{"title p.orvp", "revised", "changed stop"}));
        QCOMPARE(log.finishes, 1);
        QVERIFY(!page->isModified());
        // Emptied so that the lines compared below come from the redo alone.
        log.take();
        page->redoAction()->trigger();
        QCOMPARE(log.lines, (QStringList{"title ● p.orvp", "revised", "changed stop"}));
    }

    // With A, A1, A2 saved at index 2, the undo goes to 1 and the change of b cuts off A2. The
    // list again has three entries, but the one now at index 2 is not the saved one, so the saved
    // index must become -1.
    void undoAfterSaveThenAChangeDropsTheSavedEntry()
    {
        QTemporaryDir dir;
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        setText(*page, QStringLiteral("a"), QStringLiteral("A2"));
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        page->undoAction()->trigger();
        setText(*page, QStringLiteral("b"), QStringLiteral("B1"));
        QCOMPARE(page->history().savedIndex(), -1);
        QCOMPARE(page->history().size(), 3);
        page->undoAction()->trigger();
        page->undoAction()->trigger();
        // Two undos lead to the loaded state, which was saved once but not last: it differs from
        // the file, so the page is modified. Saving there makes index 0 the saved entry.
        QVERIFY(page->isModified());
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        QVERIFY(!page->isModified());
    }

    // Key presses that move the selection collect in one entry, so one undo takes back a whole run
    // of them. A save or a load in between closes that run.
    void nudgesMergeButNotAcrossASave()
    {
        QTemporaryDir dir;
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->scene()->itemById(QStringLiteral("a"))->setSelected(true);
        sendKey(page->scene(), Qt::Key_Right);
        sendKey(page->scene(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(page->history().size(), 2);
        // The label starts at 10, 10. The plain key moves it by 1 and the one with Shift by 10,
        // which gives 21, both within one entry.
        QCOMPARE(page->scene()->itemById(QStringLiteral("a"))->pos(), QPointF(21, 10));
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        sendKey(page->scene(), Qt::Key_Down);
        // Had this press been merged, the saved entry itself would have changed and the page would
        // pass for unmodified.
        QCOMPARE(page->history().size(), 3);
        // The first change after a load never merges into the loaded state either.
        QVERIFY(page->loadProject(projectWith(kLabels)));
        page->scene()->itemById(QStringLiteral("a"))->setSelected(true);
        sendKey(page->scene(), Qt::Key_Left);
        sendKey(page->scene(), Qt::Key_Left);
        // Two presses, one new entry. The loaded state is still there beneath it, as the undo to
        // 10, 10 shows.
        QCOMPARE(page->history().size(), 2);
        page->undoAction()->trigger();
        QCOMPARE(page->scene()->itemById(QStringLiteral("a"))->pos(), QPointF(10, 10));
        QVERIFY(!page->isModified());
    }

    // Which tab page is shown belongs to the view of the project, not to its content. A switch
    // alone makes no step, yet each entry remembers the page that was last shown while it was
    // current.
    void tabPageSwitchesRecordNothingButUndoShowsThem()
    {
        auto page = pageWith(projectWith(R"([
            {"id":"tabs","type":"TabWidget","geometry":{"x":0,"y":0,"w":400,"h":300},
             "properties":{"tabNames":"One\nTwo\nThree"},
             "children":[{"id":"l1","type":"Label"},{"id":"l2","type":"Label","tabIndex":1}]},
            {"id":"a","type":"Label","geometry":{"x":500,"y":10},"properties":{"text":"A"}}])"));
        QVERIFY(page);
        CanvasItem *tabs = page->scene()->itemById(QStringLiteral("tabs"));
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        SignalLog log(page.get());
        tabs->setEditorPage(1);
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(page->history().size(), 2);
        setText(*page, QStringLiteral("a"), QStringLiteral("A2"));
        page->scene()->itemById(QStringLiteral("tabs"))->setEditorPage(2);

        // The loaded entry was left on page 0. Page 1 was chosen at A1 and page 2 at A2, so going
        // back shows 1 and then 0, and two redos lead to 2. The container is looked up again each
        // time because a step may have rebuilt it.
        page->undoAction()->trigger();
        QCOMPARE(page->scene()->itemById(QStringLiteral("tabs"))->editorPage(), 1);
        page->undoAction()->trigger();
        QCOMPARE(page->scene()->itemById(QStringLiteral("tabs"))->editorPage(), 0);
        page->redoAction()->trigger();
        page->redoAction()->trigger();
        QCOMPARE(page->scene()->itemById(QStringLiteral("tabs"))->editorPage(), 2);
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A2"));
    }

    // The selection is carried over by id from the canvas before the step to the one after it, and
    // ids that no longer exist drop out. The entries themselves hold no selection.
    void undoKeepsTheSelectionById()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        CanvasItem *added = page->scene()->addWidget(QStringLiteral("PushButton"), QPointF(400, 400));
        QVERIFY(added);
        const QString addedId = added->id();
        page->scene()->selectIds({QStringLiteral("a"), addedId});
        page->undoAction()->trigger();
        QVERIFY(!page->scene()->itemById(addedId));
        QList<CanvasItem *> selected = page->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst()->id(), QStringLiteral("a"));
        // The property panel must point at an item of the restored canvas; the one removed by the
        // undo must not be left in it.
        QCOMPARE(page->propertyEditor()->item.data(), selected.constFirst());
        // The button comes back without being selected, since it was not selected just before the
        // redo.
        page->redoAction()->trigger();
        selected = page->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst()->id(), QStringLiteral("a"));
    }

    // The form of the selected item stays through an undo or redo that changed only its values
    // and shows the restored ones, and edits from it still reach the item; a step that changed
    // more builds it again, with the values of the step.
    void undoShowsTheRestoredValuesInTheSameForm()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        PropertyEditor *panel = page->propertyEditor();
        page->scene()->selectIds({QStringLiteral("a")});
        QCOMPARE(panel->item.data(), page->scene()->itemById(QStringLiteral("a")));
        // Looked up on each call, as a rebuilt form has new editors and a kept pointer would lead
        // to a deleted one.
        const auto textField = [panel] { return qobject_cast<QLineEdit *>(panel->rows.value(QStringLiteral("text")).editor); };
        QVERIFY(textField());
        panel->applyProperty(QStringLiteral("text"), QStringLiteral("A1"), QString());
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
        // A QPointer turns null when its widget is deleted. Comparing it with the panel's form
        // later therefore shows that the form was never replaced, even by one at the same address.
        const QPointer<QWidget> form = panel->form;

        page->undoAction()->trigger();
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A"));
        QCOMPARE(panel->form, form.data());
        QCOMPARE(panel->item.data(), page->scene()->itemById(QStringLiteral("a")));
        QCOMPARE(textField()->text(), QStringLiteral("A"));
        page->redoAction()->trigger();
        QCOMPARE(panel->form, form.data());
        QCOMPARE(textField()->text(), QStringLiteral("A1"));
        // Undo and redo filled the field with the restored text. If that had been taken for an
        // edit by the user, a third entry would be here.
        QCOMPARE(page->history().size(), 2);

        // The kept form still edits the item, as a new step.
        textField()->setText(QStringLiteral("A2"));
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A2"));
        QCOMPARE(page->history().size(), 3);
        page->undoAction()->trigger();
        QCOMPARE(textField()->text(), QStringLiteral("A1"));

        // Another widget changed in the same step: the form is built again, with the values.
        Project both = page->currentProject();
        // Adds a "+" to the text of each widget and puts them all on the canvas in one step, so
        // the step to undo differs in more than the selected item.
        QJsonArray widgets = both.widgets;
        for (int i = 0; i < widgets.size(); ++i) {
            QJsonObject widget = widgets.at(i).toObject();
            QJsonObject properties = widget.value("properties").toObject();
            properties.insert("text", QString(properties.value("text").toString() + "+"));
            widget.insert("properties", properties);
            widgets.replace(i, widget);
        }
        both.widgets = widgets;
        page->scene()->restoreWidgets(both.widgets);
        Q_EMIT page->scene()->modified(QString());
        // Selected anew, so that the panel shows the item that is on the canvas after the restore.
        page->scene()->selectIds({QStringLiteral("a")});
        QCOMPARE(textOf(*page, "b"), QStringLiteral("B+"));
        const QPointer<QWidget> before = panel->form;
        page->undoAction()->trigger();
        QCOMPARE(textOf(*page, "b"), QStringLiteral("B"));
        // The new form has to differ from the old one, whether that is already deleted, which
        // makes the pointer null, or still waits to be.
        QVERIFY(panel->form != before.data());
        QCOMPARE(panel->item.data(), page->scene()->itemById(QStringLiteral("a")));
        QCOMPARE(textField()->text(), QStringLiteral("A1"));
    }

    // A step that changes a value other rows are built from builds the form again: the value of
    // a spin box shows the places it has after the undo and after the redo.
    void undoOfTheDecimalsShowsTheValueWithThePlacesOfTheStep()
    {
        auto page = pageWith(projectWith(R"([{"id":"s","type":"SpinBox","geometry":{"x":10,"y":10},
                                              "properties":{"numberMode":"小数","decimals":2,"value":1.25}}])"));
        QVERIFY(page);
        PropertyEditor *panel = page->propertyEditor();
        page->scene()->selectIds({QStringLiteral("s")});
        // Reads the places from the editor of the value row, not from the item, as the row is what
        // could be out of date. A row without such an editor gives -1, which matches none of the
        // expected numbers.
        const auto places = [panel] {
            const auto *box = qobject_cast<QDoubleSpinBox *>(panel->rows.value(QStringLiteral("value")).editor);
            return box ? box->decimals() : -1;
        };
        QCOMPARE(places(), 2);
        panel->applyProperty(QStringLiteral("decimals"), 4, QString());
        // After an edit in the panel the row may be rebuilt a little later, from the event loop,
        // so this waits. After the undo and the redo the right places must be there at once.
        QTRY_COMPARE(places(), 4);
        page->undoAction()->trigger();
        QCOMPARE(places(), 2);
        page->redoAction()->trigger();
        QCOMPARE(places(), 4);
    }

    // The project form shows no widget: an undo of a widget change leaves it standing, an undo
    // of a project setting builds it again with the setting as it was.
    void undoRebuildsTheProjectFormOnlyForItsSettings()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        PropertyEditor *panel = page->propertyEditor();
        // The form names no box, so the width is recognised by its range of 100 to 9999, and the
        // first such box is taken. If that range changes, it has to be changed here as well.
        const auto canvasWidthBox = [panel]() -> QSpinBox * {
            for (QSpinBox *box : panel->form->findChildren<QSpinBox *>()) {
                if (box->minimum() == 100 && box->maximum() == 9999)
                    return box;
            }
            return nullptr;
        };
        QVERIFY(canvasWidthBox());
        QCOMPARE(canvasWidthBox()->value(), 1200);

        canvasWidthBox()->setValue(1500);
        QCOMPARE(panel->project->canvasWidth, 1500);
        QCOMPARE(page->history().size(), 2);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        // With no item in the panel it is the project form that is standing, which is what the
        // next undo must leave alone.
        QVERIFY(!panel->item);
        const QPointer<QWidget> form = panel->form;

        page->undoAction()->trigger();
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A"));
        QCOMPARE(panel->form, form.data());
        QCOMPARE(canvasWidthBox()->value(), 1500);

        // This step takes back the canvas width, a value the form shows, so here the form has to
        // be built again.
        page->undoAction()->trigger();
        QCOMPARE(panel->project->canvasWidth, 1200);
        QVERIFY(panel->form != form.data());
        QCOMPARE(canvasWidthBox()->value(), 1200);

        page->redoAction()->trigger();
        QCOMPARE(canvasWidthBox()->value(), 1500);
        const QPointer<QWidget> again = panel->form;
        page->redoAction()->trigger();
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
        QCOMPARE(panel->form, again.data());

        // An item shown before the undo gives way to the project form.
        CanvasItem *added = page->scene()->addWidget(QStringLiteral("PushButton"), QPointF(400, 400));
        QVERIFY(added);
        // Adding a widget also brings it into the panel, so the project form is gone before the
        // undo removes the widget.
        QCOMPARE(panel->item.data(), added);
        page->undoAction()->trigger();
        QVERIFY(!panel->item);
        QVERIFY(canvasWidthBox());
    }

    void aLoadStartsOverWithTheActionsOff()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        setText(*page, QStringLiteral("a"), QStringLiteral("A2"));
        page->undoAction()->trigger();
        page->scene()->itemById(QStringLiteral("b"))->setSelected(true);
        // The page stands in the middle of its history with a widget selected, so all three
        // actions are on and the load has something to switch off.
        QVERIFY(page->undoAction()->isEnabled() && page->redoAction()->isEnabled() && page->copyAction()->isEnabled());
        SignalLog log(page.get());
        QVERIFY(page->loadProject(projectWith(kLabels)));
        QCOMPARE(log.lines, (QStringList{"title 未命名", "revised", "changed stop"}));
        QCOMPARE(page->history().size(), 1);
        QVERIFY(!page->undoAction()->isEnabled());
        QVERIFY(!page->redoAction()->isEnabled());
        QVERIFY(!page->copyAction()->isEnabled());
        // Shows that the actions still follow the new canvas after the load and were not just
        // switched off for good.
        page->scene()->itemById(QStringLiteral("b"))->setSelected(true);
        QVERIFY(page->copyAction()->isEnabled());
    }

    // The type is unknown, so the load fails as a whole. The one notification is all that may
    // happen: no new title, no change signal, and the two entries, the text and the modified state
    // stay.
    void aProjectTheCanvasRefusesLeavesThePageAlone()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        SignalLog log(page.get());
        QVERIFY(!page->loadProject(projectWith(R"([{"id":"x","type":"NoSuchWidget"}])")));
        QCOMPARE(log.lines, QStringList{"notify 无法打开工程|无法创建控件: NoSuchWidget|error"});
        QCOMPARE(page->history().size(), 2);
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
        QVERIFY(page->isModified());
    }

    void endpointsKeepTheSixteenNewest_data()
    {
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QStringList>("kept");
        QStringList sixteen;
        for (int i = 1; i <= 16; ++i)
            sixteen << QStringLiteral("e%1").arg(i);
        QTest::newRow("sixteen") << sixteen << sixteen;
        QTest::newRow("the seventeenth drops the first") << (sixteen + QStringList{"e17"})
                                                         << (sixteen.mid(1) + QStringList{"e17"});
        // A repeated endpoint keeps the place it had. In x, y, x, z, y the second x and y change
        // nothing, so neither counts as newer than z when the oldest has to go.
        QTest::newRow("seen again stays in place") << QStringList{"x", "y", "x", "z", "y"}
                                                   << QStringList{"x", "y", "z"};
        QTest::newRow("case counts") << QStringList{"Node", "node"} << QStringList{"Node", "node"};
        QTest::newRow("an empty endpoint is one") << QStringList{"", "a", ""} << QStringList{"", "a"};
    }
    // Observing an endpoint is not an edit of the project: no signal is sent and the history keeps
    // its single entry, however many endpoints come in.
    void endpointsKeepTheSixteenNewest()
    {
        QFETCH(QStringList, seen);
        QFETCH(QStringList, kept);
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        SignalLog log(page.get());
        for (const QString &endpoint : seen)
            page->recordObservedEndpoint(QStringLiteral("card1"), endpoint);
        // An empty endpoint is a value like others, but an empty card id belongs to no card. The
        // size of 1 below shows that nothing was stored for it.
        page->recordObservedEndpoint(QString(), QStringLiteral("ignored"));
        QCOMPARE(page->currentProject().observedEndpoints.value(QStringLiteral("card1")), kept);
        QCOMPARE(page->currentProject().observedEndpoints.size(), 1);
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(page->history().size(), 1);
    }

    // What the preview has seen belongs to the page and not to an entry, so moving in the history
    // leaves it as it is. A newly loaded project starts without it.
    void observationsOutliveUndoButNotALoad()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        Message sample;
        sample.append(QStringLiteral("temp"), 21.5);
        page->recordObservedEndpoint(QStringLiteral("card1"), QStringLiteral("node/1"));
        page->recordTextSample(QStringLiteral("card1"), sample);
        // The second sample holds another value for the same name, and the later one, 22.0, must
        // be what remains.
        sample.set(QStringLiteral("temp"), 22.0);
        page->recordTextSample(QStringLiteral("card1"), sample);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        page->undoAction()->trigger();
        page->redoAction()->trigger();
        const Project seen = page->currentProject();
        QCOMPARE(seen.observedEndpoints.value(QStringLiteral("card1")), QStringList{"node/1"});
        QCOMPARE(seen.observedTextSamples.value(QStringLiteral("card1")).value(QStringLiteral("temp")).toDouble(), 22.0);
        // Never part of what is saved or compared.
        QVERIFY(!page->history().current().project.contains(QStringLiteral("observedEndpoints")));
        QVERIFY(page->loadProject(projectWith(kLabels)));
        QVERIFY(page->currentProject().observedEndpoints.isEmpty());
        QVERIFY(page->currentProject().observedTextSamples.isEmpty());
    }

    // Takes the page through changes, undo, redo and a save, then looks for the password in the
    // logged messages, in file names beside the project and in the settings. The project file is
    // not searched.
    void aCardPasswordStaysInMemory()
    {
        // A message handler is a plain function pointer, so the lambda below cannot capture
        // anything and the list has to be static. It would also outlast this call, hence the
        // clearing.
        static QStringList logged;
        logged.clear();
        // From here on messages go into the list and are not printed.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
        const QString password = QStringLiteral("pw-7d1e-secret");
        QTemporaryDir dir;
        {
            // The page lives in a block of its own, so it is destroyed while the handler is still
            // in place and messages from its end are caught too.
            auto page = pageWith(projectWith(QStringLiteral(R"([
                {"id":"mqtt1","type":"MqttConfigCard","geometry":{"x":10,"y":10},
                 "properties":{"defaultPassword":"%1","defaultHost":"127.0.0.1"}},
                {"id":"a","type":"Label","geometry":{"x":400,"y":10},"properties":{"text":"A"}}])")
                                                 .arg(password)
                                                 .toUtf8()));
            QVERIFY(page);
            setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
            // The new password is the old one with a character added, so a search for the old one
            // finds both, in the log as well as in the snapshots.
            page->scene()->itemById(QStringLiteral("mqtt1"))->setProperty(QStringLiteral("defaultPassword"),
                                                                         QString(password + QStringLiteral("2")));
            Q_EMIT page->scene()->modified(QString());
            // Ending with an undo leaves an entry with the changed password ahead of the saved
            // one, so the history holds both when the file is written.
            page->undoAction()->trigger();
            page->redoAction()->trigger();
            page->undoAction()->trigger();
            QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
            // The snapshots hold it, in memory.
            for (const QJsonObject &json : snapshots(*page))
                QVERIFY(QJsonDocument(json).toJson().contains(password.toUtf8()));
        }
        qInstallMessageHandler(previous);
        for (const QString &line : logged)
            QVERIFY2(!line.contains(password), qPrintable(line));
        // Nothing beside the project file, and nothing of it in the user's settings.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.orvp"});
        // Goes through the files in the settings folder and its subfolders, read as raw bytes,
        // whatever their format or name.
        QDirIterator settings(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), QDir::Files | QDir::Hidden,
                              QDirIterator::Subdirectories);
        while (settings.hasNext()) {
            QFile file(settings.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

// Supplies main() with the application object the widgets need and runs the private slots as
// tests. The class is declared in a source file, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(TestDesignHistory)
#include "tst_designhistory.moc"
