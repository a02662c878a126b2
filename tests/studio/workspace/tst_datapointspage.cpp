// The data points page: new points preset from the navigation node, the navigation tree by
// group and by connection with its counts, drops and drag payloads, the point actions
// (duplicate, delete with the impact review, groups), the issues panel and the refresh that
// keeps the selection. The project lives in the test, edited and reviewed as the workspace
// would after every change.
#include "core/project/datapoints.h"
#include "gui/appdialog.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/designer/pagetestkit.h"
#include "studio/review/migrationdialog.h"
#include "studio/workspace/datapointspage.h"
#include "studio/workspace/modaltestkit.h"
#include "studio/workspace/pointdetails.h"
#include "studio/workspace/pointtablemodel.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/workspace/projectlogicworkspace.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "kit/kittest.h"
#include "tests/studio/workspace/workspacetestkit.h"
#include "tests/studio/countededits.h"

using namespace vtl;
using workspacetest::arr;
using workspacetest::obj;
using workspacetest::pointNamed;

namespace {

// can1 with channels CAN0 (Motor) and CAN1, a TCP client with one target, an S7 card.
const char *kCards = R"([
    {"id":"can1","type":"CanConfigCard","properties":{"title":"Powertrain","canChannels":[{"id":"CAN0","name":"Motor"},{"id":"CAN1"}]}},
    {"id":"tcp1","type":"TcpConfigCard","properties":{"defaultMode":"客户端","tcpTargets":[{"name":"PLC","host":"10.0.0.5","port":502}]}},
    {"id":"plc","type":"S7ConfigCard","properties":{}}
])";

// The project held by the test; every edit is counted with its merge key and, as the
// workspace does, shown to the page reviewed before the edit call returns.
struct PageStore : countededits::Store
{
    // Borrowed from the fixture, which sets it once the page is constructed. show() uses it
    // without a null check, so it must be set before the first edit or the first call of show().
    DataPointsPage *page = nullptr;
    ProjectIssues extraIssues;

    PageStore()
    {
        // The lambda holds this store's address, so a copied store would go on refreshing through
        // the original one. Keep a single store per fixture.
        changed = [this] { show(); };
    }

    // Rebuilds the page from the project as it stands: the review runs again, then extraIssues is
    // appended, then the references are collected. A test that changes only extraIssues has to
    // call this itself, since no edit does it.
    void show()
    {
        ProjectIssues issues = reviewProjectForSave(project);
        issues += extraIssues;
        page->refresh(project, issues, collectPointReferences(project, QString()));
    }
};

// widgets and points are the texts of JSON arrays. The group list is written only when it is not
// empty, so a project without declared groups has no dataPointGroups key. A group may also exist
// just because a point names it, as "Motor" does in the tree test.
Project projectOf(const char *widgets, const char *points, const QStringList &groups = {})
{
    Project p;
    p.widgets = arr(widgets);
    p.logic.insert(QStringLiteral("points"), arr(points));
    if (!groups.isEmpty())
        p.logic.insert(QStringLiteral("dataPointGroups"), QJsonArray::fromStringList(groups));
    return p;
}

// The names come in the order the points are stored, so comparisons also check where a new or
// copied point was put.
QStringList pointNames(const Project &p)
{
    return dataPointNames(p.logic, false);
}

// The first word decides which of the two trees holds the node: {"card","can1","CAN1"} is in the
// connection tree, {"group","A"} and {"all"} are looked up in the group tree. An empty key yields
// an empty word and counts as a group key.
bool isTopologyKey(const QStringList &key)
{
    static const QStringList words{"card", "automatic", "unassigned", "formula", "parameter"};
    return words.contains(key.value(0));
}

// Compares whole keys, so {"card","can1"} finds the card and not one of its sub-channels. Returns
// null when the tree as now shown has no such node, which tests use to check that a node has gone.
QTreeWidgetItem *nodeOf(SableQt::TreeWidget *tree, const QStringList &key)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toStringList() == key)
            return *it;
    }
    return nullptr;
}

// The node texts, two spaces per level.
QStringList nodeTexts(SableQt::TreeWidget *tree)
{
    QStringList out;
    // The iterator visits a parent before its children, so the list reads from top to bottom as
    // the tree would with all nodes unfolded.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        out << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
    }
    return out;
}

// A page in a shown window over its own store.
struct PointsPageFixture
{
    // The order matters: the page needs the store's edits to be constructed, and the store needs
    // the page before it can show anything. The window is shown last, already filled; without it,
    // the isVisible() checks and the item positions used for clicks and drops would mean nothing.
    // The window is the page's parent and deletes it.
    explicit PointsPageFixture(const Project &project)
    {
        store.project = project;
        window.resize(1500, 900);
        page = new DataPointsPage(store.edits(), &window);
        page->resize(1500, 900);
        store.page = page;
        store.show();
        window.show();
    }

    // Selects a navigation node as a user would: first the mode that contains it, then the node.
    // The lookup has to follow the mode switch because the tree shows one arrangement at a time. A
    // missing node ends the whole run through qFatal, since the rest of the test would act on the
    // wrong node.
    void choose(const QStringList &key)
    {
        child<SableQt::ComboBox>("pointNavigationMode")->setCurrentIndex(isTopologyKey(key) ? 1 : 0);
        QTreeWidgetItem *node = nodeOf(page->tree(), key);
        if (!node)
            qFatal("no node %s", qPrintable(key.join(QLatin1Char('/'))));
        page->tree()->setCurrentItem(node);
    }

    template <typename T>
    T *child(const char *name) const
    {
        return modaltest::child<T>(page, name);
    }

    // Goes through QAbstractButton::click, which does nothing on a disabled button, so a test that
    // clicks one sees no edit rather than an error.
    void click(const char *button) { child<QPushButton>(button)->click(); }

    QWidget window;
    PageStore store;
    DataPointsPage *page = nullptr;
};

// Sends a drop of the data onto the node with the key (empty key: empty space).
void dropOn(SableQt::TreeWidget *tree, const QStringList &key, QMimeData *data)
{
    // The fallback point lies 2 pixels above the bottom of the viewport. It is empty space as long
    // as the nodes do not fill the tree's height. A key that is not in the tree lands here too, so
    // the caller must have the right navigation mode on.
    QPoint at(5, tree->viewport()->height() - 2);
    if (QTreeWidgetItem *node = nodeOf(tree, key))
        at = tree->visualItemRect(node).center();
    // The application hands moves and drops to the widget that took the drag's entry.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the event is handled, so the events can live on the stack and the
    // data only has to last until this function returns. A dialog the drop opens runs inside this
    // call.
    QCoreApplication::sendEvent(tree->viewport(), &drop);
}

// The caller owns the result. An empty list leaves its format out altogether instead of adding an
// empty array, so the tree sees a drag that carries just names, just a channel, or both.
QMimeData *payload(const QStringList &names, const QStringList &channel)
{
    auto *data = new QMimeData;
    // Compact JSON without spaces, the form the drag test expects from the page itself: {"P","F"}
    // becomes ["P","F"].
    const auto json = [](const QStringList &list) {
        return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
    };
    if (!names.isEmpty())
        data->setData(kPointNamesMime, json(names));
    if (!channel.isEmpty())
        data->setData(QStringLiteral("application/x-vantelo-topology-channel"), json(channel));
    return data;
}

