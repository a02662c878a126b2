// Template impact reviews on one project that uses a HEX template everywhere a template can
// be used: a card, data points and the points that depend on them, an alarm, display
// widgets (one on all connections), a data table, a chart and send widgets. Edits of the
// template, a switch of a card's receive templates, and the rules that move references.
#include "studio/templates/templateimpact.h"
#include "studio/workspace/modaltestkit.h"
#include "tests/studio/templates/templatefixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;
using namespace templatetest;

namespace {

// A field's position in this list is its identity for the tests: renamed() takes such a position,
// and the {0, 1, 2, 3} lists refer to the same four entries. "Dup" appears twice on purpose, so a
// reference by that name cannot tell which field is meant. "Temp" and "Flow" are unique and can be
// followed through a rename.
const QJsonArray kMeterFields{field("Temp", 0, 2, "uint16"), field("Flow", 2, 2, "uint16"), field("Dup", 4, 1, "uint8"),
                              field("Dup", 5, 1, "uint8")};

// "Temp" exists in three templates while "Flow" exists in Meter alone. Grouping tpl with tpl3
// therefore makes plain "Temp" ambiguous but leaves "Flow" clear. No widget or point in the
// fixture refers to "free" or "text", so edits of those two have no references to report.
QJsonObject fixtureTemplates()
{
    return QJsonObject{{"tpl", hexTemplate("Meter", "AA01", kMeterFields)},
                       {"tpl2", hexTemplate("Other", "AA02", QJsonArray{field("Temp", 0, 2, "uint16")})},
                       {"tpl3", hexTemplate("Third", "AA03", QJsonArray{field("Temp", 0, 2, "uint16")})},
                       {"free", hexTemplate("Free", "AA04", QJsonArray{field("X", 0, 1, "uint8")})},
                       {"text", lineTemplate("Text")}};
}

// Each widget covers another way to reach the template. nd1 sits inside a container, so it is
// found only by descending into children. ndPoint depends on the template solely through P2. Curve
// 3 has no name, so its row falls back to a number, the key index plus one: _curve_3 is listed as
// 曲线4, and the named _curve_1 as "Inlet (2)". "send" both writes a field and takes its value from
// a point, which gives one row with two reasons.
const QByteArray kWidgets = R"([
    {"id":"tcp1","type":"TcpConfigCard","properties":{"receiveFrameTemplateId":"tpl"}},
    {"id":"tcp2","type":"TcpConfigCard","properties":{"receiveFrameTemplateId":"tpl2"}},
    {"id":"box","type":"CardContainer","children":[
        {"id":"nd1","type":"NumericDisplay","properties":{"title":"Temperature"},
         "binding":{"parseMode":"键值匹配","key":"Temp","sourceCardId":"tcp1"}}]},
    {"id":"ndAll","type":"NumericDisplay","binding":{"key":"Temp","sourceCardId":"@all"}},
    {"id":"ndPoint","type":"NumericDisplay","binding":{"parseMode":"工程数据点","key":"P2"}},
    {"id":"tab","type":"DataTable","properties":{"sourceCardId":"tcp1",
        "recordColumns":[{"field":"@time"},{"field":"Temp"},{"field":"Flow"}]}},
    {"id":"chart","type":"RealtimeChart","properties":{"_curve_1_name":"Inlet","_curve_1_key":"Temp",
        "_curve_1_sourceCardId":"tcp1","_curve_3_key":"Temp","_curve_3_sourceCardId":"tcp1"}},
    {"id":"send","type":"PushButton","properties":{"commandMode":"HEX","sendFrameTemplateId":"tpl",
        "sendUseTemplateFields":true,"sendFrameFieldBindings":[{"field":"Temp","inputId":"@point:P2"}]}},
    {"id":"seq","type":"PushButton","properties":{"commandMode":"HEX",
        "sendFrameSequence":[{"sendFrameTemplateId":"tpl","sendFrameFieldBindings":[{"field":"Flow","value":"2"}]}]}}
])";

