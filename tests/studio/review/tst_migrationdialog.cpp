// The route migration dialog: presets from points and route keys, the source and target
// choosers, the preview with its check boxes, followers and summary, applying and its
// errors; the points page entry, and the card edit entry with and without changed routes,
// end to end through the designer's undo history.
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "studio/designer/designerpage.h"
#include "studio/review/migrationdialog.h"
#include "studio/workspace/modaltestkit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Text that does not parse, or whose root is not an array, gives an empty array without any
// message, so a typo in a fixture shows only in the checks that use it.
QJsonArray arr(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// can1 with channels CAN0 (Motor) and CAN1, a TCP client with one target, a serial card
// in a group box, an S7 card, can2 with one channel. P on can1/CAN0, Q on can1/CAN1, A
// automatic and unresolved (several cards serve it), Z on a card that is gone, F computed
// from P, G from P and Q, Par a parameter; on the canvas a display on CAN0, a chart curve
// on CAN1 and a display on a channel the card does not list.
Project migrationProject()
{
    // The order of the widgets matters, since the choosers list the cards in this order and can1
    // becomes the default target. ser1 sits inside the group box, so it is found only by a search
    // that goes into children. The curve keys count from 0: "_curve_1_" is the one the preview
    // calls "曲线 2".
    Project p;
    p.widgets = arr(R"([
        {"id":"can1","type":"CanConfigCard","properties":{"canChannels":[{"id":"CAN0","name":"Motor"},{"id":"CAN1"}]}},
        {"id":"tcp1","type":"TcpConfigCard","properties":{"defaultMode":"客户端","tcpTargets":[{"name":"PLC","host":"10.0.0.5","port":502}]}},
        {"id":"box","type":"GroupBox","properties":{},"children":[{"id":"ser1","type":"SerialConfigCard","properties":{}}]},
        {"id":"plc","type":"S7ConfigCard","properties":{}},
        {"id":"can2","type":"CanConfigCard","properties":{"canChannels":[{"id":"CAN0"}]}},
        {"id":"n1","type":"NumericDisplay","properties":{},"binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"0x1A0.S"}},
        {"id":"rt","type":"RealtimeChart","properties":{"curveCount":2,"_curve_1_parseMode":"CAN 信号名称","_curve_1_sourceCardId":"can1","_curve_1_sourceEndpoint":"CAN1","_curve_1_key":"0x1A0.T"}},
        {"id":"lbl","type":"NumericDisplay","properties":{"sourceCardId":"ghost","sourceEndpoint":"X9"},"binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN7","key":"0x1A0.U"}}
    ])");
    // A has neither a card nor an endpoint in its binding, while Z names a card that no widget
    // has. P comes before Q, which decides the order of rows and which route supplies the presets.
    QJsonArray points = arr(R"([
        {"name":"P","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"0x1A0.S"}},
        {"name":"Q","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN1","key":"0x1A0.T"}},
        {"name":"A","binding":{"parseMode":"键值匹配","key":"a"}},
        {"name":"Z","binding":{"parseMode":"CAN 信号名称","sourceCardId":"ghost","sourceEndpoint":"X9","key":"z"}}])");
    // F and G have no binding and so no route of their own. They depend on devices only through
    // the points named in T["..."], which makes them followers in the preview.
    points.append(QJsonObject{{"name", "F"}, {"expression", "T[\"P\"] * 2"}});
    points.append(QJsonObject{{"name", "G"}, {"expression", "T[\"P\"] + T[\"Q\"]"}});
    points.append(QJsonObject{{"name", "Par"}, {"initialValue", 1}});
    p.logic.insert(QStringLiteral("points"), points);
    return p;
}

QStringList items(SableQt::ComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i) + QLatin1Char('=') + (combo->itemData(i).isValid() ? combo->itemData(i).toString()
                                                                                       : QStringLiteral("<none>"));
    return out;
}

// Finds the dialog's controls by object name, once, when constructed. The pointers belong to the
// dialog, so a Controls object may not be used after its dialog is gone.
struct Controls
{
    explicit Controls(QWidget *d)
        : mode(modaltest::child<SableQt::ComboBox>(d, "routeMatchMode"))
        , sourceCard(modaltest::child<SableQt::ComboBox>(d, "routeSourceCard"))
        , sourceEndpoint(modaltest::child<SableQt::ComboBox>(d, "routeSourceEndpoint"))
        , targetCard(modaltest::child<SableQt::ComboBox>(d, "routeTargetCard"))
        , targetEndpoint(modaltest::child<SableQt::ComboBox>(d, "routeTargetEndpoint"))
        , canvas(modaltest::child<SableQt::CheckBox>(d, "routeIncludeCanvas"))
        , table(modaltest::child<QTableWidget>(d, "routeMigrationPreview"))
        , summary(modaltest::child<QLabel>(d, "routeMigrationSummary"))
    {
    }

