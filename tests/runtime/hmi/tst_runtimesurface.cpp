// The run-time surface: building a page's widget tree (unknown types dropped with their
// subtree, children on container pages kept at their stored place), starting it, and taking
// it down in a fixed order, also when something re-enters while it waits for writes.
#include "runtime/hmi/runtimesurface.h"

#include "core/command/commandresult.h"
#include "core/command/encodedcommand.h"
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "runtime/commhub.h"
#include "runtime/hmi/childgeometrykeeper.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/periodicsender.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "kit/kittest.h"
#include "tests/common/freedmemory.h"
#include "tests/common/sanitized.h"
#include "runtime/hmi/hmitestkit.h"
#include "runtime/hubtestkit.h"

using namespace vtl;
using hmitest::ProbeWidget;
using hmitest::bytesTo;

namespace {

// A container with three stacked pages whose origin lies at (1, 33).
class ProbeTabs : public ProbeWidget
{
public:
    // The pages are created before the first placePages() call because that call walks the list.
    ProbeTabs(const WidgetMeta &meta, QWidget *parent)
        : ProbeWidget(meta, parent)
    {
        for (int i = 0; i < 3; ++i) {
            auto *p = new QWidget(this);
            p->setObjectName(QStringLiteral("page%1").arg(i));
            pages.append(p);
        }
        // Qt holds back the resize event of a hidden widget until it is shown, so the pages get
        // their first geometry here; a child placed before the page is shown already finds the
        // offset.
        placePages();
    }
    QList<QWidget *> pages;

    // value() gives null for an index outside 0 to 2, where at() would assert.
    QWidget *childContainer(int index) override { return pages.value(index); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ProbeWidget::resizeEvent(event);
        placePages();
    }

private:
    // A container of 300 x 200 gives pages of 298 x 166. The lower bound of 1 matters for small
    // containers: at 28 x 28 the height would be 28 - 34 = -6 and becomes 1.
    void placePages()
    {
        for (QWidget *p : std::as_const(pages))
            p->setGeometry(1, 33, std::max(width() - 2, 1), std::max(height() - 34, 1));
    }
};

// The one kind of widget whose release is sent before anything stops.
class HeldButton : public ProbeWidget
{
    Q_OBJECT

public:
    using ProbeWidget::ProbeWidget;
    // Invokable, so it can be called by name through the meta-object by code that does not know
    // this class.
    Q_INVOKABLE void releaseHeld() { note(QStringLiteral("release")); }
};

// A link that stays busy (a write waiting to go out) until told otherwise.
class LoggingBusyLink : public hubtest::FakeLink
{
public:
    using FakeLink::FakeLink;
    // Cases set this only after connectNow(), then send, so that the write is still outstanding
    // when the surface is told to stop.
    bool busy = false;
    // Optional: cases that need only the busy state leave it null and close() then logs nothing.
    QStringList *log = nullptr;
    bool isBusy(const QString &) const override { return busy; }
    // The entry is written before the base class closes, so it stands ahead of anything that
    // closing sets off.
    void close() override
    {
        if (log)
            log->append(QStringLiteral("close"));
        FakeLink::close();
    }
};

// Builds one widget in the project's JSON form. The children and tabIndex keys are left out, not
// written empty, when they are not given; a child without a tabIndex is expected on page 0, as
// childOnAnOffsetTabPage checks.
QJsonObject widgetObject(const QString &type, const QString &id, const QRect &geometry,
                         const QJsonArray &children = {}, int tabIndex = -1)
{
    QJsonObject object{{"type", type},
                       {"id", id},
                       {"properties", QJsonObject()},
                       {"geometry", QJsonObject{{"x", geometry.x()}, {"y", geometry.y()},
                                                {"w", geometry.width()}, {"h", geometry.height()}}}};
    if (!children.isEmpty())
        object.insert(QStringLiteral("children"), children);
    if (tabIndex >= 0)
        object.insert(QStringLiteral("tabIndex"), tabIndex);
    return object;
}

// The canvas size is fixed at 640 x 480; unknownTypeDropsItsSubtree compares the surface's size
// with it.
Project projectOf(const QJsonArray &widgets)
{
    Project project;
    project.canvasWidth = 640;
    project.canvasHeight = 480;
    project.widgets = widgets;
    return project;
}

// Lists ids in the order the surface keeps its widgets, which is a parent followed by its subtree.
// Entries whose widget has been destroyed are skipped, so the result can be shorter than
// widgets().
QStringList namesOf(const RuntimeSurface &surface)
{
    QStringList names;
    for (const QPointer<HmiWidget> &w : surface.widgets()) {
        // The qualified call reaches QObject's dynamic properties even if the widget class has a
        // property() of its own.
        if (w)
            names << w->QObject::property("vtlWidgetId").toString();
    }
    return names;
}

// Counts the events of one type that reach any object.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    // Installed on the application object, so it sees events on their way to other objects.
    // Returning false lets each event go on to its receiver; the comparison adds 1 for a match and
    // 0 otherwise.
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace

// Each case builds its own surface, while the factories, and through them the log, are shared by
// all cases. The order in m_log is what most checks of starting and stopping rest on.
class TestRuntimeSurface : public QObject
{
    Q_OBJECT

private:
    // Written by every probe and by the lambdas of clearRunsInOrder, so one list shows how
    // widgets, link and context follow each other. init() empties it.
    QStringList m_log;
    QList<QWidget *> m_madeUnder; // the parent each widget was made under

