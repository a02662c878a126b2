// The point table model under the model tester: what each kind of project change
// announces, the row texts and states, the navigation keys, the filter, the drag payload,
// and seeded random edits whose announcements alone rebuild the table.
#include "core/project/project.h"
#include "studio/review/projectreview.h"
#include "studio/workspace/pointtablemodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vtl;

namespace {

// One CAN card with a single channel and one S7 card. Automatic matching depends on this: a CAN
// point without a card can only mean can1, and a point on can1 without an endpoint can only mean
// CAN0. A second CAN card or channel would change the expected texts.
QJsonArray cards()
{
    return QJsonDocument::fromJson(R"([
        {"id":"can1","type":"CanConfigCard","properties":{"canChannels":[{"id":"CAN0"}]}},
        {"id":"plc","type":"S7ConfigCard","properties":{}}])")
        .array();
}

QJsonObject point(const QString &name, const QJsonObject &extra = {})
{
    // A point that names no binding, expression or initialValue gets a CAN binding on can1, with
    // the key made from its name: A gives 0x1A0.A. Extras such as a unit or a group keep that
    // default, while one of the three kind fields suppresses it. The name argument replaces any
    // name in extra.
    QJsonObject p = extra;
    p.insert(QStringLiteral("name"), name);
    if (!p.contains(QStringLiteral("binding")) && !p.contains(QStringLiteral("expression"))
        && !p.contains(QStringLiteral("initialValue")))
        p.insert(QStringLiteral("binding"), QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"},
                                                       {"key", QString(QStringLiteral("0x1A0.") + name)}});
    return p;
}

Project projectOfPoints(const QList<QJsonObject> &points)
{
    // The list is always inserted, even when empty, and its order is the row order the tests
    // expect.
    Project p;
    p.widgets = cards();
    QJsonArray array;
    for (const QJsonObject &o : points)
        array.append(o);
    p.logic.insert(QStringLiteral("points"), array);
    return p;
}

Project named(const QStringList &names)
{
    // These points differ only in their name and the key derived from it, so renaming one also
    // changes its source.
    QList<QJsonObject> points;
    for (const QString &n : names)
        points << point(n);
    return projectOfPoints(points);
}

QStringList names(const PointTableModel &model)
{
    // Reads column 1 through the model as a view would, not from the model's row structures.
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 1).data().toString();
    return out;
}

// Everything a view shows of one row.
QStringList shown(const QAbstractItemModel &model, int row)
{
    // The tooltip is added to the column texts because it carries the issue messages; a changed
    // message alone would otherwise go unnoticed.
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.index(row, c).data().toString();
    out << model.index(row, 0).data(Qt::ToolTipRole).toString();
    return out;
}

// A table kept up to date from the model's announcements alone.
class Mirror
{
public:
    explicit Mirror(const QAbstractItemModel *model)
        : m_model(model)
    {
        // Takes the starting rows before listening, so the mirror is right even on a model that is
        // already filled.
        reread();
        // The signal arrives after the model has the new rows, so they can be read at once. Going
        // upwards puts each at its final place: for 2-3, row 2 is inserted first and row 3 after
        // it.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context, [this](const QModelIndex &, int first, int last) {
            for (int r = first; r <= last; ++r)
                rows.insert(r, shown(*m_model, r));
        });
        // Both ends are inclusive, so 1-2 removes two rows.
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int first, int last) { rows.remove(first, last - first + 1); });
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, [this] { reread(); });
        // The whole row is read again whatever columns were announced. A row that changed without
        // an announcement keeps its old texts here, and that is the difference the random test
        // looks for.
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             for (int r = from.row(); r <= to.row(); ++r)
                                 rows[r] = shown(*m_model, r);
                         });
    }

    void reread()
    {
        rows.clear();
        for (int r = 0; r < m_model->rowCount(); ++r)
            rows << shown(*m_model, r);
    }

    QList<QStringList> rows;

private:
    const QAbstractItemModel *m_model;
    // Context object of the connections: when the mirror goes, they are cut, so the lambdas cannot
    // run on a dead mirror. As the last member it is destroyed before the rows they write to.
    QObject m_context;
};