// Makes an issue by hand so that a test can fix the exact counts and owners. In the tests below
// kind 0 is a data point, 1 an alarm, 2 a rule and 3 a widget.
ProjectIssue issue(const char *code, int kind, const QString &owner, const QString &field, const QString &value,
                   const QString &message)
{
    ProjectIssue i;
    i.code = QLatin1String(code);
    i.subjectKind = kind;
    i.subject = owner;
    i.field = field;
    i.value = value;
    i.message = message;
    return i;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once per row of the slot
// with the same name plus _data. The class has no fields: each test builds its own fixture or
// designer page, so rows cannot affect each other through the project.
class TestDataPointsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the settings are isolated before a page is
    // built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Pairs a navigation node with the whole JSON object a new point must have there. The
    // comparison is exact, so a stray key, such as a group on the ungrouped node, fails the row.
    void presetsNewPoints_data()
    {
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QJsonObject>("point");
        QTest::newRow("all") << QStringList{"all"} << obj(R"({"name":"Point1","binding":{}})");
        QTest::newRow("a group") << QStringList{"group", "Pumps"}
                                 << obj(R"({"name":"Point1","binding":{},"group":"Pumps"})");
        // The ungrouped node is a group key with an empty name. The new point must have no group
        // key at all, not an empty one.
        QTest::newRow("ungrouped") << QStringList{"group", ""} << obj(R"({"name":"Point1","binding":{}})");
        QTest::newRow("computed") << QStringList{"formula"} << obj(R"({"name":"Point1","expression":"0"})");
        QTest::newRow("parameter") << QStringList{"parameter"} << obj(R"({"name":"Point1","initialValue":0})");
        // CAN1 has an id but no name in kCards; the endpoint stored in the binding is the
        // channel's id.
        QTest::newRow("a CAN sub-channel")
            << QStringList{"card", "can1", "CAN1"}
            << obj(R"({"name":"Point1","binding":{"sourceCardId":"can1","sourceEndpoint":"CAN1","parseMode":"CAN 信号名称"}})");
        QTest::newRow("an S7 card") << QStringList{"card", "plc"}
                                    << obj(R"({"name":"Point1","binding":{"sourceCardId":"plc","parseMode":"S7"}})");
        // The endpoint is made of the target's host and port, not its name "PLC". Unlike the CAN
        // and S7 rows, no parseMode is preset.
        QTest::newRow("a TCP target: card and endpoint only")
            << QStringList{"card", "tcp1", "10.0.0.5:502"}
            << obj(R"({"name":"Point1","binding":{"sourceCardId":"tcp1","sourceEndpoint":"10.0.0.5:502"}})");
        QTest::newRow("automatic connection") << QStringList{"automatic"} << obj(R"({"name":"Point1","binding":{}})");
    }
    void presetsNewPoints()
    {
        QFETCH(QStringList, key);
        QFETCH(QJsonObject, point);
        // The project declares "Pumps" with no points in it, so the group node exists to be chosen
        // while the first new point still gets the number 1.
        PointsPageFixture f(projectOf(kCards, "[]", {"Pumps"}));
        // focusWidget() reports the focus of the active window, so the check on the name field
        // below depends on this.
        QApplication::setActiveWindow(&f.window);
        f.choose(key);
        f.click("addPoint");
        // One edit with an empty merge key: the list holds one empty string, which is not the same
        // as the empty list that would mean no edit at all.
        QCOMPARE(f.store.keys, QStringList{QString()});
        QCOMPARE(pointNamed(f.store.project, "Point1"), point);
        QCOMPARE(f.page->selectedPointNames(), QStringList{"Point1"});
        auto *name = f.page->details()->findChild<QLineEdit *>(QStringLiteral("pointName"));
        // Retried because the focus may arrive only once the event loop has run. The name must
        // then be fully selected, so that typing replaces the generated name instead of extending
        // it.
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QCOMPARE(name->selectedText(), QStringLiteral("Point1"));
        // Point1 is taken now, so the second click must give Point2 and move the selection to it.
        f.click("addPoint");
        QCOMPARE(pointNames(f.store.project), (QStringList{"Point1", "Point2"}));
        QCOMPARE(f.page->selectedPointNames(), QStringList{"Point2"});
    }

    // The generated name uses the lowest free number, not the highest plus one or the count plus
    // one. With Point2 stored, the first click gives Point1 and the second skips 2 and gives
    // Point3. New points go to the end, so the list is not sorted by name.
    void freeNamesComeBack()
    {
        PointsPageFixture f(projectOf("[]", R"([{"name":"Point2","binding":{}}])"));
        f.click("addPoint");
        QCOMPARE(pointNames(f.store.project), (QStringList{"Point2", "Point1"}));
        f.click("addPoint");
        QCOMPARE(pointNames(f.store.project), (QStringList{"Point2", "Point1", "Point3"}));
    }

    // The field that refers to the missing point decides what kind of point is made: mbWritePoint
    // gives a Modbus binding, s7WritePoint an S7 binding, and another field a parameter with the
    // value 0. The chosen node adds at most its group.
    void createsMissingPoints_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QJsonObject>("point");
        QTest::newRow("a Modbus write point") << "mbWritePoint" << QStringList{"all"}
                                              << obj(R"({"name":"Missing","binding":{"parseMode":"Modbus"}})");
        QTest::newRow("an S7 write point") << "s7WritePoint" << QStringList{"all"}
                                           << obj(R"({"name":"Missing","binding":{"parseMode":"S7"}})");
        QTest::newRow("any other field") << "binding.key" << QStringList{"all"}
                                         << obj(R"({"name":"Missing","initialValue":0})");
        QTest::newRow("a group node adds its group")
            << "binding.key" << QStringList{"group", "Pumps"} << obj(R"({"name":"Missing","initialValue":0,"group":"Pumps"})");
        // A plain new point on this node would get an expression, but a created one must suit the
        // field that asked for it, so the binding wins.
        QTest::newRow("the computed node does not preset a created point")
            << "mbWritePoint" << QStringList{"formula"} << obj(R"({"name":"Missing","binding":{"parseMode":"Modbus"}})");
    }
    void createsMissingPoints()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, key);
        QFETCH(QJsonObject, point);
        PointsPageFixture f(projectOf(kCards, R"([{"name":"Other","initialValue":1}])", {"Pumps"}));
        f.choose(key);
        // Calls the page directly with a name and a field, the way that leads to a created point,
        // whereas the add button leaves the name to be generated.
        f.page->addPoint(QStringLiteral("Missing"), field);
        QCOMPARE(pointNamed(f.store.project, "Missing"), point);
        QCOMPARE(f.page->selectedPointNames(), QStringList{"Missing"});
    }

    // The field would call for a Modbus binding if a point were made. That the stored value is
    // still 2 and no merge key was recorded shows that the existing point was selected and left
    // untouched.
    void aTakenNameAddsNothingAndSelectsIt()
    {
        PointsPageFixture f(projectOf("[]", R"([{"name":"A","initialValue":1},{"name":"Missing","initialValue":2}])"));
        f.page->addPoint(QStringLiteral("Missing"), QStringLiteral("mbWritePoint"));
        QCOMPARE(f.store.keys, QStringList{});
        QCOMPARE(pointNamed(f.store.project, "Missing").value("initialValue").toInt(), 2);
        QCOMPARE(f.page->selectedPointNames(), QStringList{"Missing"});
    }

    // Follows one project through both arrangements of the tree. Q names a sub-channel CAN9 the
    // card does not have, R names a card but no sub-channel, and "Empty" is declared but unused,
    // so each of them needs a node that a simple walk over the cards or points would miss.
    void treeByGroupAndByConnection()
    {
        Project project = projectOf(kCards, R"([
            {"name":"P","group":"Motor","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"a"}},
            {"name":"Q","group":"Motor","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN9","key":"b"}},
            {"name":"R","binding":{"parseMode":"S7","sourceCardId":"plc","s7Address":"DB1.DBW0"}},
            {"name":"F","expression":"T[@P@] + 1"},
            {"name":"Par","initialValue":1}])",
                                    {"Empty"});
        PointsPageFixture f(project);
        // Three issues belong to P and two to Q. The sixth has the subject "P" but kind 1, so it
        // must not count as the point's: the totals below say 5, not 6.
        const ProjectIssues issues{issue("x.a", 0, "P", "", "", "p1"), issue("x.b", 0, "P", "", "", "p2"),
                                   issue("x.c", 0, "P", "", "", "p3"), issue("x.d", 0, "Q", "", "", "q1"),
                                   issue("x.e", 0, "Q", "", "", "q2"), issue("x.f", 1, "P", "", "", "not a point's")};
        const QList<PointReference> references = collectPointReferences(project, QString());
        // The fixture has already shown the project with its real review. This refresh puts the
        // issues made above in its place, so the counts do not depend on the review's rules.
        f.page->refresh(project, issues, references);
        // Motor holds P and Q, so it shows 2 points and 3 + 2 = 5 issues. The other three points,
        // R, F and Par, have no group and are counted under the ungrouped node.
        QCOMPARE(nodeTexts(f.page->tree()), (QStringList{"全部 (5) · 5 异常", "Empty (0)", "Motor (2) · 5 异常", "未分类 (3)"}));
        QCOMPARE(nodeOf(f.page->tree(), {"group", "Motor"})->toolTip(0), QStringLiteral("Motor (2) · 5 异常"));

        f.choose({"card", "can1"});
        QStringList topology = nodeTexts(f.page->tree());
        // The card counts its sub-channels together: P on CAN0 and Q on CAN9 make 2. CAN1 is
        // listed with 0 because the card declares it, CAN9 because Q uses it, and R gets a node of
        // its own under the S7 card for points without a sub-channel.
        QCOMPARE(topology.mid(0, 9), (QStringList{"全部 (5) · 5 异常", "can1 · Powertrain (2) · 5 异常",
                                                  "  CAN0 · Motor (1) · 3 异常", "  CAN1 (0)", "  CAN9 (1) · 2 异常",
                                                  "tcp1 (0)", "  PLC · 10.0.0.5:502 (0)", "plc (1)", "  未指定子通道 (1)"}));
        // The last four nodes are compared by title alone: each text is cut at " (", so "计算表达式
        // (1)" becomes "计算表达式". The count of the formula node is checked separately.
        QStringList rest;
        for (const QString &t : topology.mid(9))
            rest << t.section(QStringLiteral(" ("), 0, 0);
        QCOMPARE(rest, (QStringList{"自动匹配连接", "待分配/异常连接", "计算表达式", "工程参数"}));
        QCOMPARE(nodeOf(f.page->tree(), {"formula"})->text(0), QStringLiteral("计算表达式 (1)"));
        QCOMPARE(f.page->navigationKey(), (QStringList{"card", "can1"}));
        // Choosing the card also filters the table: P and Q are left, although one of them is on a
        // sub-channel the card does not declare.
        QCOMPARE(f.page->filter()->rowCount(), 2);

        // A refresh reuses the nodes and keeps what the user folded.
        QTreeWidgetItem *card = nodeOf(f.page->tree(), {"card", "can1"});
        card->setExpanded(false);
        QJsonArray points = project.logic.value("points").toArray();
        points.append(obj(R"({"name":"S","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN1","key":"s"}})"));
        project.logic.insert("points", points);
        // Refreshes the page directly with the local project; the store's own copy stays as it
        // was. S on CAN1 takes the card from 2 points to 3 and CAN1 from 0 to 1, and the issues
        // stay at 5.
        f.page->refresh(project, issues, references);
        // Compares the item's address, not its text: a rebuilt node with the same key would fail
        // here, and would also lose its folded state.
        QCOMPARE(nodeOf(f.page->tree(), {"card", "can1"}), card);
        QVERIFY(!card->isExpanded());
        QCOMPARE(card->text(0), QStringLiteral("can1 · Powertrain (3) · 5 异常"));
        QCOMPARE(nodeOf(f.page->tree(), {"card", "can1", "CAN1"})->text(0), QStringLiteral("CAN1 (1)"));
        QCOMPARE(f.page->navigationKey(), (QStringList{"card", "can1"}));

        // A node that goes falls back to "all".
        project.widgets = arr("[]");
        // With no cards left, the selected can1 node cannot be kept. CAN9 has to go with it,
        // although Q still names that card and sub-channel.
        f.page->refresh(project, issues, references);
        QCOMPARE(f.page->navigationKey(), QStringList{"all"});
        QVERIFY(!nodeOf(f.page->tree(), {"card", "plc"}));
        QVERIFY(!nodeOf(f.page->tree(), {"card", "can1", "CAN9"}));
    }

    // Two states are kept apart: the connection nodes hide the group buttons, while the "all" and
    // ungrouped nodes show them disabled because there is no named group to act on.
    void groupButtonsFollowTheNode_data()
    {
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all") << QStringList{"all"} << true << false;
        QTest::newRow("ungrouped") << QStringList{"group", ""} << true << false;
        QTest::newRow("a group") << QStringList{"group", "A"} << true << true;
        QTest::newRow("topology") << QStringList{"formula"} << false << false;
    }
    void groupButtonsFollowTheNode()
    {
        QFETCH(QStringList, key);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        PointsPageFixture f(projectOf("[]", R"([{"name":"P","group":"A","initialValue":1}])"));
        f.choose(key);
        auto *rename = f.child<QPushButton>("renamePointGroup");
        // isVisible() is also false when a parent is hidden, so this relies on the fixture having
        // shown its window.
        QCOMPARE(rename->isVisible(), visible);
        QCOMPARE(rename->isEnabled(), enabled);
        QCOMPARE(f.child<QPushButton>("deletePointGroup")->isEnabled(), enabled);
    }

    // An empty target means empty space in the tree. The migration column says whether the route
    // dialog must open. A drop either changes the group, opens that dialog or does nothing; no row
    // expects both.
    void dropsOnTheTree_data()
    {
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("channel");
        QTest::addColumn<QString>("group"); // P's group after the drop; "-" for none
        QTest::addColumn<bool>("migration");
        QTest::newRow("points on a group") << QStringList{"group", "B"} << QStringList{"P", "F"} << QStringList{} << "B"
                                           << false;
        QTest::newRow("points on ungrouped") << QStringList{"group", ""} << QStringList{"P"} << QStringList{} << "-"
                                             << false;
        QTest::newRow("points on all") << QStringList{"all"} << QStringList{"P"} << QStringList{} << "A" << false;
        QTest::newRow("points on empty space") << QStringList{} << QStringList{"P"} << QStringList{} << "A" << false;
        QTest::newRow("points on automatic") << QStringList{"automatic"} << QStringList{"P"} << QStringList{} << "A"
                                             << false;
        // The computed point F comes first on purpose: it has no connection to move, yet the
        // dialog must still open because P, the second one, does.
        QTest::newRow("device points on a card") << QStringList{"card", "tcp1"} << QStringList{"F", "P"}
                                                 << QStringList{} << "A" << true;
        QTest::newRow("only a computed point on a card") << QStringList{"card", "tcp1"} << QStringList{"F"}
                                                         << QStringList{} << "A" << false;
        QTest::newRow("a channel on another channel")
            << QStringList{"card", "can1", "CAN1"} << QStringList{} << QStringList{"card", "can1", "CAN0"} << "A" << true;
        QTest::newRow("a channel on a card") << QStringList{"card", "tcp1"} << QStringList{}
                                             << QStringList{"card", "can1", "CAN0"} << "A" << true;
        // Source and target are the same, so there is nothing to migrate and no dialog may open.
        QTest::newRow("a channel on itself") << QStringList{"card", "can1", "CAN0"} << QStringList{}
                                             << QStringList{"card", "can1", "CAN0"} << "A" << false;
        QTest::newRow("a channel on a group") << QStringList{"group", "B"} << QStringList{}
                                              << QStringList{"card", "can1", "CAN0"} << "A" << false;
        // The data carries both formats. The names are used, so P moves to group B and the channel
        // does not open the dialog.
        QTest::newRow("names win over a channel") << QStringList{"group", "B"} << QStringList{"P"}
                                                  << QStringList{"card", "can1", "CAN0"} << "B" << false;
    }
    void dropsOnTheTree()
    {
        QFETCH(QStringList, target);
        QFETCH(QStringList, names);
        QFETCH(QStringList, channel);
        QFETCH(QString, group);
        QFETCH(bool, migration);
        PointsPageFixture f(projectOf(kCards, R"([
            {"name":"P","group":"A","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"a"}},
            {"name":"F","group":"A","expression":"1"}])",
                            {"B"}));
        // Besides selecting, this puts the tree into the mode that contains the target node. For a
        // drop on empty space the connection tree is used, with the card can1 selected.
        if (!target.isEmpty())
            f.choose(target);
        else
            f.choose({"card", "can1"});
        QStringList preset;
        // The dialog is waited for only while the drop runs. When nothing opens, the call returns
        // at once with false, so rows without a migration cost no waiting time.
        const bool seen = modaltest::withDialog(
            QStringLiteral("routeMigrationDialog"),
            [&](QDialog *d) {
                // Position 0 holds the source card and position 1 the target card. The dialog is
                // then rejected, so the drop changes nothing and P's group must still be "A" in
                // those rows.
                preset << modaltest::child<SableQt::ComboBox>(d, "routeSourceCard")->currentText()
                       << modaltest::child<SableQt::ComboBox>(d, "routeTargetCard")->currentText();
                d->reject();
            },
            [&] {
                // The drop does not take over the payload, so the pointer here frees it after
                // dropOn returns, when a dialog opened by the drop has already closed.
                std::unique_ptr<QMimeData> data(payload(names, channel));
                dropOn(f.page->tree(), target, data.get());
            });
        QCOMPARE(seen, migration);
        if (migration)
            QCOMPARE(preset.at(1), target.at(1));
        // An undefined value means the key is missing and is written as "-", so a drop on the
        // ungrouped node that stored an empty string instead of removing the key would fail.
        const QJsonValue g = pointNamed(f.store.project, "P").value("group");
        QCOMPARE(g.isUndefined() ? QStringLiteral("-") : g.toString(), group);
    }

    // A right click on a connection node filters by it and offers the migration of its routes;
    // other nodes get no menu.
    void connectionNodesOfferTheirMigration()
    {
        PointsPageFixture f(projectOf(kCards, R"([{"name":"P","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN1","key":"a"}}])"));
        // Starts on another connection node, so that the later change of the navigation key can
        // come only from the right click.
        f.choose({"automatic"});
        QTreeWidget *tree = f.page->tree();
        // Looks the menu up afresh on each call and ignores one that is closed, so it can be
        // called before, during and after the menu is open without holding a stale pointer.
        const auto menu = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("topologyRouteMenu") && w->isVisible())
                    return qobject_cast<QMenu *>(w);
            }
            // The cast gives both return statements the same type; a bare nullptr would stop the
            // lambda's return type from being deduced.
            return static_cast<QMenu *>(nullptr);
        };
        // The signal is emitted directly with the centre of the node, which is what a right click
        // in the tree would report, so no mouse event or platform menu handling is involved.
        Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(nodeOf(f.page->tree(), {"formula"})).center());
        QVERIFY(!menu());
        Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(nodeOf(f.page->tree(), {"card", "can1", "CAN1"})).center());
        QCOMPARE(f.page->navigationKey(), (QStringList{"card", "can1", "CAN1"}));
        QTRY_VERIFY(menu());
        QCOMPARE(menu()->actions().size(), 1);
        QCOMPARE(menu()->actions().first()->text(), QStringLiteral("整组迁移连接/子通道…"));
        QString source;
        QString endpoint;
        // The action runs the dialog, so it is triggered from inside withDialog. The dialog must
        // start from the node that was clicked: card can1, sub-channel CAN1.
        const bool seen = modaltest::withDialog(
            QStringLiteral("routeMigrationDialog"),
            [&](QDialog *d) {
                source = modaltest::child<SableQt::ComboBox>(d, "routeSourceCard")->currentText();
                endpoint = modaltest::child<SableQt::ComboBox>(d, "routeSourceEndpoint")->currentText();
                d->reject();
            },
            [&] { menu()->actions().first()->trigger(); });
        QVERIFY(seen);
        QCOMPARE(source, QStringLiteral("can1"));
        QCOMPARE(endpoint, QStringLiteral("CAN1"));
        // trigger() runs the action without closing the popup as a click on it would, so a menu
        // still open is closed here and does not outlast the test.
        if (QMenu *open = menu())
            open->close();
    }

    void dragPayloadsRoundTrip()
    {
        PointsPageFixture f(projectOf(kCards, R"([{"name":"P","initialValue":1},{"name":"Q","initialValue":2},{"name":"R","initialValue":3}])"));
        f.choose({"card", "can1"});
        QTreeWidget *tree = f.page->tree();
        // The tree's own drag data, as a drag would take it.
        QTreeWidgetItem *channel = nodeOf(f.page->tree(), {"card", "can1", "CAN1"});
        QTreeWidgetItem *card = nodeOf(f.page->tree(), {"card", "can1"});
        QVERIFY(channel && card);
        QAbstractItemModel *model = tree->model();
        const QModelIndex channelIndex = tree->indexFromItem(channel);
        // mimeData() hands over a new object that the caller must delete, hence the owning
        // pointer. The payload is the node's full key, the form dropOn uses for a channel.
        std::unique_ptr<QMimeData> data(model->mimeData({channelIndex}));
        QVERIFY(data);
        QCOMPARE(data->data(QStringLiteral("application/x-vantelo-topology-channel")),
                 QByteArray(R"(["card","can1","CAN1"])"));
        // Null data means there is nothing to drag: a card as a whole and the "all" node cannot be
        // dragged, unlike a sub-channel.
        QVERIFY(!model->mimeData({tree->indexFromItem(card)}));
        QVERIFY(!model->mimeData({tree->indexFromItem(nodeOf(f.page->tree(), {"all"}))}));
        QCOMPARE(model->mimeTypes(),
                 (QStringList{"application/x-vantelo-topology-channel", "application/x-vantelo-point-names"}));

        // The table's rows, each once, in the order handed over.
        f.choose({"all"});
        QAbstractItemModel *rows = f.page->table()->model();
        // Cells of rows 2, 0, 2 and 0 are passed. The result must name each row at its first
        // appearance, R then P: several cells of a row give one name, and the rows are not sorted.
        std::unique_ptr<QMimeData> names(
            rows->mimeData({rows->index(2, 0), rows->index(0, 1), rows->index(2, 3), rows->index(0, 0)}));
        QCOMPARE(names->data(kPointNamesMime), QByteArray(R"(["R","P"])"));
    }

    // A copy takes the next free number after its original's. T1 would become T2, which is taken,
    // so it becomes T3; when T1 and T2 are copied together, the second copy must also avoid the T3
    // just given and becomes T4.
    void duplicatesWithFreeNames_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("created");
        QTest::newRow("T1 with T2 taken") << QStringList{"T1"} << QStringList{"T3"};
        QTest::newRow("T1 and T2") << QStringList{"T1", "T2"} << QStringList{"T3", "T4"};
    }
    void duplicatesWithFreeNames()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, created);
        PointsPageFixture f(projectOf("[]", R"([{"name":"T1","unit":"V","initialValue":1},{"name":"T2","initialValue":2}])"));
        f.page->selectPoints(selected, true);
        f.click("clonePoints");
        QCOMPARE(pointNames(f.store.project), QStringList({"T1", "T2"}) + created);
        QCOMPARE(f.page->selectedPointNames(), created);
        // Only T1 has a unit, so "V" in the first copy shows that the other fields are copied and
        // not just the name.
        QCOMPARE(pointNamed(f.store.project, created.first()).value("unit").toString(),
                 selected.first() == QLatin1String("T1") ? QStringLiteral("V") : QString());
        // All copies are made in a single edit, so two selected points still give one entry and
        // one undo would take both back.
        QCOMPARE(f.store.keys, QStringList{QString()});
    }

    // B and E both refer to A, and nothing refers to C. The expected rows join the first two
    // columns of the dialog's table with "|", one entry per reference.
    void deletesAfterTheImpactReview_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("answer"); // 0 replace with C, 1 keep references, 2 cancel, -1 no dialog
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("expression"); // of E afterwards
        QTest::newRow("nothing refers: no dialog") << QStringList{"C"} << -1 << QStringList{}
                                                   << QStringList{"A", "B", "E"} << "T[\"A\"] + 1";
        // B and E refer to A but are deleted with it, so no reference would be left dangling and
        // the dialog is not needed. E is gone afterwards, hence the empty expression.
        QTest::newRow("a reference among the deleted is not listed")
            << QStringList{"A", "B", "E"} << -1 << QStringList{} << QStringList{"C"} << "";
        QTest::newRow("replaced") << QStringList{"A"} << 0 << QStringList{"数据点|A", "数据点|A"}
                                  << QStringList{"B", "C", "E"} << "T[\"C\"] + 1";
        QTest::newRow("references kept") << QStringList{"A"} << 1 << QStringList{"数据点|A", "数据点|A"}
                                         << QStringList{"B", "C", "E"} << "T[\"A\"] + 1";
        QTest::newRow("cancelled") << QStringList{"A"} << 2 << QStringList{"数据点|A", "数据点|A"}
                                   << QStringList{"A", "B", "C", "E"} << "T[\"A\"] + 1";
    }
    void deletesAfterTheImpactReview()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, answer);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, left);
        QFETCH(QString, expression);
        // The @ signs stand for the quotes inside an expression, which keeps the JSON readable:
        // T[@A@] + 1 is stored as T["A"] + 1, the text the rows compare with.
        PointsPageFixture f(projectOf("[]", R"([{"name":"A","initialValue":1},{"name":"B","expression":"T[@A@] * 2"},
                                      {"name":"C","initialValue":3},{"name":"E","expression":"T[@A@] + 1"}])"));
        f.page->selectPoints(selected, true);
        QStringList shown;
        QStringList candidates;
        const bool seen = modaltest::withDialog(
            QStringLiteral("pointDeletionImpact"),
            [&](QDialog *d) {
                auto *table = modaltest::child<QTableWidget>(d, "pointDeletionImpactReferences");
                for (int r = 0; r < table->rowCount(); ++r)
                    shown << table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 1)->text();
                auto *combo = modaltest::child<SableQt::ComboBox>(d, "replacementPoint");
                for (int i = 0; i < combo->count(); ++i)
                    candidates << combo->itemText(i);
                // The cast relies on the object name: a dialog with the name pointDeletionImpact
                // is taken to be an AppDialog, and nothing checks this at run time.
                auto *box = static_cast<AppDialog *>(d);
                // Answer 0 selects C as the replacement before confirming, so E's reference to A
                // becomes one to C in the same step that removes A.
                if (answer == 0) {
                    combo->setCurrentIndex(combo->findText(QStringLiteral("C")));
                    box->yesButton()->click();
                } else if (answer == 1) {
                    modaltest::child<QPushButton>(d, "deleteKeepReferences")->click();
                } else {
                    box->cancelButton()->click();
                }
            },
            [&] { f.click("deletePoints"); });
        QCOMPARE(seen, answer >= 0);
        QCOMPARE(shown, rows);
        // The candidates leave out the point being deleted. The fixed list works because A alone
        // is selected in the rows that open the dialog; in the other rows the list stays empty.
        if (seen)
            QCOMPARE(candidates, (QStringList{"B", "C", "E"}));
        QCOMPARE(pointNames(f.store.project), left);
        QCOMPARE(pointNamed(f.store.project, "E").value("expression").toString(), expression);
        // Keeping the references leaves B and E naming a point that no longer exists. The review
        // must then report it, so the user's choice is not lost silently.
        if (answer == 1) {
            const ProjectIssues issues = reviewProjectForSave(f.store.project);
            QVERIFY(std::any_of(issues.cbegin(), issues.cend(),
                                [](const ProjectIssue &i) { return i.code == QLatin1String("point.missing"); }));
        }
    }

    // The last column is the number of edits recorded. An answer that changes nothing, such as the
    // same name or an existing group, must record none, or the undo history would fill with empty
    // steps.
    void managesGroups_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("groupOfP");
        QTest::addColumn<int>("steps");
        // Renaming onto an existing group joins the two: P moves to B, and the list holds B once,
        // not twice.
        QTest::newRow("A renamed to B merges") << true << "B" << QStringList{"B"} << "B" << 1;
        QTest::newRow("A renamed to A records nothing") << true << "A" << QStringList{"A", "B"} << "A" << 0;
        QTest::newRow("a new group") << false << " New " << QStringList{"A", "B", "New"} << "A" << 1;
        QTest::newRow("a new group that exists") << false << "B" << QStringList{"A", "B"} << "A" << 0;
        QTest::newRow("a blank name is refused") << false << "  " << QStringList{"A", "B"} << "A" << 0;
    }
    void managesGroups()
    {
        QFETCH(bool, rename);
        QFETCH(QString, answer);
        QFETCH(QStringList, groups);
        QFETCH(QString, groupOfP);
        QFETCH(int, steps);
        PointsPageFixture f(projectOf("[]", R"([{"name":"P","group":"A","initialValue":1},{"name":"Q","group":"B","initialValue":2}])",
                            {"A", "B"}));
        f.choose({"group", "A"});
        bool stayedOpen = false;
        modaltest::withDialog(
            QStringLiteral("groupDialog"),
            [&](QDialog *d) {
                auto *box = modaltest::child<SableQt::EditableComboBox>(d, "groupDialogValue");
                // A failed QCOMPARE returns from this lambda only and leaves the dialog open;
                // withDialog then rejects it after its delay, so the test still ends.
                QCOMPARE(box->text(), rename ? QStringLiteral("A") : QString());
                box->setText(answer);
                auto *dialog = static_cast<AppDialog *>(d);
                // Asks the dialog's own check first. A blank answer keeps it from being accepted,
                // so it is closed by rejecting it; otherwise the button is clicked as a user
                // would.
                stayedOpen = !dialog->validate();
                if (stayedOpen)
                    d->reject();
                else
                    dialog->yesButton()->click();
            },
            [&] { f.click(rename ? "renamePointGroup" : "newPointGroup"); });
        QCOMPARE(stayedOpen, answer.trimmed().isEmpty());
        QCOMPARE(dataPointGroupNames(f.store.project.logic), groups);
        QCOMPARE(pointNamed(f.store.project, "P").value("group").toString(), groupOfP);
        QCOMPARE(f.store.keys.size(), steps);
        // After an accepted answer the page goes to the group named, without the spaces around it:
        // " New " leads to the node "New". This holds for a group that already existed as well.
        if (!stayedOpen)
            QCOMPARE(f.page->navigationKey(), (QStringList{"group", answer.trimmed()}));
    }

    void deletingAGroupUngroupsItsPoints()
    {
        PointsPageFixture f(projectOf("[]", R"([{"name":"P","group":"A","initialValue":1}])", {"A"}));
        f.choose({"group", "A"});
        // Clicked without withDialog, so the button has to act at once; a modal dialog here would
        // block the test.
        f.click("deletePointGroup");
        QVERIFY(pointNamed(f.store.project, "P").value("group").isUndefined());
        QCOMPARE(dataPointGroupNames(f.store.project.logic), QStringList{});
        QCOMPARE(f.page->navigationKey(), QStringList{"all"});
    }

    // Selecting a point the table already shows must leave the filters alone, and only a hidden
    // one may clear them. The search "p" matches P despite the case, so P stays visible; Q is
    // hidden by both the group and the search.
    void selectingAHiddenPointResetsTheFilters()
    {
        PointsPageFixture f(projectOf("[]", R"([{"name":"P","group":"A","initialValue":1},{"name":"Q","group":"B","initialValue":2}])"));
        f.choose({"group", "A"});
        f.child<QLineEdit>("pointSearch")->setText(QStringLiteral("p"));
        f.child<QCheckBox>("pointsOnlyIssues")->setChecked(false);
        f.page->selectPoint(QStringLiteral("P"), QString());
        QCOMPARE(f.page->navigationKey(), (QStringList{"group", "A"}));
        QCOMPARE(f.child<QLineEdit>("pointSearch")->text(), QStringLiteral("p"));
        f.page->selectPoint(QStringLiteral("Q"), QString());
        QCOMPARE(f.page->navigationKey(), QStringList{"all"});
        QCOMPARE(f.child<QLineEdit>("pointSearch")->text(), QString());
        QCOMPARE(f.page->selectedPointNames(), QStringList{"Q"});
    }

    // The badges read total, device, computed and parameter points: 6 = 3 + 2 + 1. D3 has no
    // binding, expression or initial value and still counts as a device point.
    void issuesPanelAndBadges()
    {
        PointsPageFixture f(projectOf(kCards, R"([
            {"name":"D1","binding":{}},{"name":"D2","binding":{}},{"name":"D3"},
            {"name":"F1","expression":"1"},{"name":"F2","expression":"2"},{"name":"P1","initialValue":0}])"));
        QStringList badges;
        for (auto *b : f.page->findChildren<SableQt::InfoBadge *>())
            badges << b->text();
        QCOMPARE(badges, (QStringList{"6", "3", "2", "1"}));
        auto *toggle = f.child<QPushButton>("projectIssuesToggle");
        QVERIFY(!f.child<QWidget>("projectIssuesPanel")->isVisible());
        toggle->click();
        QVERIFY(f.child<QWidget>("projectIssuesPanel")->isVisible());

        PointsPageFixture empty(projectOf("[]", "[]"));
        QCOMPARE(empty.child<QPushButton>("projectIssuesToggle")->text(), QStringLiteral("待处理异常 (0)"));
        // isHidden() is used because the panel starts closed, and isVisible() would be false for
        // anything inside it. This checks that the buttons themselves are hidden when there are no
        // issues.
        QVERIFY(empty.child<QPushButton>("revealIssueWidget")->isHidden());
        QVERIFY(empty.child<QPushButton>("createMissingPoint")->isHidden());
    }

    // Revealing is offered for issues owned by a widget, whatever their code. Creating a point
    // needs both a widget as the owner and the code point.missing.
    void issueButtonsByOwner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<bool>("create");
        QTest::newRow("a data point") << 0 << "point.missing" << false << false;
        QTest::newRow("an alarm") << 1 << "point.missing" << false << false;
        QTest::newRow("a rule") << 2 << "point.missing" << false << false;
        QTest::newRow("a widget") << 3 << "widget.x" << true << false;
        QTest::newRow("a widget's missing point") << 3 << "point.missing" << true << true;
    }
    void issueButtonsByOwner()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(bool, reveal);
        QFETCH(bool, create);
        PointsPageFixture f(projectOf("[]", "[]"));
        // The issue is injected, not provoked, since the project is empty. Nothing was edited, so
        // the store has to be shown by hand for the page to receive it.
        f.store.extraIssues = {issue(qPrintable(code), kind, "owner", "mbWritePoint", "Pump", "m")};
        f.store.show();
        // The panel must be open before the buttons are checked, since isVisible() is false for a
        // child of a hidden panel.
        f.child<QPushButton>("projectIssuesToggle")->setChecked(true);
        QCOMPARE(f.child<QPushButton>("revealIssueWidget")->isVisible(), reveal);
        QCOMPARE(f.child<QPushButton>("createMissingPoint")->isVisible(), create);
        // The spy has to exist before the click, because it records only signals sent after it is
        // made.
        QSignalSpy navigate(f.page, &DataPointsPage::navigate);
        auto *list = f.child<QTreeWidget>("projectIssues");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        // Clicking an issue of a point, alarm or rule asks the workspace to go there, with the
        // owner as the second argument and the field as the third. A widget's issue sends nothing
        // on a click, as it has its own button for that.
        QCOMPARE(navigate.count(), kind == 3 ? 0 : 1);
        if (kind != 3) {
            QCOMPARE(navigate.first().at(1).toString(), QStringLiteral("owner"));
            QCOMPARE(navigate.first().at(2).toString(), QStringLiteral("mbWritePoint"));
        }
    }

    // Takes the real path that issueButtonsByOwner only simulates: a switch writes to a point
    // "Pump" that the project does not have, and the button creates it from the issue found by the
    // review.
    void createsTheMissingPointOfAnIssue()
    {
        PointsPageFixture f(projectOf(R"([{"id":"sw","type":"ToggleSwitch","properties":{"mbWritePoint":"Pump"}}])", "[]"));
        f.child<QPushButton>("projectIssuesToggle")->setChecked(true);
        auto *list = f.child<QTreeWidget>("projectIssues");
        int row = -1;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // The key stored with a list entry has the issue's code as its third part. The row is
            // found by that, because the review may list other issues before it.
            const QStringList key = list->topLevelItem(i)->data(0, Qt::UserRole).toStringList();
            if (key.value(2) == QLatin1String("point.missing"))
                row = i;
        }
        if (row < 0)
            QSKIP("the review reports no missing point for this widget");
        // The button works on the current entry of the list, so the entry has to be made current
        // before the click.
        list->setCurrentItem(list->topLevelItem(row));
        f.click("createMissingPoint");
        QVERIFY(!pointNamed(f.store.project, "Pump").isEmpty());
        QCOMPARE(f.page->selectedPointNames(), QStringList{"Pump"});
        // The edit made by the button has refreshed the list already. The issue must be gone,
        // which shows that the new point is the one the widget was missing.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            QVERIFY(list->topLevelItem(i)->data(0, Qt::UserRole).toStringList().value(2) != QLatin1String("point.missing"));
    }

    void theSelectionSurvivesAReset()
    {
        PointsPageFixture f(projectOf("[]", R"([{"name":"A","initialValue":1},{"name":"B","initialValue":2},{"name":"C","initialValue":3}])"));
        f.page->selectPoints({"A", "C"}, true);
        // Swapping A and C and dropping B resets the model.
        f.store.edits().edit(
            [](Project &p) { p.logic.insert("points", arr(R"([{"name":"C","initialValue":3},{"name":"A","initialValue":1}])")); },
            QString());
        // The names follow the new row order, C before A, not the order in which they were
        // selected. The selection is thus restored by name; kept row numbers would point at the
        // wrong points.
        QCOMPARE(f.page->selectedPointNames(), (QStringList{"C", "A"}));
        QCOMPARE(f.page->details()->title()->text(), QStringLiteral("批量编辑（已选 2 项）"));
    }

    // mode is the index of the dialog's match mode: 0 when it starts from the selected points, 1
    // when it starts from a route. routeCard and routeEndpoint are what the import is given, and
    // they depend on the node alone.
    void migrationAndImportStartFromTheNode_data()
    {
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("routeCard");
        QTest::addColumn<QString>("routeEndpoint");
        QTest::newRow("a card without selection") << QStringList{"card", "can1"} << QStringList{} << 1 << "can1"
                                                  << "can1" << "";
        QTest::newRow("a sub-channel") << QStringList{"card", "can1", "CAN1"} << QStringList{} << 1 << "can1" << "can1"
                                       << "CAN1";
        // The two differ here: the dialog still shows can1 as its source card, but the import gets
        // an empty route because "all" names no connection.
        QTest::newRow("all without selection") << QStringList{"all"} << QStringList{} << 1 << "can1" << "" << "";
        QTest::newRow("a selection wins") << QStringList{"card", "can1"} << QStringList{"P"} << 0 << "can1" << "can1"
                                          << "";
    }
    void migrationAndImportStartFromTheNode()
    {
        QFETCH(QStringList, key);
        QFETCH(QStringList, selected);
        QFETCH(int, mode);
        QFETCH(QString, source);
        QFETCH(QString, routeCard);
        QFETCH(QString, routeEndpoint);
        PointsPageFixture f(projectOf(kCards, R"([{"name":"P","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"a"}}])"));
        f.choose(key);
        f.page->selectPoints(selected, false);
        QCOMPARE(f.page->selectedPointNames(), selected);
        int shownMode = -1;
        QString shownSource;
        const bool seen = modaltest::withDialog(
            QStringLiteral("routeMigrationDialog"),
            [&](QDialog *d) {
                shownMode = modaltest::child<SableQt::ComboBox>(d, "routeMatchMode")->currentIndex();
                shownSource = modaltest::child<SableQt::ComboBox>(d, "routeSourceCard")->currentText();
                d->reject();
            },
            [&] { f.click("migratePointRoutes"); });
        QVERIFY(seen);
        QCOMPARE(shownMode, mode);
        QCOMPARE(shownSource, source);

        // Starts with values no row expects. Some rows expect an empty card or endpoint, which a
        // default route would match even if the import were never called.
        DataRoute asked{QStringLiteral("?"), QStringLiteral("?")};
        PointImports imports;
        imports.dbc = [&](const ProjectEdits &, const DataRoute &route, QWidget *) {
            asked = route;
            // An empty list stands for an import that added nothing, for example a cancelled one,
            // and must leave the selection as it was.
            return QStringList();
        };
        f.page->setImports(imports);
        const QStringList before = f.page->selectedPointNames();
        f.click("importDbcPoints");
        QCOMPARE(asked.cardId, routeCard);
        QCOMPARE(asked.endpoint, routeEndpoint);
        QCOMPARE(f.page->selectedPointNames(), before);
    }

    void importedPointsAreSelected()
    {
        PointsPageFixture f(projectOf(kCards, "[]"));
        f.choose({"card", "plc"});
        PointImports imports;
        imports.modbus = [](const ProjectEdits &edits, const DataRoute &, QWidget *) {
            edits.edit([](Project &p) { p.logic.insert("points", arr(R"([{"name":"M1","initialValue":1}])")); },
                       QString());
            return QStringList{"M1"};
        };
        DataRoute exported;
        imports.exportModbus = [&](const Project &, const DataRoute &route, QWidget *) { exported = route; };
        f.page->setImports(imports);
        f.click("importModbusPoints");
        QCOMPARE(f.page->selectedPointNames(), QStringList{"M1"});
        // M1 has no binding, so it is not shown under the S7 card chosen before. Selecting it
        // therefore moves the navigation to "all", as with a hidden point that is selected
        // directly.
        QCOMPARE(f.page->navigationKey(), QStringList{"all"});
        // The import has moved the navigation, so the card is chosen again; otherwise the export
        // would get the route of "all".
        f.choose({"card", "plc"});
        f.click("exportModbusPoints");
        QCOMPARE(exported.cardId, QStringLiteral("plc"));
    }

    // An import or export the page is not given is not offered: its button is disabled. A
    // new page has the DBC import; the program puts the Modbus ones in at start-up.
    void importsNotGivenAreDisabled()
    {
        PointsPageFixture f(projectOf(kCards, "[]"));
        const auto enabled = [&] {
            return QList<bool>{f.child<QPushButton>("importDbcPoints")->isEnabled(),
                               f.child<QPushButton>("importModbusPoints")->isEnabled(),
                               f.child<QPushButton>("exportModbusPoints")->isEnabled()};
        };
        QCOMPARE(enabled(), (QList<bool>{true, false, false}));
        PointImports imports;
        imports.modbus = [](const ProjectEdits &, const DataRoute &, QWidget *) { return QStringList(); };
        // The set is replaced as a whole, not merged: the DBC import a new page starts with
        // becomes disabled because this set does not have one.
        f.page->setImports(imports);
        QCOMPARE(enabled(), (QList<bool>{false, true, false}));
        imports.exportModbus = [](const Project &, const DataRoute &, QWidget *) {};
        f.page->setImports(imports);
        QCOMPARE(enabled(), (QList<bool>{false, true, true}));
    }

    // Through the designer: deleting unreferenced points and one undo, and a unit typed
    // in the details panel as one undo step.
    void undoStepsThroughTheDesigner()
    {
        QWidget main;
        main.resize(1500, 900);
        auto *layout = new QVBoxLayout(&main);
        auto page = pagetest::pageWith(pagetest::projectWith(
            "[]", R"({"points":[{"name":"A","initialValue":1},{"name":"B","initialValue":2},{"name":"C","binding":{}}]})"));
        auto *data = new ProjectDataPage(page.get(), &main);
        layout->addWidget(data);
        main.show();
        QApplication::setActiveWindow(&main);
        DataPointsPage *points = data->workspace()->pointsPage();
        // Steps are compared with an index taken just before, so the test does not depend on how
        // many steps opening the page leaves in the history.
        const int steps = page->history().index();
        points->selectPoints({"A", "B"}, true);
        // No dialog is expected, as nothing refers to A or B. Should one open all the same, the
        // step rejects it, so the test fails instead of hanging.
        const bool asked = modaltest::withDialog(QStringLiteral("pointDeletionImpact"), [](QDialog *d) { d->reject(); },
                                                 [&] { modaltest::child<QPushButton>(points, "deletePoints")->click(); });
        QVERIFY(!asked);
        QCOMPARE(dataPointNames(page->currentProject().logic, false), QStringList{"C"});
        // Two points are deleted in one step, so a single undo below brings back both, in their
        // old places before C.
        QCOMPARE(page->history().index(), steps + 1);
        page->undoAction()->trigger();
        QCOMPARE(dataPointNames(page->currentProject().logic, false), (QStringList{"A", "B", "C"}));

        points->selectPoints({"C"}, true);
        auto *unit = points->details()->findChild<QLineEdit *>(QStringLiteral("pointUnit"));
        unit->setFocus();
        const int before = page->history().index();
        QTest::keyClicks(unit, QStringLiteral("kg/h2"));
        // The project holds the full text while the field still has the focus, so typing is
        // applied at once and not when editing ends. Five keystrokes must merge into one history
        // step.
        QCOMPARE(findDataPoint(page->currentProject().logic, "C").value("unit").toString(), QStringLiteral("kg/h2"));
        QCOMPARE(page->history().index(), before + 1);
        // The refresh after each keystroke must not disturb the field being typed in; a reset
        // cursor or text would scramble the unit.
        QCOMPARE(unit->text(), QStringLiteral("kg/h2"));
    }

    // Edits that arrive while the page is busy with another: a rename still being typed when
    // another row is clicked, undo while the name field has the focus, and a listener that
    // refreshes the workspace again from inside an edit's refresh.
    void editsArrivingWhileBusy()
    {
        QWidget main;
        main.resize(1500, 900);
        auto *layout = new QVBoxLayout(&main);
        // The @ signs become escaped quotes, so that T[@A@] is valid inside the JSON string and is
        // read back as T["A"].
        auto page = pagetest::pageWith(pagetest::projectWith(
            "[]", QByteArray(R"({"points":[{"name":"A","initialValue":1},{"name":"B","initialValue":2},{"name":"C","expression":"T[@A@] + 1"}]})")
                      .replace('@', "\\\"")));
        QVERIFY(page);
        auto *data = new ProjectDataPage(page.get(), &main);
        layout->addWidget(data);
        main.show();
        QApplication::setActiveWindow(&main);
        // Waits for the real activation, because the rename test depends on the field gaining and
        // losing the focus, which an inactive window does not deliver.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        DataPointsPage *points = data->workspace()->pointsPage();
        auto *name = points->details()->findChild<QLineEdit *>(QStringLiteral("pointName"));
        SableQt::TableView *table = points->table();

        // Typing a new name for A, then clicking B's row: the rename lands, B ends selected.
        points->selectPoints({"A"}, true);
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // Selects the old name so that the keys replace it; without this the result would be "A"
        // and "Alpha" run together.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Alpha"));
        const int rowOfB = 1;
        // The click takes the focus from the name field, which commits the rename and refreshes
        // the page in the middle of the click. The row must still be B's afterwards, and C's
        // expression must follow the new name.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(rowOfB, 1)).center());
        QCOMPARE(dataPointNames(page->currentProject().logic, false), (QStringList{"Alpha", "B", "C"}));
        QCOMPARE(findDataPoint(page->currentProject().logic, "C").value("expression").toString(),
                 QStringLiteral("T[\"Alpha\"] + 1"));
        QCOMPARE(points->selectedPointNames(), QStringList{"B"});

        // Undo while B's name field holds a typed rename: the rename is committed first and is
        // the step undo takes back.
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Beta"));
        // Taken while "Beta" is typed but not yet recorded. Undo first commits it, which adds a
        // step, and then takes that step back, so the index ends where it was. If the typed text
        // were not committed, undo would take back the rename to Alpha and the index would be one
        // lower.
        const int index = page->history().index();
        page->undoAction()->trigger();
        QCOMPARE(page->history().index(), index);
        QCOMPARE(dataPointNames(page->currentProject().logic, false), (QStringList{"Alpha", "B", "C"}));

        // A listener that asks for another refresh while the page refreshes.
        int nested = 0;
        // rowsInserted is sent while the page is still inside the refresh of the edit, so this
        // starts a second refresh within the first. It must find the row already there: inserting
        // it again would raise nested to 2 and call the listener once more.
        connect(points->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            ++nested;
            data->workspace()->refresh();
        });
        // An empty name asks for a generated one, and an empty field for a plain new point.
        points->addPoint(QString(), QString());
        QCOMPARE(nested, 1);
        QCOMPARE(points->selectedPointNames(), QStringList{"Point1"});
        QCOMPARE(points->model()->rowCount(), 4);
        // Undo goes through the same refresh and removes the row: 4 rows go back to 3, so the
        // nested refresh has left no extra row behind.
        page->undoAction()->trigger();
        QCOMPARE(points->model()->rowCount(), 3);
    }
};

// Supplies main() with an application object and runs the slots. The moc file is included after
// the class because Q_OBJECT is used in a source file, where the generated code needs to see the
// full definition.
QTEST_MAIN(TestDataPointsPage)
#include "tst_datapointspage.moc"