    // Every widget the factory makes logs into m_log under its id once it has one.
    void registerProbes()
    {
        // Wraps a factory so that the parent is recorded before the widget is made and the log is
        // handed over after. The inner factory is captured by copy because the registered function
        // outlives this call. A probe has no log yet while its constructor runs.
        auto logging = [this](auto factory) {
            return [this, factory](const WidgetMeta &meta, QWidget *parent) -> HmiWidget * {
                m_madeUnder.append(parent);
                ProbeWidget *w = factory(meta, parent);
                w->log = &m_log;
                return w;
            };
        };
        registerWidgetFactory(QStringLiteral("Label"), logging([](const WidgetMeta &m, QWidget *p) {
                                  return static_cast<ProbeWidget *>(new ProbeWidget(m, p));
                              }));
        // A plain probe is enough for a group box: its children land on the widget itself, not on
        // a page.
        registerWidgetFactory(QStringLiteral("GroupBox"), logging([](const WidgetMeta &m, QWidget *p) {
                                  return static_cast<ProbeWidget *>(new ProbeWidget(m, p));
                              }));
        registerWidgetFactory(QStringLiteral("TabWidget"), logging([](const WidgetMeta &m, QWidget *p) {
                                  return static_cast<ProbeWidget *>(new ProbeTabs(m, p));
                              }));
        registerWidgetFactory(QStringLiteral("PushButton"), logging([](const WidgetMeta &m, QWidget *p) {
                                  return static_cast<ProbeWidget *>(new HeldButton(m, p));
                              }));
    }

private Q_SLOTS:
    // Test mode moves the standard paths away from the user's own files before anything reads
    // settings. The probes are registered once; their lambdas hold this object, which lives for
    // the whole run.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        registerProbes();
    }

    // Runs before each case, since leftovers of the previous one would shift the exact lists
    // compared below.
    void init()
    {
        m_log.clear();
        m_madeUnder.clear();
    }

