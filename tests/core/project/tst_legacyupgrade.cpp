/*
 * Feeds project JSON in the older format to the loader and the upgrade functions and checks what
 * becomes of two kinds of reference. A route that names no link card is removed, while an input
 * written as "@data:T1" becomes "@point:T1" when T1 is a point. Some tests go through
 * Project::loadFile or Project::validateJson, where the version tag and the load mode also matter.
 * Others call upgradeLegacyRoutes or migrateLegacyInputIds directly, which return a new widget
 * array and take the known ids as arguments.
 */
#include "core/project/legacyupgrade.h"
#include "core/project/project.h"

#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using namespace vtl::testing;

// The slots share no members, so they can run alone or in another order. Qt Test calls the slot
// ending in _data first, then the slot of the same name once for each row.
class TestLegacyUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsFixtureAsUpgradedDocument_data()
    {
        // QFETCH finds a column by this name and checks its type, so a rename here must be
        // repeated in the test slot.
        QTest::addColumn<QString>("name");
        // Inputs that name nothing are kept for editing; the full load refuses them.
        QTest::addColumn<QString>("loadError");
        QTest::newRow("binding routes to non-link cards dropped") << "legacy_routes_binding" << QString();
        QTest::newRow("command targets dropped at any depth, empty ones kept") << "legacy_routes_command" << QString();
        QTest::newRow("all curve slots cleaned") << "legacy_routes_curves" << QString();
        // A row with an error text still needs an expected file: only the full load is refused,
        // and the editing load that follows is compared with it.
        QTest::newRow("data input names a point") << "legacy_inputs_point" << "send 的发送配置第 2 行来源不存在：";
        QTest::newRow("data input names a line edit") << "legacy_inputs_widget" << QString();
        QTest::newRow("ambiguous or unknown inputs kept") << "legacy_inputs_kept"
                                                          << "send 的发送配置第 3 行来源不存在：plain";
    }
    void loadsFixtureAsUpgradedDocument()
    {
        // The name picks a pair of files: the .orvp project to load and the .expected.json that
        // holds the widgets it should end up with.
        QFETCH(QString, name);
        QFETCH(QString, loadError);
        const QJsonArray expected = readJsonObject(projectDataPath(name + ".expected.json")).value("widgets").toArray();
        // A missing "widgets" key reads as an empty array, which would match a project loaded
        // without widgets. This stops a broken expected file from passing unnoticed.
        QVERIFY(!expected.isEmpty());
        // Both modes must give the same widgets, so the upgrade does not depend on forEditing;
        // only the refusal does. The project is new in each pass, so nothing carries over from the
        // first load.
        for (bool forEditing : {false, true}) {
            Project p;
            QString error;
            const bool loaded = Project::loadFile(projectDataPath(name + ".orvp"), p, &error, forEditing);
            if (!forEditing && !loadError.isEmpty()) {
                QVERIFY(!loaded);
                QCOMPARE(error, loadError);
                // Goes on to the editing pass, which has to succeed for this same fixture.
                continue;
            }
            QVERIFY2(loaded, qPrintable(error));
            QCOMPARE(p.widgets, expected);
        }
    }

    void cleansRoutesOnlyForOldTags_data()
    {
        // The boundary lies between 1.1, the last tag here whose routes are cleaned, and 1.2, the
        // first whose routes are left alone.
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("cleaned");
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow("1.1") << "1.1" << true;
        QTest::newRow("1.2") << "1.2" << false;
        QTest::newRow("1.5") << "1.5" << false;
    }
    void cleansRoutesOnlyForOldTags()
    {
        QFETCH(QString, version);
        QFETCH(bool, cleaned);
        // The button is the only widget, so "ghost" cannot match a card. Whether the load succeeds
        // then depends on the version alone.
        const QJsonObject button{{"id", "go"}, {"type", "PushButton"},
                                 {"properties", QJsonObject{{"commandMode", "文本"}, {"commandTargetId", "ghost"}}}};
        QJsonObject root{{"version", version}, {"widgets", QJsonArray{button}}};
        QString error;
        // root is input and result at once: validateJson writes the upgraded widgets back into it,
        // which the checks below read.
        const bool accepted = Project::validateJson(root, &error, false, ProjectCheckMode::Load);
        if (!cleaned) {
            // Kept, so the reference check finds the missing card.
            QVERIFY(!accepted);
            QCOMPARE(error, QStringLiteral("连接引用不存在：ghost"));
            QCOMPARE(root.value("widgets").toArray(), QJsonArray{button});
        } else {
            // Cleaned, so the file does not need the newer route format.
            QVERIFY2(accepted, qPrintable(error));
            QVERIFY(!root.value("widgets").toArray().at(0).toObject().value("properties").toObject().contains(
                "commandTargetId"));
        }
    }

    // An empty reference names no card either way: it stays as the designer wrote it, so that a
    // file opened and saved again keeps its bytes. A name of no card with a link, or a value
    // that is no text, goes.
    void emptyReferencesStayAsWritten_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QJsonValue>("reference");
        QTest::addColumn<bool>("kept");
        // Three places times six references give 18 rows. The blank row shows that references are
        // not trimmed: " " is dropped although "" is kept.
        for (const char *place : {"binding", "command", "curve"}) {
            QTest::addRow("%s: empty", place) << place << QJsonValue(QString()) << true;
            QTest::addRow("%s: a link card", place) << place << QJsonValue("tcp1") << true;
            QTest::addRow("%s: no card", place) << place << QJsonValue("ghost") << false;
            QTest::addRow("%s: a blank", place) << place << QJsonValue(" ") << false;
            QTest::addRow("%s: a number", place) << place << QJsonValue(5) << false;
            QTest::addRow("%s: null", place) << place << QJsonValue(QJsonValue::Null) << false;
        }
    }
    void emptyReferencesStayAsWritten()
    {
        QFETCH(QString, place);
        QFETCH(QJsonValue, reference);
        QFETCH(bool, kept);
        QJsonObject widget{{"id", "w"}};
        // Default for the binding case; the command and curve cases replace it below, since they
        // hold the reference under other names in "properties".
        QString key = QStringLiteral("sourceCardId");
        QJsonObject holder;
        if (place == QLatin1String("binding")) {
            widget.insert("type", "NumericDisplay");
            // The quoted "key" is a field of the binding, while the bare key is the variable, here
            // "sourceCardId".
            holder = QJsonObject{{"key", "t"}, {key, reference}};
            widget.insert("binding", holder);
        } else {
            key = place == QLatin1String("command") ? QStringLiteral("commandTargetId") : QStringLiteral("_curve_0_sourceCardId");
            widget.insert("type", place == QLatin1String("command") ? "PushButton" : "RealtimeChart");
            holder = QJsonObject{{key, reference}};
            widget.insert("properties", holder);
        }
        // "tcp1" is passed as the only link card id, so the array needs no card widget of its own.
        const QJsonObject out = upgradeLegacyRoutes(QJsonArray{widget}, {"tcp1"}).at(0).toObject();
        const QJsonObject after = out.value(place == QLatin1String("binding") ? "binding" : "properties").toObject();
        QCOMPARE(after.contains(key), kept);
        // A kept reference must leave the whole widget untouched. For a dropped one only the
        // absence of the field is checked.
        if (kept)
            QCOMPARE(out, widget);
    }

    // In S7 mode a target is kept even when it is not among the links, as "nothing" and "plc" are
    // not. The other routes stay because their ids are in the set. Curve slots are judged one by
    // one: slot 0 is S7, slot 1 has no mode and relies on "tcp1".
    void keepsRoutesToLinkCardsAndS7()
    {
        const QSet<QString> links{"tcp1", "can1"};
        const QJsonArray widgets{
            QJsonObject{{"type", "NumericDisplay"}, {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}}}},
            QJsonObject{{"type", "NumericDisplay"}, {"binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "nothing"}}}},
            QJsonObject{{"type", "PushButton"}, {"properties", QJsonObject{{"commandMode", "S7"}, {"commandTargetId", "plc"}}}},
            QJsonObject{{"type", "PushButton"}, {"properties", QJsonObject{{"commandMode", "CAN"}, {"commandTargetId", "can1"}}}},
            QJsonObject{{"type", "RealtimeChart"},
                        {"properties", QJsonObject{{"_curve_0_parseMode", "S7"}, {"_curve_0_sourceCardId", "plc"},
                                                   {"_curve_1_sourceCardId", "tcp1"}}}},
        };
        QCOMPARE(upgradeLegacyRoutes(widgets, links), widgets);
    }

    void leavesFragmentInputsAlone()
    {
        const QJsonObject button{{"id", "send"}, {"type", "PushButton"},
                                 {"properties", QJsonObject{{"commandInputs", QJsonArray{QJsonObject{{"inputId", "@data:T1"}}}}}}};
        // Tag 1.3 lies above 1.2, where route cleaning has already stopped, yet the input is still
        // migrated: the two upgrades do not share one version limit.
        QJsonObject root{{"version", "1.3"},
                         {"logic", QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "T1"}, {"initialValue", 1}}}}}},
                         {"widgets", QJsonArray{button}}};
        // Works on a copy, because validateJson edits its argument. root stays unchanged as the
        // value to compare with and as the input of the second call, which passes false for the
        // fragment flag and does migrate.
        QJsonObject fragment = root;
        QString error;
        QVERIFY2(Project::validateJson(fragment, &error, true, ProjectCheckMode::Load), qPrintable(error));
        QCOMPARE(fragment, root);
        QVERIFY2(Project::validateJson(root, &error, false, ProjectCheckMode::Load), qPrintable(error));
        QCOMPARE(root.value("widgets").toArray().at(0).toObject().value("properties").toObject()
                     .value("commandInputs").toArray().at(0).toObject().value("inputId").toString(),
                 QStringLiteral("@point:T1"));
    }

    void migratesEveryInputPlace()
    {
        // One input in each place that can hold one, including bindings nested inside a sequence
        // step. A new place needs an entry here and a higher count below.
        const QJsonObject props{
            {"s7InputId", "@data:T1"},
            {"mbWriteInputs", QJsonArray{QJsonObject{{"inputId", "@data:T1"}}}},
            {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"inputId", "@data:T1"}}}},
            {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameFieldBindings", QJsonArray{QJsonObject{{"inputId", "@data:T1"}}}}}}},
        };
        const QJsonArray out = migrateLegacyInputIds(QJsonArray{QJsonObject{{"type", "PushButton"}, {"properties", props}}},
                                                     {}, {"T1"});
        // Searching the serialised text reaches every depth at once. The count of 4 also shows
        // that no input was lost, which the search for the old prefix alone would not.
        const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Compact);
        QVERIFY(!text.contains("@data:"));
        QCOMPARE(text.count("@point:T1"), 4);
    }
};

// Runs with a QCoreApplication only, so the tested code must not need a GUI. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLegacyUpgrade)
#include "tst_legacyupgrade.moc"
