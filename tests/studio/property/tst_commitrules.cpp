// What one property edit writes besides itself: defaults switched on with a mode, an endpoint
// dropped with its connection, intervals that follow the transport only from their default,
// repaired Modbus values, named curves, the per-curve storage and the undo merge key, and
// the card route commit that leaves a concurrent change alone.
#include "core/catalog/widgetmeta.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/projectedits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// Every entry of `expected` against the item's stored properties; null means "not stored".
QString mismatch(const QJsonObject &stored, const QJsonObject &expected)
{
    // Only the keys named in `expected` are looked at, so a property that a rule writes on top
    // goes unnoticed here. A row that has to prove a key absent names it with null. The first
    // difference ends the search.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QJsonValue have = stored.value(it.key());
        // The null case asks for absence: {"s7Command":null} passes when the key is missing and
        // fails when a JSON null is stored, because value() gives Undefined for a missing key. The
        // other case compares type and value, so the string "1" does not match the number 1.
        if (it.value().isNull() ? !have.isUndefined() : have != it.value()) {
            // QJsonDocument serialises arrays and objects but no bare values, hence the
            // one-element arrays; they also show the type, ["1"] against [1]. arg() with three
            // arguments substitutes in one pass, so a "%1" inside a stored text is not expanded
            // again.
            return QStringLiteral("%1: stored %2, expected %3")
                .arg(it.key(), QString::fromUtf8(QJsonDocument(QJsonArray{have}).toJson(QJsonDocument::Compact)),
                     QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)));
        }
    }
    // An empty result means that all expected entries matched; sideRules() passes any other text
    // to QVERIFY2 as the failure message.
    return QString();
}

} // namespace