    // Each widget is made where it will live, never as a window of its own moved in later
    // (Qt would style it twice: alone, then again under the page).
    void widgetsAreMadeWhereTheyLive()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{
            widgetObject("Label", "top", QRect(0, 0, 50, 20)),
            widgetObject("TabWidget", "tabs", QRect(10, 10, 300, 200),
                         QJsonArray{widgetObject("Label", "onPage2", QRect(20, 40, 80, 30), {}, 2)}),
            widgetObject("GroupBox", "box", QRect(0, 220, 300, 200),
                         QJsonArray{widgetObject("Label", "inBox", QRect(5, 5, 80, 30))})};
        surface.loadPage(projectOf(widgets), false);
        // Depth first, in stored order: the indices 1 and 3 used below rest on this list.
        QCOMPARE(namesOf(surface), (QStringList{"top", "tabs", "onPage2", "box", "inBox"}));
        // The cast holds because registerProbes() ties the type TabWidget to ProbeTabs.
        auto *tabs = static_cast<ProbeTabs *>(surface.widgets().at(1).data());
        HmiWidget *box = surface.widgets().at(3);
        const QList<QWidget *> expected{&surface, &surface, tabs->pages.at(2), &surface, box};
        // These are the parents handed to the factories; the loop then compares the parents the
        // widgets have now. Both matching the same list shows that no widget was moved after it
        // was made.
        QCOMPARE(m_madeUnder, expected);
        for (int i = 0; i < surface.widgets().size(); ++i)
            QCOMPARE(surface.widgets().at(i)->parentWidget(), expected.at(i));
    }

    // Qt searches all posted events each time a waiting widget posts again; a large page must
    // not leave a request per widget waiting for the next event loop turn.
    void largePageLeavesFewRequestsWaiting()
    {
        RuntimeSurface surface;
        // The window is on screen before the page is loaded, so the widgets join a surface that is
        // already visible.
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QJsonArray widgets;
        // A grid of 20 columns that stays inside the canvas: the last label, i = 699, has column
        // 19 and row 34, so it lies at (570, 408).
        for (int i = 0; i < 700; ++i)
            widgets.append(widgetObject("Label", QStringLiteral("l%1").arg(i), QRect((i % 20) * 30, (i / 20) * 12, 28, 10)));
        surface.loadPage(projectOf(widgets), false);
        QCOMPARE(surface.widgets().size(), 700);
        // No event loop turn was asked for since loadPage(), so the polishing must have happened
        // during the load itself.
        for (const QPointer<HmiWidget> &w : surface.widgets())
            QVERIFY(w->testAttribute(Qt::WA_WState_Polished));
        // Installed after the load, so it counts just the requests that were still waiting when
        // loadPage() returned.
        EventCounter counter(QEvent::PolishRequest);
        qApp->installEventFilter(&counter);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&counter);
        // One request per widget would give 700. The limit leaves room for a few that Qt or the
        // surface posts, without pinning an exact number.
        QVERIFY2(counter.count < 150, qPrintable(QString::number(counter.count)));
    }

    void unknownTypeDropsItsSubtree()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{
            widgetObject("NoSuchType", "x", QRect(0, 0, 100, 100),
                         QJsonArray{widgetObject("Label", "inner", QRect(1, 1, 10, 10))}),
            widgetObject("Label", "l1", QRect(5, 6, 70, 20)),
            QJsonValue(42), // not an object: an empty object, which has no known type
        };
        surface.loadPage(projectOf(widgets), false);
        // The label "inner" has a known type but still goes, because its parent was dropped. The
        // entries after the unknown one are loaded as usual.
        QCOMPARE(namesOf(surface), QStringList{QStringLiteral("l1")});
        // The surface takes the project's canvas size even if it is never shown.
        QCOMPARE(surface.size(), QSize(640, 480));
        HmiWidget *label = surface.widgets().first();
        QCOMPARE(label->parentWidget(), &surface);
        QCOMPARE(label->geometry(), QRect(5, 6, 70, 20));
        // A child is not visible while its window is hidden, so this accepts either state. The
        // next check asks the label itself: it must not be hidden, or it would stay away when the
        // page is shown.
        QVERIFY(label->isVisible() || !surface.isVisible());
        QVERIFY(!label->isHidden());
        // The lookup by id works as soon as the page is built, before it is started.
        QCOMPARE(surface.context()->widgetObject(QStringLiteral("l1")), label);
        // Not started: nothing attached, nothing running.
        QVERIFY(!label->isAttached());
        QVERIFY(!surface.context()->isActive());
    }

    void missingGeometryTakesTheFactorySize()
    {
        RuntimeSurface surface;
        // Each field falls back on its own: x 12.9 is cut to 12, the missing y becomes 0, and the
        // text "wide" and the missing h leave width and height at 120 x 30.
        QJsonObject object{{"type", "Label"}, {"id", "l"}, {"geometry", QJsonObject{{"x", 12.9}, {"w", "wide"}}}};
        surface.loadPage(projectOf(QJsonArray{object}), false);
        QCOMPARE(surface.widgets().first()->geometry(), QRect(12, 0, 120, 30));
    }

    void childOnAnOffsetTabPage()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{widgetObject(
            "TabWidget", "tabs", QRect(10, 10, 300, 200),
            QJsonArray{widgetObject("Label", "child", QRect(20, 40, 80, 30), {}, 2),
                       widgetObject("Label", "first", QRect(3, 50, 80, 30))})};
        surface.loadPage(projectOf(widgets), false);
        // Showing the page delivers the held-back resize events, which place the tab pages again
        // before the geometry is checked.
        surface.show();
        QCOMPARE(namesOf(surface), (QStringList{"tabs", "child", "first"}));
        auto *tabs = static_cast<ProbeTabs *>(surface.widgets().at(0).data());
        HmiWidget *child = surface.widgets().at(1);
        QCOMPARE(child->parentWidget(), tabs->pages.at(2));
        // This child carries no tabIndex and so goes to page 0.
        QCOMPARE(surface.widgets().at(2)->parentWidget(), tabs->pages.at(0));
        // Stored places are relative to the container, while a widget's geometry is relative to
        // its parent page at (1, 33): 20 - 1 = 19 and 40 - 33 = 7.
        QCOMPARE(child->geometry(), QRect(19, 7, 80, 30));

        auto *keeper = tabs->findChild<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(keeper);
        // Two children on two pages still share one keeper, which belongs to the container.
        QCOMPARE(tabs->findChildren<ChildGeometryKeeper *>().size(), 1);
        // Showing the page may have asked for a pass; it has to be over before the count is taken,
        // or it would be counted with those below.
        QTRY_VERIFY(!keeper->isPending());
        const int passes = keeper->passCount();
        // The child is pushed off its place on purpose, so the last check fails unless the pass
        // really puts it back.
        child->move(0, 0);
        tabs->resize(400, 300);
        tabs->resize(420, 310);
        QTRY_VERIFY(!keeper->isPending());
        // One more round of events gives a second pass, had one been queued, the chance to run and
        // be counted. The two resizes must end in a single pass.
        QCoreApplication::processEvents();
        QCOMPARE(keeper->passCount(), passes + 1);
        QCOMPARE(child->geometry(), QRect(19, 7, 80, 30));
    }

    void containerReturningItselfIgnoresTheTabIndex()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{widgetObject("GroupBox", "box", QRect(0, 0, 300, 200),
                                              QJsonArray{widgetObject("Label", "c", QRect(20, 40, 80, 30), {}, 2)})};
        surface.loadPage(projectOf(widgets), false);
        HmiWidget *box = surface.widgets().at(0);
        // The group box is its own container, so index 2 selects nothing, and the stored place is
        // used without an offset.
        QCOMPARE(surface.widgets().at(1)->parentWidget(), box);
        QCOMPARE(surface.widgets().at(1)->geometry(), QRect(20, 40, 80, 30));
    }

    void startAttachesParentsFirst()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{
            widgetObject("GroupBox", "box", QRect(0, 0, 300, 200),
                         QJsonArray{widgetObject("Label", "inner", QRect(1, 1, 50, 20))}),
            widgetObject("Label", "after", QRect(0, 210, 50, 20))};
        // The spy is set up before loadPage(), since the profiles are announced during the load.
        QSignalSpy profiles(surface.context(), &RuntimeContext::bitProfilesChanged);
        Project project = projectOf(widgets);
        project.bitProfiles = QJsonObject{{"p", QJsonObject{{"width", 8}}}};
        surface.loadPage(project, true);
        QCOMPARE(profiles.count(), 1);
        QCOMPARE(surface.context()->bitProfiles(), project.bitProfiles);
        // No object names are set here, so the probes log their types; the box comes before the
        // label inside it, and the label beside it comes last.
        QCOMPARE(m_log, (QStringList{"attach:GroupBox", "attach:Label", "attach:Label"}));
        QVERIFY(surface.context()->isActive());
        for (const QPointer<HmiWidget> &w : surface.widgets())
            QCOMPARE(w->runtime(), surface.context());
    }

    void clearRunsInOrder()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{
            widgetObject("GroupBox", "box", QRect(0, 0, 300, 200),
                         QJsonArray{widgetObject("PushButton", "button", QRect(1, 1, 50, 20))}),
            widgetObject("Label", "label", QRect(0, 210, 50, 20))};
        Project project = projectOf(widgets);
        // Gives the context some page data, so the destroyed handlers below can tell whether it
        // has been dropped yet.
        project.frameTemplates = QJsonObject{{"t1", QJsonObject()}};
        surface.loadPage(project, true);
        // With object names set, the log entries carry these names and tell the three widgets
        // apart.
        for (const QPointer<HmiWidget> &w : surface.widgets())
            w->setObjectName(w->QObject::property("vtlWidgetId").toString());
        RuntimeContext *context = surface.context();

        auto *link = new LoggingBusyLink(context->commHub());
        link->log = &m_log;
        context->commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
        // Set after connecting and before sending: the write then stays outstanding and clear()
        // has something to wait for.
        link->busy = true;
        QVERIFY(context->sendTracked(bytesTo(QStringLiteral("c1"), "01")));

        connect(context, &RuntimeContext::activeChanged, this, [this](bool active) {
            if (!active)
                m_log << QStringLiteral("inactive");
        });
        // Seen only when the wait for pending writes runs its loop.
        QTimer::singleShot(30, link, [this, link] {
            m_log << QStringLiteral("waiting");
            // Ends the wait; the detach entries in the expected log must come after this point.
            link->busy = false;
        });
        for (const QPointer<HmiWidget> &w : surface.widgets()) {
            // The name is copied into the lambda now, so the handler need not ask a widget that is
            // being destroyed. The last field is 0 while the templates are still there and 1 once
            // they are gone.
            connect(w, &QObject::destroyed, this, [this, context, name = w->objectName()] {
                // Shutdown comes last: the page's data is still there while widgets go.
                m_log << QStringLiteral("destroyed:%1:%2").arg(name).arg(context->frameTemplates().isEmpty());
            });
        }
        // Drops the attach entries, so the list below starts with clear().
        m_log.clear();
        surface.clear();
        // The held button is released while the context is still active, so its release can be
        // sent. Widgets are detached only after the wait, the link closes after the last detach,
        // and the widgets are destroyed last, each while the frame templates still exist (the
        // trailing 0).
        QCOMPARE(m_log, (QStringList{"release:button", "inactive", "waiting", "detach:box", "detach:button",
                                     "detach:label", "close", "destroyed:box:0", "destroyed:button:0",
                                     "destroyed:label:0"}));
        // Empty now, though the handlers above still saw it filled: the data goes between the last
        // widget and the return of clear().
        QVERIFY(context->frameTemplates().isEmpty());
        QVERIFY(surface.widgets().isEmpty());
        QVERIFY(surface.findChildren<HmiWidget *>().isEmpty());
        QVERIFY(!context->isActive());
    }

    // A stopped page's widgets are freed a share per turn. glibc leaves each freed block on one
    // list until a request sorts that list into lists by size, each block walking the sizes its
    // list holds: the blocks of a page freed unsorted were sorted by whichever allocation came
    // next, in any widget, and on a large page that took a single turn up to seconds.
    void aRetiredPageLeavesNothingToSort()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc's allocator can be asked");