struct Spies
{
    // Recording starts here, so a test creates this after its first rebuild when that filling
    // should not be counted.
    explicit Spies(PointTableModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , changed(model, &QAbstractItemModel::dataChanged)
        , reset(model, &QAbstractItemModel::modelReset)
    {
    }
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy reset;

    QString summary() const
    {
        // The entries are grouped by signal, not in the order of emission: insertions, removals,
        // changes, then reset. Argument 0 of the row signals is the parent index, so the row range
        // is in 1 and 2.
        QStringList out;
        for (const QList<QVariant> &a : inserted)
            out << QStringLiteral("insert %1-%2").arg(a.at(1).toInt()).arg(a.at(2).toInt());
        for (const QList<QVariant> &a : removed)
            out << QStringLiteral("remove %1-%2").arg(a.at(1).toInt()).arg(a.at(2).toInt());
        for (const QList<QVariant> &a : changed) {
            const auto from = a.at(0).value<QModelIndex>();
            const auto to = a.at(1).value<QModelIndex>();
            // Written as row:column of both corners, so a full change of row 3 reads "change
            // 3:0-3:7".
            out << QStringLiteral("change %1:%2-%3:%4").arg(from.row()).arg(from.column()).arg(to.row()).arg(to.column());
        }
        // Named once however many resets were recorded.
        if (!reset.isEmpty())
            out << QStringLiteral("reset");
        return out.join(QLatin1String(", "));
    }
};

bool rebuild(PointTableModel &model, const Project &project, const ProjectIssues &issues = {},
             const QList<PointReference> &references = {})
{
    // Passes on the model's answer, which is true when it had to reset and false when narrower
    // announcements, or none, were enough.
    return model.rebuild(project, issues, references);
}

// The default code is a plain issue that only marks the row. The code point.source has an extra
// effect, covered in its own test below.
ProjectIssue pointIssue(const QString &name, const QString &message, const QString &code = QStringLiteral("point.x"))
{
    ProjectIssue issue;
    issue.code = code;
    issue.subjectKind = ProjectIssue::DataPoint;
    issue.subject = name;
    issue.message = message;
    return issue;
}

} // namespace

class TestPointTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void announcesOnlyWhatChanged_data()
    {
        // The announced texts use the format of Spies::summary(). One inserted run, one removed
        // run or one changed row is announced as such; two rows that differ at unchanged count, as
        // in the swap and the double rename, lead to a reset.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("wasReset");
        QTest::addColumn<QString>("announced");
        const QStringList five{"A", "B", "C", "D", "E"};
        // Filling an empty model needs no reset, since all five rows form one inserted run.
        QTest::newRow("first fill is an insertion") << QStringList{} << five << false << "insert 0-4";
        QTest::newRow("append one") << five << QStringList{"A", "B", "C", "D", "E", "F"} << false << "insert 5-5";
        // A, B match at the front and C, D, E at the back, which leaves X, Y as the run at rows 2
        // and 3.
        QTest::newRow("insert in the middle") << five << QStringList{"A", "B", "X", "Y", "C", "D", "E"} << false
                                              << "insert 2-3";
        QTest::newRow("delete the second and third") << five << QStringList{"A", "D", "E"} << false << "remove 1-2";
        QTest::newRow("delete the last") << five << QStringList{"A", "B", "C", "D"} << false << "remove 4-4";
        QTest::newRow("delete everything") << five << QStringList{} << false << "remove 0-4";
        // The count is the same and only row 3 differs, so this is a change over columns 0 to 7,
        // not a removal followed by an insertion.
        QTest::newRow("rename the fourth") << five << QStringList{"A", "B", "C", "Z", "E"} << false
                                           << "change 3:0-3:7";
        QTest::newRow("swap two") << five << QStringList{"A", "C", "B", "D", "E"} << true << "reset";
        QTest::newRow("rename two at once") << five << QStringList{"A", "X", "Y", "D", "E"} << true << "reset";
        QTest::newRow("nothing changed") << five << five << false << "";
    }
    void announcesOnlyWhatChanged()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, wasReset);
        QFETCH(QString, announced);
        PointTableModel model;
        // The tester checks the model's signals and indexes during the rebuilds and reports a
        // broken model rule as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Fills the model before the spies exist. Going from empty to the first list must never be
        // a reset.
        QVERIFY(!rebuild(model, named(before)));
        Spies spies(&model);
        QCOMPARE(rebuild(model, named(after)), wasReset);
        QCOMPARE(spies.summary(), announced);
        QCOMPARE(names(model), after);
    }

    void aUnitOrGroupEditChangesItsRowAlone()
    {
        PointTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Kept as a list so that single fields can be edited between rebuilds while the names, and
        // so the identity of the rows, stay the same.
        QList<QJsonObject> points{point("A"), point("B"), point("C")};
        rebuild(model, projectOfPoints(points));
        Spies spies(&model);
        points[1].insert(QStringLiteral("unit"), QStringLiteral("°C"));
        QVERIFY(!rebuild(model, projectOfPoints(points)));
        // The group is stored with blanks around it; the row shows it trimmed.
        points[2].insert(QStringLiteral("group"), QStringLiteral(" Motor "));
        QVERIFY(!rebuild(model, projectOfPoints(points)));
        // Two rebuilds give two announcements, each for one row across the columns, since an
        // edited field may show in more than its own column.
        QCOMPARE(spies.summary(), QStringLiteral("change 1:0-1:7, change 2:0-2:7"));
        QCOMPARE(model.index(1, PointTableModel::Unit).data().toString(), QStringLiteral("°C"));
        QCOMPARE(model.index(2, PointTableModel::Group).data().toString(), QStringLiteral("Motor"));
    }

    void showsIssuesAndReferences()
    {
        PointTableModel model;
        // Two messages belong to A and must be joined in this order. The issue for B has no row to
        // land on, and the last one names A but has an alarm as its subject, so it must not appear
        // in the point's tooltip.
        const ProjectIssues issues{pointIssue("A", "first"), pointIssue("B", "other"), pointIssue("A", "second"),
                                   [] {
                                       ProjectIssue alarm = pointIssue("A", "an alarm's");
                                       alarm.subjectKind = ProjectIssue::Alarm;
                                       return alarm;
                                   }()};
        QList<PointReference> references;
        // All three references come from different widgets but name the point A, so A counts 3 and
        // C counts 0.
        for (int i = 0; i < 3; ++i)
            references << PointReference{ProjectIssue::Widget, QStringLiteral("w%1").arg(i), "binding", "A", "w"};
        rebuild(model, named({"A", "C"}), issues, references);
        QCOMPARE(model.index(0, PointTableModel::Status).data().toString(), QStringLiteral("异常"));
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("first\nsecond"));
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        // The issue icon belongs to the first column only, so a view does not repeat it along the
        // row.
        QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.index(0, PointTableModel::References).data().toInt(), 3);
        QCOMPARE(model.index(1, PointTableModel::Status).data().toString(), QStringLiteral("正常"));
        // A row without issues returns no value at all, not an empty text.
        QVERIFY(!model.index(1, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.index(1, PointTableModel::References).data().toInt(), 0);
        // The point name is available under Qt::UserRole from a column other than the name's, so a
        // caller holding such an index need not go back to column 1.
        QCOMPARE(model.index(1, 5).data(Qt::UserRole).toString(), QStringLiteral("C"));
        QVERIFY(!model.index(1, 1).data(Qt::EditRole).isValid());
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
        // The columns run from 0 to 7, so 8 is the first index past the end and gives an empty
        // title.
        QCOMPARE(model.headerData(8, Qt::Horizontal).toString(), QString());
        QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    }

    void rowsOfEachKind_data()
    {
        // A key in matches or misses is a navigation path with its parts joined by |.
        // "card|can1|CAN1" means card, connection, endpoint, and "group|" means the points without
        // a group.
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("unassigned");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QStringList>("misses");
        QTest::newRow("card without endpoint resolves its only channel")
            << point("P", {{"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}, {"key", "x"}}}})
            << 0 << "can1 / CAN0" << "" << "CAN0" << false << QStringList{"card|can1", "card|can1|CAN0", "all"}
            << QStringList{"automatic", "unassigned", "card|can1|CAN1", "formula"};
        // The point still belongs under the name of the card it asks for, although it is
        // unassigned as well, so it can be found by either path.
        QTest::newRow("a card the check cannot find")
            << point("P", {{"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "gone"}, {"key", "x"}}}})
            << 0 << "gone" << "" << "" << true << QStringList{"unassigned", "card|gone"}
            << QStringList{"automatic", "card|can1"};
        // No card is given. The point is listed as automatic and also under the card it resolved
        // to, so the two paths overlap.
        QTest::newRow("automatic, resolved to the one CAN card")
            << point("P", {{"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"key", "x"}}}}) << 0
            << "自动匹配连接 · can1 / CAN0" << "" << "CAN0" << false << QStringList{"automatic", "card|can1"}
            << QStringList{"unassigned"};
        QTest::newRow("parameter shows its value text") << point("P", {{"initialValue", true}}) << 2 << "" << "True"
                                                        << "" << false << QStringList{"parameter", "group|"}
                                                        << QStringList{"formula", "card|can1"};
        // The leftover Modbus binding has no matching card and would make a device point
        // unassigned. The expression decides the kind, so the binding has no say here.
        QTest::newRow("calculated point shows its expression")
            << point("P", {{"expression", "T[\"A\"] + 1"}, {"binding", QJsonObject{{"parseMode", "Modbus"}}}}) << 1
            << "" << "T[\"A\"] + 1" << "" << false << QStringList{"formula"} << QStringList{"automatic", "unassigned"};
        // Built directly because point() would add a CAN binding to an object without one.
        QTest::newRow("neither binding nor expression counts as a device point")
            << QJsonObject{{"name", "P"}} << 0 << "自动匹配连接" << "" << "" << true << QStringList{"unassigned"}
            << QStringList{"automatic", "formula"};
        QTest::newRow("a blank expression is no calculation")
            << QJsonObject{{"name", "P"}, {"expression", "  "}} << 0 << "自动匹配连接" << "" << "" << true
            << QStringList{"unassigned"} << QStringList{"formula"};
        // Group names are matched with their case, so G is not found under g, and a grouped point
        // is not listed among the ungrouped.
        QTest::newRow("grouped") << point("P", {{"group", "G"}, {"initialValue", 3}}) << 2 << "" << "3" << "" << false
                                 << QStringList{"group|G"} << QStringList{"group|", "group|g"};
    }
    void rowsOfEachKind()
    {
        QFETCH(QJsonObject, object);
        QFETCH(int, kind);
        QFETCH(QString, connection);
        QFETCH(QString, source);
        QFETCH(QString, endpoint);
        QFETCH(bool, unassigned);
        QFETCH(QStringList, matches);
        QFETCH(QStringList, misses);
        PointTableModel model;
        rebuild(model, projectOfPoints({object}));
        const PointRow &row = model.rows().at(0);
        QCOMPARE(int(row.kind), kind);
        QCOMPARE(model.index(0, PointTableModel::Kind).data().toString(), pointKindText(row.kind));
        QCOMPARE(model.index(0, PointTableModel::Connection).data().toString(), connection);
        // For device points the source text is not compared, which is why those rows leave the
        // column empty.
        if (kind != 0)
            QCOMPARE(model.index(0, PointTableModel::Source).data().toString(), source);
        QCOMPARE(row.endpoint, endpoint);
        QCOMPARE(row.unassigned, unassigned);
        // split() keeps empty parts, so "group|" becomes the two parts "group" and "", which
        // differs from "group" alone. The key is printed on failure to tell which path went wrong.
        for (const QString &key : matches)
            QVERIFY2(row.matchesNavigation(key.split(QLatin1Char('|'))), qPrintable(key));
        for (const QString &key : misses)
            QVERIFY2(!row.matchesNavigation(key.split(QLatin1Char('|'))), qPrintable(key));
    }

    void aSourceIssueMakesThePointUnassigned()
    {
        PointTableModel model;
        // The binding itself resolves to can1, so only the issue code point.source can make this
        // point unassigned. It stays listed under its card too.
        rebuild(model, named({"A"}), {pointIssue("A", "bad route", "point.source")});
        QVERIFY(model.rows().at(0).unassigned);
        QVERIFY(model.rows().at(0).matchesNavigation({"unassigned"}));
        QVERIFY(model.rows().at(0).matchesNavigation({"card", "can1"}));
    }

    void filtersByNavigationIssuesAndSearch()
    {
        PointTableModel model;
        // Each search below hits a different field: a name, a parse mode or address, an expression
        // and a unit.
        QList<QJsonObject> points{point("Speed"),
                                  point("Plc", {{"binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"},
                                                                        {"s7Address", "DB1.DBD0"}}}}),
                                  point("Sum", {{"expression", "T[\"Speed\"] * 2"}}),
                                  point("Limit", {{"initialValue", 5}, {"unit", "rpm"}})};
        rebuild(model, projectOfPoints(points), {pointIssue("Sum", "cycle")});
        // Created without an owner in the test; the model is its parent and deletes it.
        auto *filter = new PointFilter(&model);
        // Declared after the model, so it is destroyed first and never watches a filter that is
        // already gone.
        QAbstractItemModelTester tester(filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(filter->parent(), &model);
        QVERIFY(filter->dynamicSortFilter());
        const auto visible = [filter] {
            QStringList out;
            for (int r = 0; r < filter->rowCount(); ++r)
                out << filter->index(r, 1).data().toString();
            return out;
        };
        QCOMPARE(visible(), (QStringList{"Speed", "Plc", "Sum", "Limit"}));
        // The name Plc does not contain s7, so the hit comes from its other texts, and in lower
        // case against S7.
        filter->setFilter({}, QStringLiteral("s7"), false);
        QCOMPARE(visible(), QStringList{"Plc"});
        // Finds Speed by its name and Sum through the expression that refers to it, again ignoring
        // case.
        filter->setFilter({}, QStringLiteral("SPEED"), false);
        QCOMPARE(visible(), (QStringList{"Speed", "Sum"}));
        filter->setFilter({}, QString(), true);
        QCOMPARE(visible(), QStringList{"Sum"});
        // The conditions are combined with and: Limit is the only parameter and has no issue, so
        // nothing is left.
        filter->setFilter({QStringLiteral("parameter")}, QString(), true);
        QCOMPARE(visible(), QStringList{});
        filter->setFilter({QStringLiteral("parameter")}, QStringLiteral("RPM"), false);
        QCOMPARE(visible(), QStringList{"Limit"});

        // The same values again announce nothing; a rebuild keeps the filter.
        QSignalSpy layout(filter, &QAbstractItemModel::rowsRemoved);
        // Together with the spy for removed rows this catches a refilter that would show up as
        // removals or as a reset.
        QSignalSpy reset(filter, &QAbstractItemModel::modelReset);
        filter->setFilter({QStringLiteral("parameter")}, QStringLiteral("RPM"), false);
        QCOMPARE(layout.count() + reset.count(), 0);
        points.append(point("Limit2", {{"initialValue", 1}, {"unit", "rpm"}}));
        // The filter set before is applied to the new rows without another call: Limit2 is a
        // parameter with the unit rpm, so it appears as well.
        rebuild(model, projectOfPoints(points));
        QCOMPARE(visible(), (QStringList{"Limit", "Limit2"}));
    }

    void dragsTheNamesOfTheRowsOnce()
    {
        PointTableModel model;
        rebuild(model, named({"A", "B", "C", "D"}));
        QCOMPARE(model.mimeTypes(), QStringList{"application/x-vantelo-point-names"});
        // Row 2 occurs twice through different columns, and the last index is invalid. The names
        // follow the first appearance in the selection, not the table order, so rows 2, 0, 2, 3
        // give C, A, D.
        const QModelIndexList indexes{model.index(2, 0), model.index(0, 1), model.index(2, 3), model.index(3, 0),
                                      QModelIndex()};
        // mimeData() hands the new object to the caller, so the test has to delete it.
        std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
        QCOMPARE(mime->data(QStringLiteral("application/x-vantelo-point-names")), QByteArray(R"(["C","A","D"])"));
    }

    // Random edits of a point list: after each rebuild the rows are the new rows, and a
    // table that follows the announcements alone shows exactly what the model holds.
    void seededEditsLeaveTheNewRows()
    {
        // A fixed seed gives a repeatable run, so a failure can be replayed. 60 seeds with 40
        // steps make 2400 rebuilds.
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random(seed);
            PointTableModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            // Starts on the empty model and is never told to reread by the test, so what it holds
            // later comes from the signals.
            Mirror mirror(&model);
            QList<QJsonObject> points;
            // One counter serves both new and renamed points, so these two edits never produce a
            // name that was used before.
            int next = 0;
            for (int step = 0; step < 40; ++step) {
                const int n = int(points.size());
                switch (random.bounded(7)) {
                case 0:
                    // The bound is exclusive, so n + 1 allows position n, which appends and also
                    // works on an empty list.
                    points.insert(int(random.bounded(n + 1)), point(QStringLiteral("P%1").arg(next++)));
                    break;
                case 1:
                    if (n > 0)
                        points.removeAt(int(random.bounded(n)));
                    break;
                case 2:
                    if (n > 0) {
                        const int from = int(random.bounded(n));
                        // Removes one to three neighbours, limited to what is left: with 5 points
                        // and from at 4, only one goes.
                        points.remove(from, qMin(n - from, int(random.bounded(1, 4))));
                    }
                    break;
                case 3:
                    if (n > 0)
                        points[int(random.bounded(n))].insert(QStringLiteral("name"), QStringLiteral("R%1").arg(next++));
                    break;
                case 4:
                    // Both positions may turn out equal, which leaves the list as it was and
                    // exercises a rebuild without changes.
                    if (n > 1)
                        points.swapItemsAt(int(random.bounded(n)), int(random.bounded(n)));
                    break;
                case 5:
                    // The step number makes the unit new each time, so this edit always alters the
                    // row.
                    if (n > 0)
                        points[int(random.bounded(n))].insert(QStringLiteral("unit"), QStringLiteral("u%1").arg(step));
                    break;
                default:
                    // Turns a row into a parameter under the name of a randomly chosen row. When
                    // that is a different row, the list holds the same name twice, so the model
                    // has to cope with duplicates.
                    if (n > 0)
                        points[int(random.bounded(n))] = point(points.at(int(random.bounded(n))).value("name").toString(),
                                                               {{"initialValue", step}});
                    break;
                }
                ProjectIssues issues;
                // n is the count before the edit, so after a removal the index can lie past the
                // end. value() then returns an empty object and the issue gets an empty name,
                // where at() would assert.
                if (n > 0 && random.bounded(3) == 0)
                    issues << pointIssue(points.value(int(random.bounded(n))).value("name").toString(), "issue");
                const Project project = projectOfPoints(points);
                model.rebuild(project, issues, {});
                // A model filled once from the same input serves as the reference, because it
                // carries no state from earlier steps.
                PointTableModel fresh;
                fresh.rebuild(project, issues, {});
                QCOMPARE(model.rowCount(), fresh.rowCount());
                for (int r = 0; r < fresh.rowCount(); ++r) {
                    QCOMPARE(shown(model, r), shown(fresh, r));
                    // value() gives an empty list when the mirror is too short, so a missing row
                    // fails the comparison instead of reading out of range.
                    QCOMPARE(mirror.rows.value(r), shown(fresh, r));
                }
                // The loop stops at the reference's rows; this also catches rows the mirror kept
                // after a missed removal.
                QCOMPARE(mirror.rows.size(), fresh.rowCount());
            }
        }
    }

    void kindsFollowTheProjectClassifier_data()
    {
        // The numbers are the PointKind values: 0 for a device point, 1 for a calculated point and
        // 2 for a parameter.
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<int>("kind");
        // The presence of the key decides, not its value, so an explicit null is still a
        // parameter.
        QTest::newRow("initialValue null is a parameter") << QJsonObject{{"initialValue", QJsonValue::Null}} << 2;
        QTest::newRow("initialValue wins over an expression")
            << QJsonObject{{"initialValue", 1}, {"expression", "1"}} << 2;
        // An expression with content takes precedence over a binding, even over an empty one.
        QTest::newRow("binding and expression: calculated")
            << QJsonObject{{"binding", QJsonObject{}}, {"expression", "1"}} << 1;
        QTest::newRow("binding, blank expression: device") << QJsonObject{{"binding", QJsonObject{}}, {"expression", " "}}
                                                           << 0;
        // Only a text counts as an expression; the number 5 is ignored and the point falls back to
        // the device kind.
        QTest::newRow("expression that is no text: device") << QJsonObject{{"expression", 5}} << 0;
        QTest::newRow("nothing: device") << QJsonObject{} << 0;
    }
    void kindsFollowTheProjectClassifier()
    {
        QFETCH(QJsonObject, object);
        QFETCH(int, kind);
        QCOMPARE(int(pointKind(object)), kind);
        // A value outside the three kinds gives an empty text, so a kind from a bad cast shows
        // nothing in the table.
        QCOMPARE(pointKindText(PointKind(7)), QString());
    }
};

QTEST_MAIN(TestPointTableModel)
#include "tst_pointtablemodel.moc"