// Each test builds its own Panel from a JSON list of widgets, selects an item and calls the
// editor's commit methods directly instead of operating an edit widget. It then reads the item's
// stored properties and counts the modified signals, so no test depends on what another one
// stored.
class TestCommitRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the other tests, so the settings and message handling
    // are set up before the first Panel exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // A row is an item, one edit of it (key and value) and the properties to check afterwards. The
    // value column holds a QJsonValue because some rows commit a string and others a number, such
    // as curveCount 4.
    void sideRules_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("expected");

        // The S7 default is stored once, never over the user's settings.
        QTest::newRow("S7 mode stores the default command")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"文本"}})") << "commandMode"
            << QJsonValue("S7") << QByteArray(R"({"commandMode":"S7","s7Command":"catalog default"})");
        QTest::newRow("S7 mode keeps a stored command")
            << QByteArray(R"({"type":"PushButton","properties":{"s7Command":{"address":"M0.1"}}})") << "commandMode"
            << QJsonValue("S7") << QByteArray(R"({"s7Command":{"address":"M0.1"}})");
        QTest::newRow("another mode stores no S7 command")
            << QByteArray(R"({"type":"PushButton"})") << "commandMode" << QJsonValue("HEX") << QByteArray(R"({"s7Command":null})");

        // Another connection drops the endpoint of the old one.
        QTest::newRow("another connection removes the endpoint")
            << QByteArray(R"({"type":"PushButton","properties":{"commandTargetId":"a","commandEndpoint":"CAN1"}})")
            << "commandTargetId" << QJsonValue("b") << QByteArray(R"({"commandTargetId":"b","commandEndpoint":null})");
        // Storing "a" over "a" still counts as a commit: sideRules() expects one modified signal
        // here too, but the endpoint must survive.
        QTest::newRow("the same connection keeps it")
            << QByteArray(R"({"type":"PushButton","properties":{"commandTargetId":"a","commandEndpoint":"CAN1"}})")
            << "commandTargetId" << QJsonValue("a") << QByteArray(R"({"commandEndpoint":"CAN1"})");

        // The transport interval moves only from the old transport's default.
        QTest::newRow("ISO-TP to GB/T, interval unset")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"canTransport":"ISO-TP"}})") << "canTransport"
            << QJsonValue("GB/T 27930") << QByteArray(R"({"canTpIntervalMs":10})");
        // A stored 0 equals what the interval editor shows for ISO-TP with nothing stored, so it
        // is treated like an unset interval and becomes 10.
        QTest::newRow("ISO-TP to GB/T, interval at the old default")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"canTransport":"ISO-TP","canTpIntervalMs":0}})")
            << "canTransport" << QJsonValue("GB/T 27930") << QByteArray(R"({"canTpIntervalMs":10})");
        // The new value depends on the transport switched to: an unset interval becomes 50 for
        // J1939, where the rows above got 10 for GB/T 27930.
        QTest::newRow("GB/T to J1939 goes to 50")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"canTransport":"GB/T 27930"}})") << "canTransport"
            << QJsonValue("J1939") << QByteArray(R"({"canTpIntervalMs":50})");
        // 25 is not the ISO-TP default, so it counts as a choice of the user and is not replaced
        // by 10.
        QTest::newRow("an interval the user chose stays")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"canTransport":"ISO-TP","canTpIntervalMs":25}})")
            << "canTransport" << QJsonValue("GB/T 27930") << QByteArray(R"({"canTpIntervalMs":25})");
        // Null demands that no interval is written at all: choosing ISO-TP again must not turn an
        // unset interval into a stored one.
        QTest::newRow("the same transport again changes nothing")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"canTransport":"ISO-TP"}})") << "canTransport"
            << QJsonValue("ISO-TP") << QByteArray(R"({"canTpIntervalMs":null})");

        // A function code repairs the value it cannot send.
        QTest::newRow("05 with 7 becomes 1")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"7"}})") << "mbFunc"
            << QJsonValue("05 写单线圈") << QByteArray(R"({"mbValue":"1"})");
        // 0 is a legal coil value, so the repair must not reduce to writing "1" on each switch to
        // function 05.
        QTest::newRow("05 with 0 stays")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"0"}})") << "mbFunc"
            << QJsonValue("05 写单线圈") << QByteArray(R"({"mbValue":"0"})");
        // The commit rule does not clamp: 200 is over the limit of 125 and falls back to 1, not to
        // 125.
        QTest::newRow("03 with 200 becomes 1")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"200"}})") << "mbFunc"
            << QJsonValue("03 读保持寄存器") << QByteArray(R"({"mbValue":"1"})");
        // 125 is the highest count that function 03 keeps, so this row fails if the limit is
        // compared one too low.
        QTest::newRow("03 with 125 stays")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"125"}})") << "mbFunc"
            << QJsonValue("03 读保持寄存器") << QByteArray(R"({"mbValue":"125"})");
        // The limit belongs to the function: 2000 stays for 01, while 03 already rejects 200.
        QTest::newRow("01 takes up to 2000")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"2000"}})") << "mbFunc"
            << QJsonValue("01 读线圈") << QByteArray(R"({"mbValue":"2000"})");
        QTest::newRow("03 with no number becomes 1")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"abc"}})") << "mbFunc"
            << QJsonValue("03 读保持寄存器") << QByteArray(R"({"mbValue":"1"})");
        // For 06 the text is a register value to write and not a count, so the 1 to 125 check must
        // not touch "-7".
        QTest::newRow("06 checks no value")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbValue":"-7"}})") << "mbFunc"
            << QJsonValue("06 写单寄存器") << QByteArray(R"({"mbValue":"-7"})");
        // float32 fills two 16-bit registers and 06 writes a single one, so the type falls back to
        // uint16.
        QTest::newRow("06 takes no two-register type")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbDataType":"float32"}})")
            << "mbFunc" << QJsonValue("06 写单寄存器") << QByteArray(R"({"mbDataType":"uint16"})");
        QTest::newRow("06 keeps a one-register type")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbDataType":"int16"}})")
            << "mbFunc" << QJsonValue("06 写单寄存器") << QByteArray(R"({"mbDataType":"int16"})");
        // Function 16 writes several registers, so the two-register type that 06 replaces is kept
        // here.
        QTest::newRow("16 keeps float32")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbDataType":"float32"}})")
            << "mbFunc" << QJsonValue("16 写多个寄存器") << QByteArray(R"({"mbDataType":"float32"})");
        // uint64 is reduced to uint16 just as 06 would do it. The text "99 ?" itself is stored as
        // given, because sideRules() also compares the committed key.
        QTest::newRow("an unknown function counts as 06")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbDataType":"uint64"}})")
            << "mbFunc" << QJsonValue("99 ?") << QByteArray(R"({"mbDataType":"uint16"})");

        // A jog button in Modbus or S7 mode releases with "0".
        QTest::newRow("jog in Modbus gets a release value")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus"}})") << "triggerMode"
            << QJsonValue("按住点动") << QByteArray(R"({"releaseCommand":"0"})");
        QTest::newRow("jog in text mode does not")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"文本"}})") << "triggerMode"
            << QJsonValue("按住点动") << QByteArray(R"({"releaseCommand":null})");
        // The release value is filled in only where none is stored; "5" must not be overwritten by
        // "0", even though S7 mode would supply it.
        QTest::newRow("a release value of the user's stays")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"S7","releaseCommand":"5"}})")
            << "triggerMode" << QJsonValue("按住点动") << QByteArray(R"({"releaseCommand":"5"})");

        // Curves: new ones named, the current one kept within the count.
        QTest::newRow("2 to 4 curves names 3 and 4")
            << QByteArray(R"({"type":"RealtimeChart","properties":{"curveCount":2,"_curve_3_name":"Mine"}})")
            << "curveCount" << QJsonValue(4)
            << QByteArray(R"({"_curve_2_name":"曲线3","_curve_3_name":"Mine","_curve_1_name":null,"currentCurve":null})");
        // Curve indexes start at 0. With two curves left the valid ones are 0 and 1, so the
        // current curve 3 moves to 1, the last that exists.
        QTest::newRow("4 to 2 with curve 3 current")
            << QByteArray(R"({"type":"RealtimeChart","properties":{"curveCount":4,"currentCurve":3}})") << "curveCount"
            << QJsonValue(2) << QByteArray(R"({"currentCurve":1})");
        // Raising the count on this type must leave the curve name keys unset, and currentCurve 1
        // is still within four channels, so it stays.
        QTest::newRow("timing channels are not named")
            << QByteArray(R"({"type":"DigitalTimingChart","properties":{"curveCount":2,"currentCurve":1}})")
            << "curveCount" << QJsonValue(4) << QByteArray(R"({"_curve_2_name":null,"_curve_3_name":null,"currentCurve":1})");

        // An adapter with fewer channels takes the last one it has.
        QTest::newRow("a two-channel adapter")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"defaultAdapter":"PCAN","defaultChannel":3}})")
            << "zlgModel" << QJsonValue("USBCANFD-200U") << QByteArray(R"({"defaultChannel":3})");
        // The model counts only while its adapter is chosen. In the row above the adapter is PCAN,
        // so a new zlgModel leaves channel 3 alone; here the adapter becomes ZLG, the stored
        // two-channel model applies with channels 0 and 1, and 3 becomes 1.
        QTest::newRow("switched to a two-channel adapter")
            << QByteArray(R"({"type":"CanConfigCard","properties":{"zlgModel":"USBCANFD-200U","defaultChannel":3}})")
            << "defaultAdapter" << QJsonValue("ZLG") << QByteArray(R"({"defaultChannel":1})");
    }
    // Runs one row: build the item, commit one edit, then check the committed value, the side
    // writes and the number of undo steps, in that order.
    void sideRules()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, expected);
        QJsonObject object = paneltest::object(widget);
        // The rows leave the id out; select() looks the item up by it, so each item gets the same
        // one here.
        object.insert(QStringLiteral("id"), QStringLiteral("w"));
        Panel panel(QJsonDocument(QJsonArray{object}).toJson());
        CanvasItem *item = panel.select(QStringLiteral("w"));
        QVERIFY(item);
        // The spy starts after select(), so a signal sent while the form was being built would not
        // be counted.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.applyProperty(key, value, QString());
        // The rules may change other properties, but the committed value itself has to be stored
        // exactly as passed in.
        QCOMPARE(item->properties().value(key), value);
        QJsonObject wanted = paneltest::object(expected);
        // "catalog default" is a marker that is replaced by the default from the item's own
        // metadata, so the table holds no copy of it. A row may use the marker only for a key the
        // type has, since the result of findProp() is used directly.
        for (auto it = wanted.begin(); it != wanted.end(); ++it) {
            if (it.value() == QJsonValue(QStringLiteral("catalog default")))
                it.value() = item->meta()->findProp(it.key())->defaultValue;
        }
        const QString wrong = mismatch(item->properties(), wanted);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // A commit without a caller key (a choice, a dialog) is an undo step of its own.
        QCOMPARE(modified.size(), 1);
        // The side writes belong to the same single signal as the edit, and with an empty caller
        // key the signal carries an empty merge key.
        QCOMPARE(modified.at(0).at(0).toString(), QString());
    }

    // sideRules() checks what is stored; this test checks the open editors. Their pointers are
    // fetched before the commit and read after it, so the same widgets must be refreshed in place,
    // not replaced.
    void theEditorsFollowWhatTheRulesWrote()
    {
        // The endpoint field empties with its connection; the interval spin box shows 10.
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"commandMode":"HEX",
            "commandTargetId":"a","commandEndpoint":"CAN1"}},
            {"id":"can","type":"CanConfigCard","properties":{"canTransport":"ISO-TP"}}])");
        panel.select(QStringLiteral("b"));
        auto *endpoint = panel.editorAs<QLineEdit>(QStringLiteral("commandEndpoint"));
        QVERIFY(endpoint);
        QCOMPARE(endpoint->text(), QStringLiteral("CAN1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.applyProperty(QStringLiteral("commandTargetId"), QStringLiteral("b2"), QString());
        QVERIFY(endpoint->text().isEmpty());
        // Emptying the endpoint field must not be taken for an edit of that field, which would
        // send a second signal.
        QCOMPARE(modified.size(), 1);

        panel.select(QStringLiteral("can"));
        auto *interval = panel.editorAs<QSpinBox>(QStringLiteral("canTpIntervalMs"));
        QVERIFY(interval);
        // No interval is stored for this card, so the 0 shown is the default that goes with
        // ISO-TP.
        QCOMPARE(interval->value(), 0);
        panel.editor.applyProperty(QStringLiteral("canTransport"), QStringLiteral("GB/T 27930"), QString());
        QCOMPARE(interval->value(), 10);
    }

    // `timing` is the timingSource to store, empty for none, and `storage` is the property key
    // under which the value of curveJsonPath must land.
    void curveRowsStoreUnderTheCurrentCurve_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("storage");
        // With curve 1 current, curveJsonPath loses its "curve" prefix and is stored as
        // _curve_1_jsonPath.
        QTest::newRow("realtime chart, curve 1") << "RealtimeChart" << "" << "_curve_1_jsonPath";
        QTest::newRow("per-channel timing chart") << "DigitalTimingChart" << "逐路绑定" << "_curve_1_jsonPath";
        QTest::newRow("shared timing chart keeps the key") << "DigitalTimingChart" << "" << "curveJsonPath";
    }
    void curveRowsStoreUnderTheCurrentCurve()
    {
        QFETCH(QString, type);
        QFETCH(QString, timing);
        QFETCH(QString, storage);
        // Curve 1 of three is current rather than curve 0, so an index that was ignored or left at
        // 0 would give a different key.
        QJsonObject properties{{"curveCount", 3}, {"currentCurve", 1}};
        if (!timing.isEmpty())
            properties.insert(QStringLiteral("timingSource"), timing);
        Panel panel(QJsonDocument(QJsonArray{QJsonObject{{"id", "c"}, {"type", type}, {"properties", properties}}}).toJson());
        CanvasItem *item = panel.select(QStringLiteral("c"));
        // The mapping is asked for before the commit, so a wrong key shows up here apart from a
        // failure to write.
        QCOMPARE(panel.editor.storageKey(QStringLiteral("curveJsonPath")), storage);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.applyProperty(QStringLiteral("curveJsonPath"), QStringLiteral("$.t"), QStringLiteral("typing"));
        QCOMPARE(item->properties().value(storage).toString(), QStringLiteral("$.t"));
        // The merge key joins the item id, the storage key and the caller key, for instance
        // property:c:_curve_1_jsonPath:typing. Because it holds the storage key, the same field on
        // another curve does not share it.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:c:%1:typing").arg(storage));
        // Keystrokes of one field carry one key; another caller key is another step.
        panel.editor.applyProperty(QStringLiteral("curveJsonPath"), QStringLiteral("$.tt"), QStringLiteral("typing"));
        QCOMPARE(modified.at(1).at(0), modified.at(0).at(0));
    }

    // Two conditions stop applyProperty(): the building flag and a missing item. Neither may store
    // a value or send modified.
    void nothingIsWrittenWhileBuildingOrWithoutAnItem()
    {
        Panel panel(R"([{"id":"l","type":"Label"}])");
        CanvasItem *item = panel.select(QStringLiteral("l"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // The flag is lowered again before the second half, so there the missing item is the one
        // thing left to stop the edit.
        panel.editor.building = true;
        panel.editor.applyProperty(QStringLiteral("text"), QStringLiteral("x"), QString());
        panel.editor.building = false;
        QVERIFY(!item->properties().contains(QStringLiteral("text")));
        // The scene still holds the label after the editor lets go of it, so its properties can be
        // read below.
        panel.editor.setItem(nullptr);
        panel.editor.applyProperty(QStringLiteral("text"), QStringLiteral("x"), QString());
        QVERIFY(!item->properties().contains(QStringLiteral("text")));
        QCOMPARE(modified.size(), 0);
    }

    // A new curve count changes the choices of other rows, so the form has to be built again, but
    // only after the commit has returned.
    void aShapeChangeRebuildsLaterAndOnlyForTheSameItem()
    {
        Panel panel(R"([{"id":"c","type":"RealtimeChart","properties":{"curveCount":2}},{"id":"l","type":"Label"}])");
        panel.select(QStringLiteral("c"));
        // A QPointer turns null if the old form is deleted, where a plain pointer would dangle;
        // the comparison below holds in both cases.
        QPointer<QWidget> form = panel.editor.form;
        panel.editor.applyProperty(QStringLiteral("curveCount"), 3, QString());
        QCOMPARE(panel.editor.form, form.data()); // not inside the commit
        // QTRY_VERIFY runs the event loop until the posted rebuild has replaced the form, or fails
        // after its timeout.
        QTRY_VERIFY(panel.editor.form != form.data());
        auto *curves = panel.editorAs<SableQt::ComboBox>(QStringLiteral("currentCurve"));
        QVERIFY(curves);
        QCOMPARE(curves->count(), 3);

        // Another selection meanwhile drops the posted rebuild.
        panel.editor.applyProperty(QStringLiteral("curveCount"), 4, QString());
        // The selection changes before the event loop runs again, so the rebuild posted for the
        // chart is still pending at this point.
        panel.select(QStringLiteral("l"));
        form = panel.editor.form;
        // The wait gives the pending rebuild the chance to run; if it went through, it would
        // replace the label's form and fail the comparison below.
        QTest::qWait(20);
        QCOMPARE(panel.editor.form, form.data());
    }

    // A non-empty `meanwhile` makes the test change the card between opening and committing.
    // `reviews` and `warnings` are the expected numbers of review calls and info bars.
    void cardRoutesCommit_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("reviewResult");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<int>("warnings");
        QTest::newRow("unchanged card, accepted") << "" << true << 1 << 0;
        QTest::newRow("unchanged card, review refused") << "" << false << 1 << 1;
        // The conflict is found before the review is asked, so the `true` in this row is never
        // returned to anybody.
        QTest::newRow("the card changed meanwhile") << "changed" << true << 0 << 1;
    }
    void cardRoutesCommit()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, reviewResult);
        QFETCH(int, reviews);
        QFETCH(int, warnings);
        paneltest::ServicesScope services;
        int reviewed = 0;
        QString reviewedCard;
        QString reviewedKey;
        // This handler stands in for the review and records its calls. It captures locals by
        // reference, so it must not be called after this function has returned.
        panelServices().editCardRoutes = [&](const ProjectEdits &, const QJsonObject &card, const QString &key,
                                             const QJsonArray &, QWidget *) {
            ++reviewed;
            reviewedCard = card.value(QStringLiteral("id")).toString();
            reviewedKey = key;
            return reviewResult;
        };
        Panel panel(R"([{"id":"can","type":"CanConfigCard","properties":{"canChannels":[{"id":"CAN0"}]}}])");
        CanvasItem *card = panel.select(QStringLiteral("can"));
        panel.editor.projectEdits.current = [&panel] { return panel.project; };
        // Project edits are swallowed, so the test sees only whether the review was asked, not a
        // change of the project.
        panel.editor.projectEdits.edit = [](const ProjectEdits::EditFunction &, const QString &) {};
        panel.editor.show();
        // The snapshot of the routes as the edit began; commitCardRoutes() receives it as the
        // state the card is expected to be in still.
        const QJsonValue opened = card->properties().value(QStringLiteral("canChannels"));
        // CAN9 appears in neither the opened nor the committed list, so the last comparison shows
        // which list won.
        const QJsonArray concurrent{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN9"}}};
        if (!meanwhile.isEmpty())
            card->setProperty(QStringLiteral("canChannels"), concurrent);
        panel.editor.commitCardRoutes(QStringLiteral("canChannels"),
                                      QJsonArray{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}}}, opened);
        QCOMPARE(reviewed, reviews);
        // The recorded id and key stay empty when the handler never ran, so they are compared only
        // in rows that expect a review.
        if (reviews) {
            QCOMPARE(reviewedCard, QStringLiteral("can"));
            QCOMPARE(reviewedKey, QStringLiteral("canChannels"));
        }
        // The search starts at the top-level window, so an info bar placed outside the editor is
        // counted as well.
        QCOMPARE(panel.editor.window()->findChildren<SableQt::InfoBar *>().size(), warnings);
        if (!meanwhile.isEmpty())
            QCOMPARE(card->properties().value(QStringLiteral("canChannels")), QJsonValue(concurrent));
        // The counter has to be back at 0 on each way out: accepted, refused and given up because
        // of the conflict.
        QCOMPARE(panel.editor.interactionDepth, 0);
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the output of moc has to be included after it
// for the meta-object and the test slots to exist.
QTEST_MAIN(TestCommitRules)
#include "tst_commitrules.moc"