#endif
        if (vtltest::kSanitized)
            QSKIP("a sanitizer's allocator keeps freed memory aside");
        RuntimeSurface surface;
        QJsonArray widgets;
        // Each probe brings three pages, so 300 entries make 1200 widgets to free. At 28 x 28
        // their pages are clamped to a height of 1, which does not matter here.
        for (int i = 0; i < 300; ++i)
            widgets.append(widgetObject("TabWidget", QStringLiteral("t%1").arg(i), QRect((i % 20) * 30, (i / 20) * 30, 28, 28)));
        QVERIFY(surface.loadPage(projectOf(widgets), false));
        // Stops the page but keeps its widgets aside; freeRetired() below does the freeing, piece
        // by piece.
        surface.clearAndRetire();
        // The maximum below starts at 0, so a negative answer from the helper would pass the limit
        // unnoticed. It is ruled out first.
        QVERIFY(vtltest::freedBlocksUnsorted() >= 0);
        long long most = 0;
        qsizetype freedSeen = 0;
        QVERIFY(surface.freeRetired([&](qsizetype freed, qsizetype) {
            // Read between two pieces, with nothing allocated since the last one.
            most = std::max(most, vtltest::freedBlocksUnsorted());
            // Overwritten each time, not summed: the last value has to cover the whole page for
            // the check against 300 to hold.
            freedSeen = freed;
            return true;
        }));
        QCOMPARE(surface.retiredCount(), 0);
        QVERIFY(freedSeen >= 300);
        // The limit applies to the worst moment between two pieces, not to the state at the end.
        QVERIFY2(most <= 100, qPrintable(QString::number(most)));
    }

    void loadingTwiceLeavesOneSet()
    {
        RuntimeSurface surface;
        const QJsonArray widgets{
            widgetObject("GroupBox", "box", QRect(0, 0, 300, 200),
                         QJsonArray{widgetObject("PushButton", "button", QRect(1, 1, 50, 20))})};
        surface.loadPage(projectOf(widgets), true);
        // The sender needs a connected link to find a target for the command, otherwise the job
        // could not start.
        auto *link = new hubtest::FakeLink(surface.context()->commHub());
        surface.context()->commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
        PeriodicSender *sender = surface.context()->periodicSender();
        const CommandResult result = bytesTo(QStringLiteral("c1"), "AB");
        QString error;
        // The job is filed under the widget id "button". The second page has a button with the
        // same id, so a job that was not stopped would pass to the new widget.
        QVERIFY2(sender->start(QStringLiteral("button"), QStringLiteral("b"), *result.command, QStringLiteral("HEX"),
                              surface.context()->commHub()->targetsFor(*result.command), 1000, {}, &error, {}), qPrintable(error));
        QPointer<HmiWidget> firstButton = surface.widgets().at(1);

        surface.loadPage(projectOf(widgets), true);
        // The pointer clears itself when the widget is destroyed, so the old set must be gone by
        // the time loadPage() returns, not a turn later.
        QVERIFY(!firstButton);
        QCOMPARE(surface.findChildren<HmiWidget *>().size(), 2);
        QCOMPARE(namesOf(surface), (QStringList{"box", "button"}));
        // The sender pointer was taken before the second load and is used after it, which relies
        // on the surface keeping its one context across loads.
        QVERIFY(!sender->hasJob(QStringLiteral("button")));
        QVERIFY(surface.context()->isActive());
        QCOMPARE(surface.findChildren<RuntimeContext *>().size(), 1);
    }

    void reentryDuringTheWaitIsSafe()
    {
        RuntimeSurface surface;
        const QJsonArray first{widgetObject("Label", "old", QRect(0, 0, 50, 20))};
        const QJsonArray second{widgetObject("Label", "new", QRect(0, 0, 50, 20))};
        surface.loadPage(projectOf(first), true);
        RuntimeContext *context = surface.context();
        auto *link = new LoggingBusyLink(context->commHub());
        context->commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
        link->busy = true;
        QVERIFY(context->sendTracked(bytesTo(QStringLiteral("c1"), "01")));

        // While the stop waits, something asks to stop again and to load another page.
        bool ran = false;
        // Tied to the surface, so the timer is dropped with it if the case ends early and the
        // captured references never outlive their variables.
        QTimer::singleShot(20, &surface, [&] {
            ran = true;
            surface.clear();
            // The inner clear() returns without taking anything down: the outer one is still
            // waiting and will do that itself, so the old widget is still listed.
            QCOMPARE(namesOf(surface), QStringList{QStringLiteral("old")});
            surface.loadPage(projectOf(second), true);
            // Freed only after both calls, so that both fall within the wait.
            link->busy = false;
        });
        surface.clear();
        // Without this, a clear() that did not wait would skip the re-entry and the rest would
        // prove little.
        QVERIFY(ran);
        // The page asked for during the wait must not appear before the outer clear() has
        // returned.
        QVERIFY(surface.widgets().isEmpty());
        // The page asked for meanwhile comes once the stop is over, and only once.
        QTRY_COMPARE(namesOf(surface), QStringList{QStringLiteral("new")});
        // Leaves time for a second load to run, had the request been queued twice.
        QTest::qWait(20);
        QCOMPARE(surface.findChildren<HmiWidget *>().size(), 1);
        QVERIFY(context->isActive());
    }

    void destroyedDuringTheWait()
    {
        // On the heap, because the timer deletes the surface while its own clear() is still on the
        // stack.
        auto *surface = new RuntimeSurface;
        surface->loadPage(projectOf(QJsonArray{widgetObject("Label", "l", QRect(0, 0, 50, 20))}), true);
        QPointer<RuntimeContext> context = surface->context();
        auto *link = new LoggingBusyLink(context->commHub());
        context->commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
        link->busy = true;
        QVERIFY(context->sendTracked(bytesTo(QStringLiteral("c1"), "01")));
        QPointer<RuntimeSurface> guard(surface);
        QTimer::singleShot(20, surface, [surface, link] {
            // The link is touched before the delete, since the context and its hub go with the
            // surface.
            link->busy = false;
            delete surface;
        });
        // When the wait ends, the object this call runs on no longer exists, so clear() has to
        // notice that and return without using its members. From here on the case looks only at
        // the two guarded pointers.
        surface->clear();
        QVERIFY(!guard);
        QVERIFY(!context);
    }

    void backgroundFollowsTheTheme()
    {
        RuntimeSurface surface;
        surface.resize(50, 50);
        SableQt::ThemeManager *theme = SableQt::ThemeManager::instance();
        // The theme manager is shared by the whole process, so the starting theme is set
        // explicitly and put back to Light at the end for the cases that follow.
        theme->setTheme(SableQt::Theme::Light);
        QCOMPARE(kittest::grabOf(surface).pixelColor(25, 25), QColor(251, 251, 251));
        theme->setTheme(SableQt::Theme::Dark);
        QCOMPARE(kittest::grabOf(surface).pixelColor(25, 25), QColor(43, 43, 43));
        theme->setTheme(SableQt::Theme::Light);
    }

    void notificationsReachTheHost()
    {
        RuntimeSurface surface;
        QSignalSpy spy(&surface, &RuntimeSurface::notificationRequested);
        // An empty page is enough: the message comes from the context, not from a widget.
        surface.loadPage(projectOf(QJsonArray()), true);
        // A send without a target is reported by the context; the surface passes it on.
        surface.context()->sendCommand(bytesTo(QStringLiteral("nowhere"), "01"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("提示"));
    }
};

// Q_OBJECT classes defined in a .cpp file, HeldButton among them, need the generated .moc included
// after them.
QTEST_MAIN(TestRuntimeSurface)
#include "tst_runtimesurface.moc"