    // "object|category|from|to|compatibility", a leading "-" for unchecked rows and "~"
    // for hidden ones.
    QStringList rows() const
    {
        // Hidden rows are listed too, so the index of a line here equals the row in the table and
        // stays the same when followers disappear.
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            QString prefix;
            if (table->isRowHidden(r))
                prefix += QLatin1Char('~');
            // Follower rows have no check box, so they must not be reported as unchecked; the flag
            // is tested first. A row both hidden and unchecked would start with "~-".
            if ((table->item(r, 0)->flags() & Qt::ItemIsUserCheckable) && table->item(r, 0)->checkState() != Qt::Checked)
                prefix += QLatin1Char('-');
            out << prefix + cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Changes the state through the table item, which makes the table emit its change signal as a
    // click on the box would; the dialog updates followers, summary and button from there.
    void check(int row, bool on) { table->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

    SableQt::ComboBox *mode;
    SableQt::ComboBox *sourceCard;
    SableQt::ComboBox *sourceEndpoint;
    SableQt::ComboBox *targetCard;
    SableQt::ComboBox *targetEndpoint;
    SableQt::CheckBox *canvas;
    QTableWidget *table;
    QLabel *summary;
};

// An unknown text ends the whole program. Passing the -1 on would clear the selection instead, and
// the test would go on with a state it did not ask for.
void selectText(SableQt::ComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    if (index < 0)
        qFatal("no item %s", qPrintable(text));
    combo->setCurrentIndex(index);
}

// A project held by the test, edited as the designer would: every call counted.
struct Edits
{
    Project project;
    // Gets one entry for each call of edit, so its size is the number of edits tried, including
    // those that left the project as it was.
    QStringList keys;

    // Both functions hold a pointer to this object, so it has to outlive the returned ProjectEdits
    // and must not be moved meanwhile.
    ProjectEdits edits()
    {
        ProjectEdits e;
        e.current = [this] { return project; };
        e.edit = [this](const ProjectEdits::EditFunction &fn, const QString &key) {
            // The function works on a copy that replaces the project only after it has returned,
            // so reads through current meanwhile still give the old state.
            Project copy = project;
            fn(copy);
            keys << key;
            project = copy;
        };
        return e;
    }
};

// Takes the first point of that name. An unknown point gives a null value and a binding without
// the key an undefined one; toString() turns both into an empty string.
QJsonValue bindingEndpoint(const Project &p, const QString &point)
{
    for (const QJsonValue &v : p.logic.value("points").toArray()) {
        if (v.toObject().value("name").toString() == point)
            return v.toObject().value("binding").toObject().value("sourceEndpoint");
    }
    return QJsonValue();
}

QJsonArray channelsOf(const Project &p)
{
    return findWidgetById(p.widgets, QStringLiteral("can1")).value("properties").toObject().value("canChannels").toArray();
}

// The fixture's channels of can1 without CAN1. CAN0 keeps its name, so the only difference is the
// dropped channel, and the routes on CAN1 are the ones that have to move.
const QJsonArray kOnlyCan0 = arr(R"([{"id":"CAN0","name":"Motor"}])");

} // namespace

class TestMigrationDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The window is larger than the dialog's 1090 by 800 content, and
    // most dialogs below take it as parent.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        m_window.resize(1400, 1000);
        m_window.show();
    }

    // Mode 0 matches by the selected points and mode 1 by the source channel. The keys are lists
    // of "card", a card id and a sub-channel, where the later parts may be left out.
    void presetsFromPointsAndKeys_data()
    {
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("sourceKey");
        QTest::addColumn<QStringList>("targetKey");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byPointsOffered");
        QTest::addColumn<QString>("sourceCard");
        QTest::addColumn<QString>("sourceEndpoint");
        QTest::addColumn<QString>("targetCard");
        QTest::addColumn<QString>("targetEndpoint");
        QTest::addColumn<bool>("canvas");
        // F is computed, Par is a parameter and "none" does not exist, so no selected name has a
        // device route. Matching by points is then disabled and the canvas is included.
        QTest::newRow("no device point selected") << QStringList{"F", "Par", "none"} << QStringList{} << QStringList{} << 1
                                                  << false << "can1" << "全部子通道" << "can1" << "CAN0 · Motor" << true;
        // Q is named first, but the preset is CAN0, the route of P, which comes first in the
        // project.
        QTest::newRow("selected points: by points, from the first route")
            << QStringList{"Q", "P", "F"} << QStringList{} << QStringList{} << 0 << true << "can1" << "CAN0 · Motor"
            << "can1" << "CAN0 · Motor" << false;
        // A gives no card to aim at, so the target falls back to the first card and its first
        // listed sub-channel, CAN0, not to the entry for an unspecified one.
        QTest::newRow("an unresolved automatic point") << QStringList{"A"} << QStringList{} << QStringList{} << 0 << true
                                                       << "自动匹配连接" << "未指定子通道" << "can1" << "CAN0 · Motor"
                                                       << false;
        // Without a target key, the target starts on the source card. Its sub-channel text is put
        // together from name, host and port of the TCP target.
        QTest::newRow("a source key wins the mode even with points")
            << QStringList{"P"} << QStringList{"card", "tcp1"} << QStringList{} << 1 << true << "tcp1" << "全部子通道"
            << "tcp1" << "PLC · 10.0.0.5:502" << true;
        // The automatic connection can be a source but is no entry among the targets, so the
        // target is the first card instead.
        QTest::newRow("a one-element key is the automatic connection")
            << QStringList{} << QStringList{"card"} << QStringList{} << 1 << false << "自动匹配连接" << "全部子通道"
            << "can1" << "CAN0 · Motor" << true;
        QTest::newRow("only a three-element key presets the sub-channel")
            << QStringList{} << QStringList{"card", "can1", "CAN1"} << QStringList{"card", "can1", "CAN1"} << 1 << false
            << "can1" << "CAN1" << "can1" << "CAN1" << true;
        // ser1 lists no sub-channels, which leaves the unspecified entry as the only one to
        // preset.
        QTest::newRow("a target key of two elements") << QStringList{} << QStringList{"card", "can1"}
                                                      << QStringList{"card", "ser1"} << 1 << false << "can1"
                                                      << "全部子通道" << "ser1" << "未指定子通道" << true;
        QTest::newRow("an unknown target keeps the first card") << QStringList{} << QStringList{} << QStringList{"card", "nope"}
                                                                << 1 << false << "can1" << "全部子通道" << "can1"
                                                                << "CAN0 · Motor" << true;
    }
    void presetsFromPointsAndKeys()
    {
        QFETCH(QStringList, points);
        QFETCH(QStringList, sourceKey);
        QFETCH(QStringList, targetKey);
        QFETCH(int, mode);
        QFETCH(bool, byPointsOffered);
        QFETCH(QString, sourceCard);
        QFETCH(QString, sourceEndpoint);
        QFETCH(QString, targetCard);
        QFETCH(QString, targetEndpoint);
        QFETCH(bool, canvas);
        const Project project = migrationProject();
        // The empty argument before the parent is the function that applies a plan. It can stay
        // empty because this test never presses the apply button.
        MigrationDialog dialog(project, project, std::nullopt, points, sourceKey, targetKey, {}, &m_window);
        Controls c(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("routeMigrationDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("批量迁移连接与子通道"));
        QCOMPARE(dialog.contentSize(), QSize(1090, 800));
        QCOMPARE(c.mode->currentIndex(), mode);
        QCOMPARE(c.mode->isItemEnabled(0), byPointsOffered);
        QCOMPARE(c.sourceCard->currentText(), sourceCard);
        QCOMPARE(c.sourceEndpoint->currentText(), sourceEndpoint);
        QCOMPARE(c.targetCard->currentText(), targetCard);
        QCOMPARE(c.targetEndpoint->currentText(), targetEndpoint);
        QCOMPARE(c.canvas->isChecked(), canvas);
        // The source card can be changed only when matching by channel; with matching by points
        // the selected points already fix the sources.
        QCOMPARE(c.sourceCard->isEnabled(), mode == 1);
        QCOMPARE(dialog.yesButton()->text(), QStringLiteral("迁移并应用"));
        // The button for changing the card alone belongs to the card edit entry, so it must not
        // exist in a dialog opened without a card change.
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("applyCardOnly")));
    }

    void offersTheCardsAndTheirSubChannels()
    {
        const Project project = migrationProject();
        MigrationDialog dialog(project, project, std::nullopt, {}, {}, {}, {}, &m_window);
        Controls c(&dialog);
        // After the existing cards comes ghost, which no widget defines but a route still names,
        // so that such routes can be moved away. The automatic connection closes the list with
        // empty data.
        QCOMPARE(items(c.sourceCard), (QStringList{"can1=can1", "tcp1=tcp1", "ser1=ser1", "plc=plc", "can2=can2",
                                                   "ghost=ghost", "自动匹配连接="}));
        // A target has to be a card that exists, so ghost and the automatic connection are left
        // out.
        QCOMPARE(items(c.targetCard), (QStringList{"can1=can1", "tcp1=tcp1", "ser1=ser1", "plc=plc", "can2=can2"}));
        // CAN7 is not among the card's channels; it is listed because the binding of lbl uses it.
        // The target list below leaves it out, and also the entry for all sub-channels.
        QCOMPARE(items(c.sourceEndpoint), (QStringList{"全部子通道=<none>", "未指定子通道=", "CAN0 · Motor=CAN0",
                                                       "CAN1=CAN1", "CAN7=CAN7"}));
        QCOMPARE(items(c.targetEndpoint), (QStringList{"未指定子通道=", "CAN0 · Motor=CAN0", "CAN1=CAN1"}));
        // Choosing another card rebuilds the list of sub-channels beside it, so X9 is now offered
        // in place of the CAN entries.
        selectText(c.sourceCard, QStringLiteral("ghost"));
        QCOMPARE(items(c.sourceEndpoint), (QStringList{"全部子通道=<none>", "未指定子通道=", "X9=X9"}));
        selectText(c.targetCard, QStringLiteral("plc"));
        QCOMPARE(items(c.targetEndpoint), QStringList{"未指定子通道="});
        QCOMPARE(c.targetEndpoint->currentIndex(), 0);
    }

    void previewsByPointsWithFollowers()
    {
        const Project project = migrationProject();
        MigrationDialog dialog(project, project, std::nullopt, {"P", "Q"}, {}, {}, {}, &m_window);
        Controls c(&dialog);
        // The target was preset to can1/CAN0. Choosing can2 refills the sub-channels and picks its
        // first one, CAN0, so both points now have a route to change.
        selectText(c.targetCard, QStringLiteral("can2"));
        // Routes come first and followers after them. G reads both points, so its source cell
        // holds two lines and its last cell gives a count, with the names in the tooltip.
        QCOMPARE(c.rows(), (QStringList{
                               "P|设备数据点|can1 / CAN0|can2 / CAN0|兼容",
                               "Q|设备数据点|can1 / CAN1|can2 / CAN0|兼容",
                               "计算点 F|间接跟随|can1 / CAN0|can2 / CAN0|随数据点 P 自动更新",
                               "计算点 G|间接跟随|can1 / CAN0\ncan1 / CAN1|can2 / CAN0|随 2 个数据点自动更新",
                           }));
        QCOMPARE(c.table->item(3, 4)->toolTip(), QStringLiteral("P\nQ"));
        QCOMPARE(c.summary->text(), QStringLiteral("已选 2 条路由，2 项间接跟随"));
        QVERIFY(!(c.table->item(2, 0)->flags() & Qt::ItemIsUserCheckable));

        // Unchecking P hides the follower of P alone; G follows Q still.
        const QImage enabledLook = kittest::grabOf(*dialog.yesButton());
        // G drops the source line it had through P and names Q alone. F has no other source and is
        // hidden, but keeps its place as row 2.
        c.check(0, false);
        QVERIFY(c.rows().at(2).startsWith(QStringLiteral("~计算点 F")));
        QCOMPARE(c.rows().at(3), QStringLiteral("计算点 G|间接跟随|can1 / CAN1|can2 / CAN0|随数据点 Q 自动更新"));
        QCOMPARE(c.summary->text(), QStringLiteral("已选 1 条路由，1 项间接跟随"));
        c.check(1, false);
        QVERIFY(c.rows().at(3).startsWith(QLatin1Char('~')));
        QCOMPARE(c.summary->text(), QStringLiteral("已选 0 条路由，0 项间接跟随"));
        // With no checked route there is nothing to apply. The button must also look different, so
        // its picture is compared with the one taken while it was enabled.
        QVERIFY(!dialog.yesButton()->isEnabled());
        QVERIFY(kittest::grabOf(*dialog.yesButton()) != enabledLook);
        c.check(0, true);
        QVERIFY(!c.rows().at(2).startsWith(QLatin1Char('~')));
        QVERIFY(dialog.yesButton()->isEnabled());

        // Any change of the controls checks every row again.
        c.canvas->setChecked(true);
        // Row 1 was left unchecked above. A text beginning with "Q" and not "-" shows that
        // rebuilding the preview has checked it again.
        QCOMPARE(c.rows().at(1).left(1), QStringLiteral("Q"));
    }

    // The objects are expected in table order: points, then canvas widgets, then followers. A
    // follower appears only if one of its points is among the matches.
    void matchesBySourceChannel_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<QStringList>("objects");
        QTest::newRow("all sub-channels, points only") << "全部子通道" << false
                                                       << QStringList{"P", "Q", "计算点 F", "计算点 G"};
        QTest::newRow("all sub-channels with the canvas")
            << "全部子通道" << true << QStringList{"P", "Q", "n1", "rt", "lbl", "计算点 F", "计算点 G"};
        // F is absent because it reads P alone, which is on CAN0; G is there through Q.
        QTest::newRow("one sub-channel") << "CAN1" << true << QStringList{"Q", "rt", "计算点 G"};
        QTest::newRow("a listed route only") << "CAN7" << true << QStringList{"lbl"};
        // This entry matches only routes whose endpoint is empty. Every route on can1 names one,
        // so the preview stays empty.
        QTest::newRow("routes without a sub-channel only") << "未指定子通道" << true << QStringList{};
    }
    void matchesBySourceChannel()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, canvas);
        QFETCH(QStringList, objects);
        const Project project = migrationProject();
        // The source key presets matching by channel on can1. The target key names can2 without a
        // sub-channel, which resolves to its first one, CAN0.
        MigrationDialog dialog(project, project, std::nullopt, {}, {"card", "can1"}, {"card", "can2"}, {}, &m_window);
        Controls c(&dialog);
        c.canvas->setChecked(canvas);
        selectText(c.sourceEndpoint, endpoint);
        QStringList shown;
        // The first part of a line would carry any "~" or "-", so comparing it with the bare names
        // also proves that every row is visible and checked.
        for (const QString &row : c.rows())
            shown << row.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(shown, objects);
        if (objects.contains(QStringLiteral("rt")))
            QVERIFY(c.rows().contains(QStringLiteral("rt|曲线 2|can1 / CAN1|can2 / CAN0|兼容")));
    }

    void incompatibleTargetsBlockApplying()
    {
        Project project = migrationProject();
        // Leaves a single display and no card at all, while the points still refer to can1. The
        // target chooser therefore has nothing to offer, and any selected route is without a valid
        // target.
        project.widgets = arr(R"([{"id":"n1","type":"NumericDisplay","properties":{},"binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","key":"x"}}])");
        MigrationDialog dialog(project, project, std::nullopt, {"P"}, {}, {}, {}, &m_window);
        Controls c(&dialog);
        QCOMPARE(c.targetCard->count(), 0);
        // G names only P here, although it reads Q as well, because Q is not selected and keeps
        // its route.
        QCOMPARE(c.rows(), (QStringList{"P|设备数据点|can1 / CAN0|自动匹配连接 / 未指定子通道|不兼容 · 请选择目标连接",
                                        "计算点 F|间接跟随|can1 / CAN0|自动匹配连接 / 未指定子通道|随数据点 P 自动更新",
                                        "计算点 G|间接跟随|can1 / CAN0|自动匹配连接 / 未指定子通道|随数据点 P 自动更新"}));
        // While a checked row is incompatible, the summary tells the problem in place of the
        // counts and applying is blocked. Unchecking the row is one way out.
        QCOMPARE(c.summary->text(), QStringLiteral("已选路由中有 1 项不兼容。请更改目标或取消勾选这些项。"));
        QVERIFY(!dialog.yesButton()->isEnabled());
        // The problem is told in the error colour, and no longer once it is gone.
        const auto reddish = [&c] {
            const QImage image = kittest::grabOf(*c.summary);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    if (p.red() > p.green() + 60 && p.red() > p.blue() + 60)
                        return true;
                }
            }
            return false;
        };
        QVERIFY(reddish());
        c.check(0, false);
        QVERIFY(!reddish());
    }

    // A Modbus point that names a slave of its own, moved to a card of another slave, keeps
    // polling its own: its row says so, and may still be applied.
    void flagsAPointThatKeepsItsOwnSlave()
    {
        Project project;
        // The two cards differ only in their slave, 7 and 9. Level names slave 7 itself, while
        // Flow holds -1 and gets no warning, so it counts as using the slave of its card.
        project.widgets = arr(R"([{"id":"t1","type":"TcpConfigCard","properties":{"defaultParser":"modbus_tcp","modbusSlave":7}},
                                  {"id":"t2","type":"TcpConfigCard","properties":{"defaultParser":"modbus_tcp","modbusSlave":9}}])");
        project.logic.insert(QStringLiteral("points"),
                             arr(R"([{"name":"Level","binding":{"parseMode":"Modbus","sourceCardId":"t1","mbSlaveFilter":7}},
                                     {"name":"Flow","binding":{"parseMode":"Modbus","sourceCardId":"t1","mbSlaveFilter":-1}}])"));
        MigrationDialog dialog(project, project, std::nullopt, {"Level", "Flow"}, {}, {}, {}, &m_window);
        Controls c(&dialog);
        selectText(c.targetCard, QStringLiteral("t2"));
        QCOMPARE(c.rows(), (QStringList{"Level|设备数据点|t1 / 未指定子通道|t2 / 未指定子通道|需核对 · 数据点使用自己的从站 7，目标连接的从站为 9",
                                        "Flow|设备数据点|t1 / 未指定子通道|t2 / 未指定子通道|兼容"}));
        // The row with the warning counts as a selected route like the other one; only an
        // incompatible row would hold back the apply button.
        QCOMPARE(c.summary->text(), QStringLiteral("已选 2 条路由，0 项间接跟随"));
        QVERIFY(dialog.yesButton()->isEnabled());
    }

    // P is already on can1/CAN0, so moving it there changes nothing. It gives no row, and F and G,
    // which read P, are not listed as followers either.
    void aTargetEqualToTheRouteGivesNoRow()
    {
        const Project project = migrationProject();
        MigrationDialog dialog(project, project, std::nullopt, {"P"}, {}, {"card", "can1", "CAN0"}, {}, &m_window);
        Controls c(&dialog);
        QCOMPARE(c.rows(), QStringList{});
        QCOMPARE(c.summary->text(), QStringLiteral("已选 0 条路由，0 项间接跟随"));
        QVERIFY(!dialog.yesButton()->isEnabled());
    }

    void appliesTheCheckedRowsOrShowsTheError()
    {
        const Project project = migrationProject();
        // Plans and answer are declared before the dialog, so they outlive the callback that
        // refers to them.
        QList<RouteMigrationPlan> applied;
        QString answer = QStringLiteral("原路由已变化，请重新预览");
        // The callback reports the outcome as text: a message means the plan was refused, an empty
        // string that it was applied. Since the answer is read at each call, the test can change
        // it between two clicks.
        MigrationDialog dialog(project, project, std::nullopt, {"P", "Q"}, {}, {"card", "can2"}, [&](const RouteMigrationPlan &plan) {
            applied << plan;
            return answer;
        }, &m_window);
        // Shown without waiting, so the test itself can press the buttons and look at the dialog
        // in between.
        dialog.show();
        Controls c(&dialog);
        c.check(0, false);
        dialog.yesButton()->click();
        QCOMPARE(applied.size(), 1);
        // Only the checked row of Q is handed over. The plan carries no followers, although G is
        // still shown following Q; they appear in the preview alone.
        QCOMPARE(applied.at(0).changes.size(), 1);
        QCOMPARE(applied.at(0).changes.at(0).owner, QStringLiteral("Q"));
        QVERIFY(applied.at(0).followers.isEmpty());
        // After a refusal the message takes the place of the summary and the dialog stays open, so
        // the user can try again.
        QCOMPARE(c.summary->text(), answer);
        QVERIFY(dialog.isVisible());
        answer.clear();
        dialog.yesButton()->click();
        QCOMPARE(applied.size(), 2);
        // Waits while events are processed, because the dialog need not be hidden yet when the
        // click returns.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void migratesPointsInOneEdit()
    {
        Edits store{migrationProject(), {}};
        const bool seen = modaltest::withDialog(
            QStringLiteral("routeMigrationDialog"),
            [](QDialog *d) {
                auto *dialog = static_cast<MigrationDialog *>(d);
                Controls c(dialog);
                // The presets aim at can1/CAN0, where P already is, so the preview starts empty
                // and the button disabled. Choosing CAN1 creates the row that makes the click
                // count.
                selectText(c.targetEndpoint, QStringLiteral("CAN1"));
                dialog->yesButton()->click();
            },
            [&] { migratePointRoutes(store.edits(), {"P"}, {}, {}, &m_window); });
        QVERIFY(seen);
        // One entry with an empty key: the whole migration went through a single edit.
        QCOMPARE(store.keys, QStringList{QString()});
        QCOMPARE(bindingEndpoint(store.project, "P").toString(), QStringLiteral("CAN1"));

        // The project moved on between preview and apply: the error stays in the dialog.
        Edits moving{migrationProject(), {}};
        QString shownError;
        modaltest::withDialog(
            QStringLiteral("routeMigrationDialog"),
            [&](QDialog *d) {
                auto *dialog = static_cast<MigrationDialog *>(d);
                // Changes the route of P in the stored project while the dialog still previews the
                // earlier one. JSON values are copied when read, so each level has to be written
                // back into the one above it: binding, point, list, logic.
                QJsonArray points = moving.project.logic.value("points").toArray();
                QJsonObject p = points.at(0).toObject();
                QJsonObject binding = p.value("binding").toObject();
                binding.insert("sourceEndpoint", "CAN7");
                p.insert("binding", binding);
                points.replace(0, p);
                moving.project.logic.insert("points", points);
                Controls c(dialog);
                selectText(c.targetEndpoint, QStringLiteral("CAN1"));
                dialog->yesButton()->click();
                // The text must be read while the dialog exists. The refused plan leaves it open,
                // so the test rejects it itself to let the call return.
                shownError = c.summary->text();
                QVERIFY(dialog->isVisible());
                dialog->reject();
            },
            [&] { migratePointRoutes(moving.edits(), {"P"}, {}, {}, &m_window); });
        QCOMPARE(shownError, QStringLiteral("原路由已变化，请重新预览"));
        // P keeps CAN7, the value set meanwhile; the outdated plan has overwritten nothing.
        QCOMPARE(bindingEndpoint(moving.project, "P").toString(), QStringLiteral("CAN7"));
    }

    void aCardEditWithoutRowsIsTheCardChangeAlone()
    {
        Project project = migrationProject();
        // No route on CAN1 any more: dropping it leaves every route where it is.
        project.logic.insert("points", arr(R"([{"name":"P","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"k"}}])"));
        project.widgets = arr(R"([{"id":"can1","type":"CanConfigCard","properties":{"canChannels":[{"id":"CAN0","name":"Motor"},{"id":"CAN1"}]}}])");
        Edits store{project, {}};
        // The card as the caller saw it. It is used again further down, when the stored card has
        // already changed and this copy is out of date.
        const QJsonObject card = findWidgetById(project.widgets, "can1");
        bool result = false;
        // No dialog is expected, so the first function is empty and a false result from withDialog
        // is what the test wants.
        const bool seen = modaltest::withDialog(QStringLiteral("cardRouteMigrationDialog"), [](QDialog *) {}, [&] {
            result = editCardRoutes(store.edits(), card, QStringLiteral("canChannels"), kOnlyCan0, &m_window);
        });
        QVERIFY(!seen);
        QVERIFY(result);
        QCOMPARE(store.keys, QStringList{QString()});
        QCOMPARE(channelsOf(store.project), kOnlyCan0);

        // A card that no longer holds what the caller started from: nothing at all.
        QVERIFY(!editCardRoutes(store.edits(), card, QStringLiteral("canChannels"), QJsonArray(), &m_window));
        // The call was refused before any edit was made: the count is still 1, from the first
        // change, and the channels are those it stored.
        QCOMPARE(store.keys.size(), 1);
        QCOMPARE(channelsOf(store.project), kOnlyCan0);
    }

    // The two buttons differ in what happens to Q: applying moves it to CAN0, while changing the
    // card alone leaves it on CAN1, which the card then no longer lists.
    void aCardEditShowsItsRoutes_data()
    {
        QTest::addColumn<int>("action"); // 0 apply, 1 card only, 2 cancel, 3 card changed meanwhile
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("cardChanged");
        QTest::addColumn<QString>("qEndpoint");
        QTest::newRow("migrate and apply") << 0 << true << true << "CAN0";
        QTest::newRow("card only") << 1 << true << true << "CAN1";
        QTest::newRow("cancel") << 2 << false << false << "CAN1";
        QTest::newRow("the card changed meanwhile") << 3 << false << false << "CAN1";
    }
    void aCardEditShowsItsRoutes()
    {
        QFETCH(int, action);
        QFETCH(bool, result);
        QFETCH(bool, cardChanged);
        QFETCH(QString, qEndpoint);
        Edits store{migrationProject(), {}};
        // The copy that editCardRoutes compares with the stored card; action 3 makes the two
        // differ while the dialog is open.
        const QJsonObject card = findWidgetById(store.project.widgets, "can1");
        QStringList preview;
        QString summary;
        bool answer = !result;
        const bool seen = modaltest::withDialog(
            QStringLiteral("cardRouteMigrationDialog"),
            [&](QDialog *d) {
                auto *dialog = static_cast<MigrationDialog *>(d);
                Controls c(dialog);
                // The sources follow from the card change, so the choosers are hidden. The canvas
                // box is hidden too but stays checked, which brings the chart curve into the
                // preview.
                QVERIFY(c.mode->isHidden() && c.sourceCard->isHidden() && c.sourceEndpoint->isHidden());
                QVERIFY(c.canvas->isHidden() && c.canvas->isChecked());
                QVERIFY(!c.targetCard->isEnabled());
                QCOMPARE(c.targetCard->currentText(), QStringLiteral("can1"));
                // The targets come from the card as it will be after the change, so the dropped
                // CAN1 cannot be chosen.
                QCOMPARE(items(c.targetEndpoint), (QStringList{"未指定子通道=", "CAN0 · Motor=CAN0"}));
                auto *cardOnly = modaltest::child<QPushButton>(dialog, "applyCardOnly");
                QCOMPARE(cardOnly->text(), QStringLiteral("仅改卡片，稍后处理"));
                QCOMPARE(dialog->buttonLayout()->indexOf(cardOnly), 1);
                // Taken before the buttons are used, because unchecking rows below changes markers
                // and followers.
                preview = c.rows();
                if (action == 0) {
                    dialog->yesButton()->click();
                } else if (action == 1) {
                    // With every route unchecked the migration is disabled, but the card change
                    // alone must still be possible. Followers are skipped, as they have no check
                    // box.
                    for (int r = 0; r < c.table->rowCount(); ++r) {
                        if (c.table->item(r, 0)->flags() & Qt::ItemIsUserCheckable)
                            c.check(r, false);
                    }
                    QVERIFY(!dialog->yesButton()->isEnabled());
                    cardOnly->click();
                } else if (action == 2) {
                    dialog->cancelButton()->click();
                } else {
                    // Adds a third channel to the stored card, so it no longer equals the copy the
                    // dialog was opened for.
                    QJsonArray widgets = store.project.widgets;
                    QJsonObject changed = widgets.at(0).toObject();
                    QJsonObject properties = changed.value("properties").toObject();
                    properties.insert("canChannels", arr(R"([{"id":"CAN0"},{"id":"CAN1"},{"id":"CAN2"}])"));
                    changed.insert("properties", properties);
                    widgets.replace(0, changed);
                    store.project.widgets = widgets;
                    dialog->yesButton()->click();
                    summary = c.summary->text();
                    QVERIFY(dialog->isVisible());
                    // Changing the card alone is refused for the same reason and shows the same
                    // message; the dialog stays open until it is rejected.
                    cardOnly->click();
                    QCOMPARE(c.summary->text(), summary);
                    dialog->reject();
                }
            },
            [&] { answer = editCardRoutes(store.edits(), card, QStringLiteral("canChannels"), kOnlyCan0, &m_window); });
        QVERIFY(seen);
        QCOMPARE(answer, result);
        // Only routes that lose their channel are listed. P and n1 stay on CAN0, and lbl is on
        // CAN7, which the card did not list before the change either.
        QCOMPARE(preview, (QStringList{"Q|设备数据点|can1 / CAN1|can1 / CAN0|兼容",
                                       "rt|曲线 2|can1 / CAN1|can1 / CAN0|兼容",
                                       "计算点 G|间接跟随|can1 / CAN1|can1 / CAN0|随数据点 Q 自动更新"}));
        if (action == 3)
            QCOMPARE(summary, QStringLiteral("连接配置已变化，请重新预览"));
        // In the last case the stored card holds three channels, so it differs from kOnlyCan0 and
        // counts as not changed by the call.
        QCOMPARE(channelsOf(store.project) == kOnlyCan0, cardChanged);
        QCOMPARE(bindingEndpoint(store.project, "Q").toString(), qEndpoint);
        // A refused attempt still goes through edit and leaves its key: the two buttons pressed in
        // action 3 give 2 with the project unchanged. Cancel makes no edit at all.
        QCOMPARE(store.keys.size(), result ? 1 : action == 3 ? 2 : 0);
    }

    // Removing a CAN channel through the designer's project access: the card and the routes
    // that used the channel change in one undo step, and one undo brings both back.
    void aCardEditIsOneUndoStepOfTheDesigner()
    {
        auto page = std::make_unique<DesignerPage>();
        page->resize(1400, 900);
        page->show();
        QVERIFY(page->loadProject(migrationProject()));
        ProjectEdits edits;
        // The functions keep a plain pointer, so they may only be called while page lives; both
        // calls below return before it is destroyed.
        DesignerPage *designer = page.get();
        edits.current = [designer] { return designer->currentProject(); };
        edits.edit = [designer](const ProjectEdits::EditFunction &fn, const QString &key) {
            designer->updateProject(fn, key);
        };
        // Loading the project may leave entries of its own in the history, so steps are counted
        // from here and not from zero.
        const int steps = page->history().size();
        const QJsonObject card = findWidgetById(page->currentProject().widgets, "can1");
        bool result = false;
        const bool seen = modaltest::withDialog(
            QStringLiteral("cardRouteMigrationDialog"), [](QDialog *d) { static_cast<MigrationDialog *>(d)->yesButton()->click(); },
            [&] { result = editCardRoutes(edits, card, QStringLiteral("canChannels"), kOnlyCan0, page.get()); });
        QVERIFY(seen);
        QVERIFY(result);
        // Exactly one more step for the card and both routes; separate edits would need several
        // undos to get back.
        QCOMPARE(page->history().size(), steps + 1);
        Project after = page->currentProject();
        QCOMPARE(channelsOf(after), kOnlyCan0);
        // Nobody chose a target in the dialog, so the routes go to the preset one, the first
        // remaining channel CAN0.
        QCOMPARE(bindingEndpoint(after, "Q").toString(), QStringLiteral("CAN0"));
        QCOMPARE(findWidgetById(after.widgets, "rt").value("properties").toObject().value("_curve_1_sourceEndpoint").toString(),
                 QStringLiteral("CAN0"));

        page->undoAction()->trigger();
        const Project undone = page->currentProject();
        QCOMPARE(channelsOf(undone).size(), 2);
        QCOMPARE(bindingEndpoint(undone, "Q").toString(), QStringLiteral("CAN1"));
        QCOMPARE(findWidgetById(undone.widgets, "rt").value("properties").toObject().value("_curve_1_sourceEndpoint").toString(),
                 QStringLiteral("CAN1"));

        // Without changed routes the card edit alone is the one step, and no dialog shows.
        const QJsonObject renamedChannel = findWidgetById(undone.widgets, "can1");
        // Taken after the undo has moved the position in the history, so that the next edit has to
        // raise it by exactly one.
        const int before = page->history().index();
        // The new list only renames CAN0 from Motor to Drive. Routes refer to channels by id and
        // both ids remain, so no route loses its channel and there is nothing to ask.
        const bool asked = modaltest::withDialog(QStringLiteral("cardRouteMigrationDialog"), [](QDialog *) {}, [&] {
            result = editCardRoutes(edits, renamedChannel, QStringLiteral("canChannels"),
                                    arr(R"([{"id":"CAN0","name":"Drive"},{"id":"CAN1"}])"), page.get());
        });
        QVERIFY(!asked);
        QVERIFY(result);
        QCOMPARE(page->history().index(), before + 1);
    }

private:
    QWidget m_window;
};

QTEST_MAIN(TestMigrationDialog)
#include "tst_migrationdialog.moc"