// P1 reads the template, P2 uses P1, P3 uses P2 and alarm a1 uses P3, so one field change has to
// travel three steps to reach the alarm. P5 reads the same field through a JSON path instead of a
// key. Q and a2 touch no field and serve as the control: they must not turn up in any impact list.
const QByteArray kLogic = R"({"points":[
    {"name":"P1","binding":{"parseMode":"键值匹配","key":"Temp","sourceCardId":"tcp1"}},
    {"name":"P2","expression":"T['P1'] * 2"},
    {"name":"P3","expression":"T['P2'] + 1"},
    {"name":"P4","binding":{"parseMode":"键值匹配","key":"Dup","sourceCardId":"tcp1"}},
    {"name":"P5","binding":{"parseMode":"JSON路径","jsonPath":"Temp","sourceCardId":"tcp1"}},
    {"name":"Q","expression":"1"}],
  "alarms":[{"id":"a1","condition":"T['P3'] > 5"},{"id":"a2","condition":"T['Q'] > 5"}]})";

// Builds the project anew on each call, so a test can compare its result with a second fixture()
// as the unedited baseline.
Project fixture()
{
    return project(kWidgets, fixtureTemplates(), kLogic);
}

// The Meter template with one change made to its fields or settings.
LinkParser::Format meterWith(const std::function<void(QJsonObject &)> &change)
{
    // The stored configuration is copied out of the fixture, so the change acts on the copy and
    // everything it leaves alone stays equal to the stored template.
    QJsonObject config = fixtureTemplates().value("tpl").toObject().value("parserConfig").toObject();
    change(config);
    return LinkParser::Format{"hex", config};
}

// Renames by position, not by name: renamed(2, "Dup1") changes the first "Dup" and leaves the
// second. renamed(0, "Temp") yields a format equal to the stored one, which a test below uses as
// an edit without effect.
LinkParser::Format renamed(int index, const QString &name)
{
    return meterWith([&](QJsonObject &config) {
        // JSON arrays are values here, so the edited field has to be written back into the list
        // and the list back into the configuration; leaving out either step would lose the new
        // name. Slot 0 of a field holds its name.
        QJsonArray fields = config.value("fields").toArray();
        QJsonArray f = fields.at(index).toArray();
        f[0] = name;
        fields[index] = f;
        config.insert("fields", fields);
    });
}

// Flattens each table row to "group | item | detail", so that a test can compare whole rows, and
// their order, as plain strings. All three cells of a row must have an item.
QStringList rowsOf(QDialog *dialog)
{
    QStringList out;
    auto *table = modaltest::child<QTableWidget>(dialog, "frameTemplateImpactReferences");
    for (int r = 0; r < table->rowCount(); ++r)
        out << QStringLiteral("%1 | %2 | %3").arg(table->item(r, 0)->text(), table->item(r, 1)->text(),
                                                   table->item(r, 2)->text());
    return out;
}

// Joins the text of every label at any depth, so the message checks do not depend on which label
// carries a sentence. Tests should look for parts with contains(), not compare the whole.
QString messageOf(QDialog *dialog)
{
    QString out;
    for (auto *label : dialog->findChildren<QLabel *>())
        out += label->text() + "\n";
    return out;
}

// Searches depth first, which is needed for nd1 inside the "box" container. An unknown id gives an
// empty object.
QJsonObject projectWidget(const Project &p, const QString &id)
{
    // A named std::function rather than a plain lambda, because the search calls itself for nested
    // widgets.
    std::function<QJsonObject(const QJsonArray &)> find = [&](const QJsonArray &widgets) {
        for (const QJsonValue &v : widgets) {
            const QJsonObject w = v.toObject();
            if (w.value("id").toString() == id)
                return w;
            // A widget without "children" yields an empty array here, which ends the recursion.
            const QJsonObject nested = find(w.value("children").toArray());
            if (!nested.isEmpty())
                return nested;
        }
        return QJsonObject();
    };
    return find(p.widgets);
}

QJsonObject point(const Project &p, const QString &name)
{
    for (const QJsonValue &v : p.logic.value("points").toArray()) {
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    }
    return QJsonObject();
}

// Runs the review; the dialog, when one shows, is answered with accept.
struct Outcome
{
    // Tells apart the two ways to get a result: accepted in the dialog, or saved without one. A
    // rejected dialog leaves result empty.
    bool dialogShown = false;
    QStringList rows;
    QString message;
    std::optional<Project> result;
};

// The id must name a template of the project, since the lookup is dereferenced to get the stored
// format. The correspondence list ties edited fields to stored ones by position, so {0, 1, 2, 3}
// says that all four are still the same fields, and a changed name then counts as a rename.
Outcome runImpact(const Project &p, const QString &id, const LinkParser::Format &edited,
                  const QList<qint64> &correspondence, bool accept, QWidget *parent)
{
    Outcome out;
    // The last argument starts the review, which blocks while its dialog is open; the middle one
    // runs against that open dialog and has to close it. The return value says whether a dialog
    // appeared at all.
    out.dialogShown = modaltest::withDialog(
        "frameTemplateImpact",
        [&](QDialog *dialog) {
            // Rows and message are read before the answer, because accepting or rejecting ends the
            // dialog.
            out.rows = rowsOf(dialog);
            out.message = messageOf(dialog);
            if (accept)
                modaltest::child<QPushButton>(dialog, "appDialogAccept")->click();
            else
                dialog->reject();
        },
        [&] { out.result = reviewTemplateImpact(p, id, *frameTemplate(p.frameTemplates, id), edited, correspondence, parent); });
    return out;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. The tests share only the parent window; each builds its own project, so their order
// does not matter.
class TestTemplateImpact : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Settings are isolated first, ahead of any window, and the parent
    // window is shown so that the dialogs open over a visible widget.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        m_window.resize(1200, 900);
        m_window.show();
    }

    // Covers the full path of a rename: what is listed, what the message promises, and what is
    // rewritten in the returned project.
    void renameListsEveryReferenceAndMigratesTheDirectOnes()
    {
        const Project before = fixture();
        const Outcome out = runImpact(before, "tpl", renamed(0, "Temp2"), {0, 1, 2, 3}, true, &m_window);
        QVERIFY(out.dialogShown);
        // The exact order is part of the check. Points that read the field directly (P1, P5) come
        // before those that depend on them (P2, P3), although P5 is defined last of the four. A
        // dependent names its nearest source, so P3 shows P2 and not P1. "seq" writes only "Flow",
        // so it is listed merely as using the template.
        QCOMPARE(out.rows, (QStringList{
                               "字段变更 | Temp → Temp2 | 字段更名",
                               "连接卡 | tcp1 | 使用此接收模板",
                               "数据点 | P1 | 读取字段 Temp → Temp2",
                               "数据点 | P5 | 读取字段 Temp → Temp2",
                               "数据点 | P2 | 依赖数据点 P1",
                               "数据点 | P3 | 依赖数据点 P2",
                               "报警 | a1 | 依赖数据点 P3",
                               "显示控件 | nd1 · Temperature | 读取字段 Temp → Temp2",
                               "显示控件 | ndAll | 读取字段 Temp · 多来源，需核对",
                               "显示控件 | ndPoint | 使用数据点 P2",
                               "数据表格 | tab | 读取字段 Temp → Temp2",
                               "实时曲线 | chart · Inlet (2) | 读取字段 Temp → Temp2",
                               "实时曲线 | chart · 曲线4 | 读取字段 Temp → Temp2",
                               "发送控件 | send | 写入字段 Temp → Temp2 · 使用数据点 P2",
                               "发送控件 | seq | 使用此发送模板",
                           }));
        QVERIFY(out.message.contains("请核对「Meter」的字段改动及引用。"));
        QVERIFY(out.message.contains("保存时会自动更新此模板的直接字段引用。"));
        QVERIFY(!out.message.contains("请检查已删除字段或原名称重复的绑定。"));

        QVERIFY(out.result);
        const Project &after = *out.result;
        QCOMPARE(point(after, "P1").value("binding").toObject().value("key").toString(), "Temp2");
        QCOMPARE(projectWidget(after, "nd1").value("binding").toObject().value("key").toString(), "Temp2");
        // ndAll reads "Temp" from all connections, and tcp2 still delivers a field of that name
        // through tpl2. Rewriting the key to "Temp2" would lose that source, so the binding is
        // reported but kept.
        QCOMPARE(projectWidget(after, "ndAll").value("binding"), projectWidget(before, "ndAll").value("binding"));
        // Only the matching column changes; "@time" and "Flow" keep their text and position.
        QCOMPARE(projectWidget(after, "tab").value("properties").toObject().value("recordColumns").toArray(),
                 array(R"([{"field":"@time"},{"field":"Temp2"},{"field":"Flow"}])"));
        const QJsonObject chart = projectWidget(after, "chart").value("properties").toObject();
        QCOMPARE(chart.value("_curve_1_key").toString(), "Temp2");
        QCOMPARE(chart.value("_curve_3_key").toString(), "Temp2");
        QCOMPARE(projectWidget(after, "send").value("properties").toObject().value("sendFrameFieldBindings").toArray(),
                 array(R"([{"field":"Temp2","inputId":"@point:P2"}])"));
        // The edited configuration goes into the stored template as a whole, while the template's
        // own name stays.
        QCOMPARE(after.frameTemplates.value("tpl").toObject().value("parserConfig"), QJsonValue(renamed(0, "Temp2").parserConfig));
        QCOMPARE(after.frameTemplates.value("tpl").toObject().value("name").toString(), "Meter");
        // The reviewed project is a copy: the one passed in is untouched.
        QCOMPARE(before.logic, fixture().logic);
        QCOMPARE(before.widgets, fixture().widgets);
    }

    // Rejecting must give no project at all, so a caller can tell "keep editing" from "save with
    // nothing to migrate", which does return one.
    void goingBackToEditingReturnsNothing()
    {
        const Outcome out = runImpact(fixture(), "tpl", renamed(0, "Temp2"), {0, 1, 2, 3}, false, &m_window);
        QVERIFY(out.dialogShown);
        QVERIFY(!out.result);
    }

    // Each row is an edit with nothing to ask about. templateReplaced says whether the returned
    // template is expected to hold the edited configuration.
    void savesWithoutADialog_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<LinkParser::Format>("edited");
        QTest::addColumn<QList<qint64>>("correspondence");
        QTest::addColumn<bool>("templateReplaced");
        // Field change rows alone never open the dialog.
        QTest::newRow("an unused template, field deleted")
            << "free" << LinkParser::Format{"hex", QJsonObject{{"header", "AA04"}, {"footer", "55AA"}}}
            << QList<qint64>{} << true;
        // The stored format is not a HEX one, so there are no fields to compare. The project still
        // comes back, but without the edited configuration in it.
        QTest::newRow("a stored line template") << "text" << LinkParser::Format{"line", QJsonObject{{"x", 1}}}
                                                << QList<qint64>{} << false;
        // Expects true because the edit equals the stored configuration; the comparison holds
        // whether or not it was written again.
        QTest::newRow("nothing that matters changed (the edit equals the stored format)")
            << "tpl" << renamed(0, "Temp") << QList<qint64>{0, 1, 2, 3} << true;
        // The template has many references here, yet no dialog opens and the stored configuration
        // stays in the returned project.
        QTest::newRow("an edited format that does not read")
            << "tpl" << LinkParser::Format{"hex", QJsonObject{{"footer", ""}}} << QList<qint64>{0, 1, 2, 3} << false;
    }
    // A missing dialog must still produce a result, with widgets and logic identical to the input.
    void savesWithoutADialog()
    {
        QFETCH(QString, id);
        QFETCH(LinkParser::Format, edited);
        QFETCH(QList<qint64>, correspondence);
        QFETCH(bool, templateReplaced);
        const Project before = fixture();
        const Outcome out = runImpact(before, id, edited, correspondence, true, &m_window);
        QVERIFY(!out.dialogShown);
        QVERIFY(out.result);
        QCOMPARE(out.result->widgets, before.widgets);
        QCOMPARE(out.result->logic, before.logic);
        // Compares the outcome of the equality with the expected flag, so one line covers both the
        // replaced and the kept configurations.
        QCOMPARE(out.result->frameTemplates.value(id).toObject().value("parserConfig") == QJsonValue(edited.parserConfig),
                 templateReplaced);
    }

    // P4 reads "Dup", a name two fields share. Renaming one of them leaves open which was meant,
    // so the row names the change without a new name, the message asks for a check, and the
    // binding keeps its text.
    void aRepeatedNameIsNotMigrated()
    {
        const Outcome out = runImpact(fixture(), "tpl", renamed(2, "Dup1"), {0, 1, 2, 3}, true, &m_window);
        QVERIFY(out.dialogShown);
        QVERIFY(out.rows.contains("字段变更 | Dup → Dup1 | 字段更名"));
        QVERIFY(out.rows.contains("数据点 | P4 | 读取字段 字段更名"));
        QVERIFY(out.message.contains("请检查已删除字段或原名称重复的绑定。"));
        // The only direct reference to the renamed field is the ambiguous one, so the dialog must
        // not promise an automatic update.
        QVERIFY(!out.message.contains("保存时会自动更新此模板的直接字段引用。"));
        QCOMPARE(point(*out.result, "P4"), point(fixture(), "P4"));
    }

    void typeAndLayoutChanges()
    {
        // Flow becomes int16 at another offset; Dup (the second) grows from one byte.
        const LinkParser::Format edited = meterWith([](QJsonObject &config) {
            config.insert("fields", QJsonArray{field("Temp", 0, 2, "uint16"), field("Flow", 6, 2, "int16"),
                                               field("Dup", 4, 1, "uint8"), field("Dup", 5, 1, "uint8")});
        });
        // In this edit the Flow entry is the one that differs: its offset goes from 2 to 6 and its
        // type from uint16 to int16, at an unchanged size of 2. Temp produces no change row, which
        // is why Flow's row comes first.
        const Outcome out = runImpact(fixture(), "tpl", edited, {0, 1, 2, 3}, true, &m_window);
        QVERIFY(out.dialogShown);
        QCOMPARE(out.rows.first(), QStringLiteral("字段变更 | Flow | uint16 → int16 · 字节布局变更"));
        QVERIFY(out.rows.contains("数据表格 | tab | 读取字段 uint16 → int16 · 字节布局变更"));
        QVERIFY(out.rows.contains("发送控件 | seq | 写入字段 uint16 → int16 · 字节布局变更"));
        // The reference text stays: only the way it is read changed.
        QCOMPARE(projectWidget(*out.result, "tab").value("properties").toObject().value("recordColumns"),
                 projectWidget(fixture(), "tab").value("properties").toObject().value("recordColumns"));
    }

    // The header changes from AA01 to AA11 while all fields stay the same. The references are
    // still listed, because the values behind them depend on the frame being recognised, but there
    // are no field rows and nothing to rewrite.
    void framingChangesAskToCheckHowValuesAreRead()
    {
        const LinkParser::Format edited = meterWith([](QJsonObject &config) { config.insert("header", "AA11"); });
        const Outcome out = runImpact(fixture(), "tpl", edited, {0, 1, 2, 3}, true, &m_window);
        QVERIFY(out.dialogShown);
        QVERIFY(out.rows.contains("连接卡 | tcp1 | 使用此接收模板"));
        QVERIFY(out.rows.contains("数据点 | P1 | 接收帧格式将变更，请核对取值"));
        QVERIFY(out.rows.contains("显示控件 | ndAll | 读取字段 Temp · 多来源，需核对"));
        QVERIFY(!out.rows.join("\n").contains("字段变更"));
        QCOMPARE(out.result->logic, fixture().logic);
    }

    // A line format has no fields, so with an empty correspondence all four count as deleted.
    void leavingHexRemovesEveryField()
    {
        const Outcome out = runImpact(fixture(), "tpl", LinkParser::Format{"line", QJsonObject()}, {}, true, &m_window);
        QVERIFY(out.dialogShown);
        // Both "Dup" fields get a row of their own: changes are listed per field, not per name.
        QCOMPARE(out.rows.mid(0, 4), (QStringList{"字段变更 | Temp | 已删除", "字段变更 | Flow | 已删除",
                                                  "字段变更 | Dup | 已删除", "字段变更 | Dup | 已删除"}));
        QVERIFY(out.rows.contains("数据点 | P1 | 读取字段 已删除 · 切换后不可用"));
        QVERIFY(out.message.contains("请检查已删除字段或原名称重复的绑定。"));
        // An unreadable reference keeps the text it was written with, for the user to repair.
        QCOMPARE(point(*out.result, "P1"), point(fixture(), "P1"));
        QCOMPARE(out.result->frameTemplates.value("tpl").toObject().value("parser").toString(), "line");
    }

    // Point D names no source card, so it reads through the project's default template set in the
    // serial settings. That makes the setting itself a reference, listed under 工程设置.
    void theProjectDefaultTemplate()
    {
        Project p = fixture();
        p.serial.insert("receiveFrameTemplateId", "tpl");
        QJsonObject logic = p.logic;
        // Only the points are replaced. The alarms remain but refer to P3 and Q, which no longer
        // exist here, so no alarm row is expected.
        logic.insert("points", QJsonArray{QJsonObject{{"name", "D"}, {"binding", QJsonObject{{"key", "Temp"}}}}});
        p.logic = logic;
        p.widgets = QJsonArray();
        const Outcome out = runImpact(p, "tpl", renamed(0, "Temp2"), {0, 1, 2, 3}, true, &m_window);
        QVERIFY(out.dialogShown);
        QCOMPARE(out.rows, (QStringList{"字段变更 | Temp → Temp2 | 字段更名", "工程设置 | 默认接收帧格式 | 使用此接收模板",
                                        "数据点 | D | 读取字段 Temp → Temp2"}));
        QCOMPARE(point(*out.result, "D").value("binding").toObject().value("key").toString(), "Temp2");
    }

    // Columns of such a table name points, not template fields. "log" is affected through P1 and,
    // by way of P2, through P3; P1 is both trigger and column but is listed once. Since the point
    // names do not change, the table is reported and left as it is. "quiet" uses only Q and must
    // not appear.
    void aTableFedFromPointsListsItsChangedPoints()
    {
        Project p = fixture();
        p.widgets = array(R"([
            {"id":"tcp1","type":"TcpConfigCard","properties":{"receiveFrameTemplateId":"tpl"}},
            {"id":"log","type":"DataTable","properties":{"recordSource":"points","recordTriggerPoint":"P1",
                "recordColumns":[{"field":"@time"},{"field":"P1"},{"field":"P3"},{"field":"Q"}]}},
            {"id":"quiet","type":"DataTable","properties":{"recordSource":"points","recordTriggerPoint":"Q",
                "recordColumns":[{"field":"Q"}]}}])");
        const Outcome out = runImpact(p, "tpl", renamed(0, "Temp2"), {0, 1, 2, 3}, true, &m_window);
        QVERIFY(out.dialogShown);
        QVERIFY(out.rows.contains("数据表格 | log | 使用数据点 P1 · 使用数据点 P3"));
        QVERIFY(!out.rows.join("\n").contains("quiet"));
        QCOMPARE(projectWidget(*out.result, "log"), projectWidget(p, "log"));
    }

    // tcp1 goes from tpl alone to the group tpl and tpl3, both of which have a "Temp". A plain
    // "Temp" would no longer say which is meant, so references move to "tpl.Temp", the template
    // they were read with before the switch.
    void switchingACardToAGroupQualifiesAmbiguousFields()
    {
        const Project before = fixture();
        Project after = before;
        QJsonArray widgets = after.widgets;
        // Relies on tcp1 being the first widget of the fixture.
        widgets[0] = object(R"({"id":"tcp1","type":"TcpConfigCard","properties":{"receiveFrameTemplateIds":["tpl","tpl3"]}})");
        after.widgets = widgets;
        // Kept before the review, because reviewTemplateSwitch migrates the project it is given in
        // place. The cancelled run below needs the switched but not yet migrated state.
        const Project switched = after;
        QStringList rows;
        bool accepted = false;
        QVERIFY(modaltest::withDialog(
            "frameTemplateImpact",
            [&](QDialog *dialog) {
                rows = rowsOf(dialog);
                modaltest::child<QPushButton>(dialog, "appDialogAccept")->click();
            },
            [&] { accepted = reviewTemplateSwitch(before, after, "tcp1", &m_window); }));
        QVERIFY(accepted);
        QCOMPARE(rows.first(), QStringLiteral("连接卡 | tcp1 | 切换接收模板"));
        QVERIFY(rows.contains("数据点 | P1 | 读取字段 Meter · Temp · 自动迁移"));
        // Flow is in one member only: still read by its plain name.
        QVERIFY(!rows.join("\n").contains("Flow"));
        QCOMPARE(point(after, "P1").value("binding").toObject().value("key").toString(), "tpl.Temp");
        // A JSON path on the bare field name becomes a key binding with the qualified key.
        QCOMPARE(point(after, "P5").value("binding").toObject(),
                 object(R"({"parseMode":"键值匹配","key":"tpl.Temp","sourceCardId":"tcp1"})"));
        // Index 1 is the "Temp" column, after "@time".
        QCOMPARE(projectWidget(after, "tab").value("properties").toObject().value("recordColumns").toArray().at(1),
                 QJsonValue(QJsonObject{{"field", "tpl.Temp"}}));

        // Cancelled: the switched project stays as the caller made it.
        Project again = switched;
        // The same switch on a fresh copy, so the first run's migration cannot hide a change made
        // despite the rejection.
        QVERIFY(modaltest::withDialog("frameTemplateImpact", [](QDialog *dialog) { dialog->reject(); },
                                      [&] { accepted = reviewTemplateSwitch(before, again, "tcp1", &m_window); }));
        QVERIFY(!accepted);
        QCOMPARE(again.logic, switched.logic);
        QCOMPARE(again.widgets, switched.widgets);
    }

    // An empty card id stands for the project default. The test changes that default in both rows:
    // in the first no binding follows it, and in the second tcp2 has its own template and is not
    // affected.
    void switchesThatTouchNothingShowNoDialog_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::newRow("the project default, nothing bound to it") << "";
        QTest::newRow("a card whose templates stay") << "tcp2";
    }
    void switchesThatTouchNothingShowNoDialog()
    {
        QFETCH(QString, cardId);
        const Project before = fixture();
        Project after = before;
        after.serial.insert("receiveFrameTemplateId", "free");
        bool accepted = false;
        // The handler rejects, so a dialog that did appear would fail both checks below instead of
        // leaving the test waiting.
        const bool shown = modaltest::withDialog("frameTemplateImpact", [](QDialog *dialog) { dialog->reject(); },
                                                 [&] { accepted = reviewTemplateSwitch(before, after, cardId, &m_window); });
        QVERIFY(!shown);
        QVERIFY(accepted);
        // Without anything to migrate the review must accept and leave the logic alone.
        QCOMPARE(after.logic, before.logic);
    }

    // Checks the building blocks below the dialogs directly: the index of readable fields, the
    // difference between two indexes, and the rewriting of one reference.
    void fieldIndexesAndDiffs()
    {
        const QJsonObject templates = fixtureTemplates();
        const ReceiveFieldIndex single =
            receiveFieldIndex(LinkParser::Format{"hex", templates.value("tpl2").toObject().value("parserConfig").toObject()},
                              "tpl2", templates);
        // For a single template a binding says "Temp", while the key "tpl2.Temp" identifies the
        // field across templates. byReference leads from the text to the key, byKey back from the
        // key to the text.
        QCOMPARE(single.byReference.value("Temp").key, QStringLiteral("tpl2.Temp"));
        QCOMPARE(single.byReference.value("Temp").label, QStringLiteral("Other · Temp"));
        QCOMPARE(single.byKey.value("tpl2.Temp"), QStringLiteral("Temp"));
        // Without a known template the field has no key.
        const ReceiveFieldIndex unknown = receiveFieldIndex(
            LinkParser::Format{"hex", templates.value("tpl2").toObject().value("parserConfig").toObject()}, "gone", templates);
        // The field can still be read by its plain name, but with no key it cannot be matched
        // across formats.
        QCOMPARE(unknown.byReference.value("Temp").key, QString());
        QVERIFY(unknown.byKey.isEmpty());
        QVERIFY(receiveFieldIndex(LinkParser::Format{"line", {}}, "text", templates).byReference.isEmpty());

        // Moving from a group back to one template moves qualified references to plain names.
        Project p;
        p.frameTemplates = templates;
        // In a group of tpl2 and tpl3 both members have "Temp", so the references in use are
        // "tpl2.Temp" and "tpl3.Temp".
        const LinkParser::Format group = mergeTemplateFormat(templates, {"tpl2", "tpl3"}, {}, {}, {});
        QCOMPARE(group.parseMode, QStringLiteral("hex_group"));
        const FieldChanges back = diffFieldChanges(receiveFieldIndex(group, QString(), templates), single, {}, true);
        // tpl2 remains, so its qualified reference shortens to "Temp". tpl3 drops out, so its
        // field gets an empty new reference and is marked as gone, although a "Temp" still exists;
        // that one belongs to another template.
        QCOMPARE(back.changes.value("tpl2.Temp"), (FieldChange{"Temp", "Other · Temp", false}));
        QCOMPARE(back.changes.value("tpl3.Temp"), (FieldChange{QString(), "Third · Temp", true}));
        QVERIFY(back.framingChanged);

        QJsonObject holder{{"key", "tpl2.Temp"}};
        // migrateReference edits the holder in place and returns the text for the row. There are
        // three outcomes: a known reference is rewritten, a lost one is reported but keeps its
        // text, and an unrelated one gives an empty string.
        QCOMPARE(back.migrateReference(holder, "key"), QStringLiteral("Other · Temp · 自动迁移"));
        QCOMPARE(holder.value("key").toString(), "Temp");
        holder.insert("key", "tpl3.Temp");
        QCOMPARE(back.migrateReference(holder, "key"), QStringLiteral("Third · Temp · 切换后不可用"));
        QCOMPARE(holder.value("key").toString(), "tpl3.Temp");
        holder.insert("key", "elsewhere");
        QCOMPARE(back.migrateReference(holder, "key"), QString());
    }

private:
    // Parent of every dialog in the tests; it lives as long as the test object.
    QWidget m_window;
};

// Supplies main() with an application object, which the widgets need before the test object and
// its window are created.
QTEST_MAIN(TestTemplateImpact)
#include "tst_templateimpact.moc"
