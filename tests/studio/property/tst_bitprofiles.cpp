// The shared bit profiles section: the profile list, creating and renaming profiles (with
// every widget that names the renamed one), the width, bit edits that fill in the bits
// before them, and keystrokes that stay one undo step.
#include "core/catalog/bitprofile.h"
#include "core/catalog/widgetmeta.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/designhistory.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/bindingtestkit.h"

using namespace vtl;
using bindingtest::comboTexts;
using paneltest::Panel;

namespace {

// Status word panels with no profile, "default", "Other", and one nested in a group box;
// a timing chart on "default".
const QByteArray kWidgets = R"([
    {"id":"s1","type":"StatusWordPanel","geometry":{"x":0,"y":0,"w":200,"h":120}},
    {"id":"s2","type":"StatusWordPanel","geometry":{"x":0,"y":140,"w":200,"h":120},"properties":{"bitProfile":"default"}},
    {"id":"s3","type":"StatusWordPanel","geometry":{"x":0,"y":280,"w":200,"h":120},"properties":{"bitProfile":"Other"}},
    {"id":"t1","type":"DigitalTimingChart","geometry":{"x":220,"y":0,"w":300,"h":200},"properties":{"bitProfile":"default"}},
    {"id":"g1","type":"GroupBox","geometry":{"x":220,"y":220,"w":300,"h":260},"children":[
        {"id":"s4","type":"StatusWordPanel","geometry":{"x":10,"y":30,"w":200,"h":120}}]},
    {"id":"l1","type":"Label","geometry":{"x":600,"y":0,"w":100,"h":30},"properties":{"text":"default"}}
])";

// widget id -> its stored bitProfile ("-" when none) in the project's widget array.
QMap<QString, QString> storedProfiles(const QJsonArray &widgets)
{
    // The map sorts by widget id, so two results compare equal whatever the order of the widgets
    // in the tree. Ids have to be unique in the test data, because a second widget with the same
    // id would replace the first entry.
    QMap<QString, QString> profiles;
    // The maps expected below include s4, which sits inside g1, so the walk has to reach children
    // as well as top-level widgets.
    visitWidgetTree(widgets, [&](const QJsonObject &widget) {
        const QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        // The fallback applies when the value is absent or not a string. A stored empty name would
        // therefore come back as an empty text, distinct from the dash.
        profiles.insert(widget.value(QStringLiteral("id")).toString(),
                        properties.value(QStringLiteral("bitProfile")).toString(QStringLiteral("-")));
        return true;
    });
    return profiles;
}

// Searches the form at the time of the call, so after a rebuild it finds the field present then
// and not one held from before. The result is null when no line edit carries the object name, so a
// name passed here must exist in the form.
SableQt::LineEdit *lineEditNamed(const Panel &panel, const QString &name)
{
    return panel.editor.form->findChild<SableQt::LineEdit *>(name);
}

// Asks for the base class, so the lookup by object name does not depend on which kind of button
// the form uses.
QAbstractButton *buttonNamed(const Panel &panel, const char *name)
{
    return panel.editor.form->findChild<QAbstractButton *>(QLatin1String(name));
}

} // namespace

// Qt Test runs the private slots one after another, and a slot ending in _data supplies the rows
// for the slot of the same name. The class has no fields: each test function builds its own Panel,
// sets the project up before the form is built, and then drives the form's own fields, so no
// project state passes from one test to the next.
class TestBitProfiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so the settings are isolated before
    // a Panel exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // With nothing stored the form has to come from the built-in profile: width 8, names B0 to B7
    // and one colour for these eight bits.
    void withoutProfilesOnlyDefault()
    {
        Panel panel(kWidgets);
        panel.editor.rebuild();
        QCOMPARE(comboTexts(panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"))),
                 QStringList{"default"});
        QCOMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.width"))->currentText(), QStringLiteral("8"));
        for (int bit = 0; bit < 8; ++bit) {
            QCOMPARE(panel.labelText(QStringLiteral("profile.bit%1").arg(bit)), QStringLiteral("B%1").arg(bit));
            QCOMPARE(lineEditNamed(panel, QStringLiteral("bitName%1").arg(bit))->text(), QStringLiteral("B%1").arg(bit));
            QCOMPARE(lineEditNamed(panel, QStringLiteral("bitColor%1").arg(bit))->text(), QStringLiteral("#228866"));
        }
        // The loop would also pass with too many rows. Index 8 is the first one past a width of 8,
        // so its absence fixes the upper end.
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("profile.bit8")));
    }

    // The list: stored names in key order, "default" first when not stored, the shown
    // profile last when it is not stored either.
    void profileList_data()
    {
        QTest::addColumn<QByteArray>("profiles");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("listed");
        // QJsonObject keeps its keys sorted, so Axis comes before Motor although the text names
        // Motor first. "default" is not stored and is put in front.
        QTest::newRow("stored names") << QByteArray(R"({"Motor":{},"Axis":{}})") << "Motor"
                                      << QStringList{"default", "Axis", "Motor"};
        // A stored "default" takes its sorted place and gets no second entry. The upper-case A of
        // Axis sorts before the lower-case d.
        QTest::newRow("default stored") << QByteArray(R"({"default":{},"Axis":{}})") << "default"
                                        << QStringList{"Axis", "default"};
        // Ghost is neither stored nor the default name, so the list is the added "default", then
        // the stored Axis, then Ghost.
        QTest::newRow("shown but not stored") << QByteArray(R"({"Axis":{}})") << "Ghost"
                                              << QStringList{"default", "Axis", "Ghost"};
    }
    void profileList()
    {
        QFETCH(QByteArray, profiles);
        QFETCH(QString, shown);
        QFETCH(QStringList, listed);
        Panel panel(kWidgets);
        // Both the profiles and the shown id are set before rebuild(), because the list is checked
        // right after it with no further change to trigger an update.
        panel.project.bitProfiles = paneltest::object(profiles);
        panel.editor.bitProfileId = shown;
        panel.editor.rebuild();
        auto *choice = panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"));
        QCOMPARE(comboTexts(choice), listed);
        QCOMPARE(choice->currentText(), shown);
    }

    void createProfile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("created");
        // The spaces around the name must not reach the stored key: the checks below look for
        // plain "Motor" in both the announcement and the project.
        QTest::newRow("with a selected panel") << "  Motor " << true << true;
        QTest::newRow("project form") << "Motor" << false << true;
        QTest::newRow("blank") << "   " << true << false;
        // Axis is already in the project, so creating it again must leave the single stored entry
        // alone and announce nothing.
        QTest::newRow("existing") << "Axis" << true << false;
    }
    // Types a name, clicks the create button and then tells the outcome from three signals: a
    // project settings change is expected on success, while the editor's and the scene's
    // modified() stay silent in each row.
    void createProfile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selected);
        QFETCH(bool, created);
        Panel panel(kWidgets);
        panel.project.bitProfiles = paneltest::object(R"({"Axis":{"width":16}})");
        // Without a selection the form has to be built explicitly, since the name field is looked
        // up below in both cases.
        CanvasItem *item = selected ? panel.select(QStringLiteral("s1")) : nullptr;
        if (!selected)
            panel.editor.rebuild();
        // The spies are attached after the form is built, so signals sent while selecting or
        // rebuilding do not count.
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QSignalSpy sceneModified(&panel.scene, &DesignScene::modified);
        lineEditNamed(panel, QStringLiteral("bitProfileName"))->setText(typed);
        buttonNamed(panel, "createBitProfile")->click();
        // With s1 selected, creating also assigns the new profile to that widget. Even then the
        // edit must go out as the one settings change and not as a widget change on top.
        QCOMPARE(modified.count(), 0);
        QCOMPARE(sceneModified.count(), 0);
        if (!created) {
            QCOMPARE(settings.count(), 0);
            QCOMPARE(panel.project.bitProfiles.size(), 1);
            return;
        }
        QCOMPARE(settings.count(), 1);
        // The key has three parts, the section, the profile name after trimming and the action, so
        // "  Motor " is announced as bitProfiles:Motor:create.
        QCOMPARE(settings.first().first().toString(), QStringLiteral("bitProfiles:Motor:create"));
        // Resolving "default" against an empty set yields the built-in content. The new profile
        // must hold that content in full and not an empty object to be resolved later.
        QCOMPARE(panel.project.bitProfiles.value(QStringLiteral("Motor")).toObject(),
                 bitProfile(QJsonObject(), QStringLiteral("default")));
        // The scene answers from its own bitProfiles(), so it has to receive the new set along
        // with the project.
        QCOMPARE(panel.scene.bitProfiles(), panel.project.bitProfiles);
        if (item)
            QCOMPARE(item->property(QStringLiteral("bitProfile")).toString(), QStringLiteral("Motor"));
        // QTRY_COMPARE evaluates the whole expression again on each attempt, so the combo box is
        // looked up afresh and the form may be rebuilt after the click has returned.
        QTRY_COMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"))->currentText(),
                     QStringLiteral("Motor"));
    }

    // Renaming rewrites every widget that names the profile, on the canvas and in the
    // project's widget array, with or without a scene.
    void renameRewritesEveryWidget_data()
    {
        QTest::addColumn<bool>("withScene");
        QTest::newRow("with a scene") << true;
        QTest::newRow("without a scene") << false;
    }
    // The profile renamed is "default", which the project does not store. Widgets without a stored
    // profile count as using it, so s1 and s4 gain the new name although they named none before.
    void renameRewritesEveryWidget()
    {
        QFETCH(bool, withScene);
        Panel panel(kWidgets);
        // This detaches the editor from the scene while panel.scene itself lives on, so the spy on
        // it below stays valid in both rows.
        if (!withScene)
            panel.editor.scene = nullptr;
        panel.editor.rebuild();
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QSignalSpy sceneModified(&panel.scene, &DesignScene::modified);
        lineEditNamed(panel, QStringLiteral("bitProfileName"))->setText(QStringLiteral("Main"));
        buttonNamed(panel, "renameBitProfile")->click();
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings.first().first().toString(), QStringLiteral("bitProfiles:Main:rename"));
        QCOMPARE(sceneModified.count(), 0);
        // The list must hold exactly the new name: the rename stores the profile under Main and
        // leaves no "default" entry behind.
        QCOMPARE(panel.project.bitProfiles.keys(), QStringList{"Main"});
        QCOMPARE(panel.project.bitProfiles.value(QStringLiteral("Main")).toObject(),
                 bitProfile(QJsonObject(), QStringLiteral("default")));
        // s1 and s4 had no profile and s2 and t1 named "default", so these four become Main. s3
        // keeps its own profile, g1 has no such property, and the label l1 keeps its dash although
        // its text happens to be "default".
        const QMap<QString, QString> expected{{"s1", "Main"}, {"s2", "Main"}, {"s3", "Other"}, {"t1", "Main"},
                                              {"g1", "-"},    {"s4", "Main"}, {"l1", "-"}};
        QCOMPARE(storedProfiles(panel.project.widgets), expected);
        if (withScene) {
            QCOMPARE(storedProfiles(panel.scene.widgetsJson()), expected);
            QCOMPARE(panel.scene.bitProfiles(), panel.project.bitProfiles);
        }
        // The shown profile has to follow the rename at once, or the editor would go on pointing
        // at a name that no longer exists. The combo box may catch up later, so it is waited for.
        QCOMPARE(panel.editor.bitProfileId, QStringLiteral("Main"));
        QTRY_COMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"))->currentText(),
                     QStringLiteral("Main"));
    }

    // The rewrite covers every type the catalog gives a profile, not a fixed list.
    void everyProfileTypeFollowsARename()
    {
        // Builds one widget for each catalog type with a bitProfile property, using the type as
        // the id so that the ids differ. None stores a profile, so all of them start out on
        // "default".
        QJsonArray widgets;
        for (const WidgetMeta &meta : widgetCatalog()) {
            if (meta.findProp(QStringLiteral("bitProfile")))
                widgets.append(QJsonObject{{"id", meta.type}, {"type", meta.type},
                                           {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 200}, {"h", 120}}}});
        }
        // Without this check an empty catalog result would pass, because the loops below would
        // then have nothing to compare.
        QVERIFY(widgets.size() >= 2);
        Panel panel(QJsonDocument(widgets).toJson());
        panel.editor.rebuild();
        // Calls the rename directly, bypassing the name field and the button, and then checks both
        // places that hold widgets: the project's array and the canvas items.
        panel.editor.renameBitProfile(QStringLiteral("Main"));
        for (const QString &profile : storedProfiles(panel.project.widgets))
            QCOMPARE(profile, QStringLiteral("Main"));
        for (CanvasItem *item : panel.scene.allItems())
            QCOMPARE(item->property(QStringLiteral("bitProfile")).toString(), QStringLiteral("Main"));
    }

    void refusedRenames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("same name") << "Axis";
        // Taking the name of another stored profile would leave two profiles competing for one
        // key, so the rename is refused and both stay as they were.
        QTest::newRow("existing") << "Motor";
        QTest::newRow("blank") << "  ";
    }
    void refusedRenames()
    {
        QFETCH(QString, typed);
        Panel panel(kWidgets);
        panel.project.bitProfiles = paneltest::object(R"({"Axis":{"width":16},"Motor":{}})");
        panel.editor.bitProfileId = QStringLiteral("Axis");
        panel.editor.rebuild();
        // A copy of the whole project taken before the click, so the checks can show that neither
        // the profiles nor the widgets were touched.
        const Project before = panel.project;
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        lineEditNamed(panel, QStringLiteral("bitProfileName"))->setText(typed);
        buttonNamed(panel, "renameBitProfile")->click();
        QCOMPARE(settings.count(), 0);
        QCOMPARE(panel.project.bitProfiles, before.bitProfiles);
        QCOMPARE(panel.project.widgets, before.widgets);
        // What the user typed stays.
        QCOMPARE(lineEditNamed(panel, QStringLiteral("bitProfileName"))->text(), typed);
    }

    void widthEightToSixteen()
    {
        Panel panel(kWidgets);
        // Built, not parsed: colour texts inside a raw string literal confuse moc.
        const QJsonArray bits{QJsonObject{{"name", "Run"}, {"color", "#ff0000"}},
                              QJsonObject{{"name", "Fault"}, {"color", "#00ff00"}}};
        // Axis stores two bits and no width, so it starts with the default width of 8, and the six
        // bits after Fault exist merely as resolved defaults.
        panel.project.bitProfiles = QJsonObject{{"Axis", QJsonObject{{"bits", bits}}}};
        panel.editor.bitProfileId = QStringLiteral("Axis");
        panel.editor.rebuild();
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // Index 1 is the second width choice, 16, as the stored value below shows.
        panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.width"))->setCurrentIndex(1);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings.first().first().toString(), QStringLiteral("bitProfiles:Axis:width"));
        const QJsonObject stored = panel.project.bitProfiles.value(QStringLiteral("Axis")).toObject();
        QCOMPARE(stored.value(QStringLiteral("width")).toInt(), 16);
        // Widening writes the width alone. The bit array keeps its two entries, and the other
        // fourteen are filled in when the profile is shown.
        QCOMPARE(stored.value(QStringLiteral("bits")).toArray().size(), 2);
        // The rows for the new bits appear once the form has been rebuilt, so this wait must come
        // before the fields are looked up.
        QTRY_VERIFY(panel.editor.rows.contains(QStringLiteral("profile.bit15")));
        QCOMPARE(lineEditNamed(panel, QStringLiteral("bitName0"))->text(), QStringLiteral("Run"));
        QCOMPARE(lineEditNamed(panel, QStringLiteral("bitColor1"))->text(), QStringLiteral("#00ff00"));
        // Bit 7 lay within the old width and bit 15 only in the new one; neither is stored, so
        // both show the default name made from their index.
        QCOMPARE(lineEditNamed(panel, QStringLiteral("bitName7"))->text(), QStringLiteral("B7"));
        QCOMPARE(lineEditNamed(panel, QStringLiteral("bitName15"))->text(), QStringLiteral("B15"));
    }

    void editingABitFillsTheBitsBefore_data()
    {
        QTest::addColumn<QByteArray>("profiles");
        QTest::addColumn<int>("width");
        QTest::newRow("stored without bits") << QByteArray(R"({"Axis":{}})") << 8;
        QTest::newRow("sixteen bits, none stored") << QByteArray(R"({"Axis":{"width":16}})") << 16;
        // Axis is not in the project at all here, so the edit has to create the profile as well as
        // its bits.
        QTest::newRow("never stored") << QByteArray("{}") << 8;
    }
    void editingABitFillsTheBitsBefore()
    {
        QFETCH(QByteArray, profiles);
        QFETCH(int, width);
        Panel panel(kWidgets);
        panel.project.bitProfiles = paneltest::object(profiles);
        panel.editor.bitProfileId = QStringLiteral("Axis");
        panel.editor.rebuild();
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // setText() changes the text in one go, so one announcement is expected, unlike
        // keystrokes, which come one by one.
        lineEditNamed(panel, QStringLiteral("bitName5"))->setText(QStringLiteral(" Door "));
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings.first().first().toString(), QStringLiteral("bitProfiles:Axis:bit5"));
        const QJsonObject stored = panel.project.bitProfiles.value(QStringLiteral("Axis")).toObject();
        QCOMPARE(stored.value(QStringLiteral("width")).toInt(), width);
        const QJsonArray bits = stored.value(QStringLiteral("bits")).toArray();
        // The array is filled to the full width and not just up to the edited bit: with a width of
        // 16, editing bit 5 stores sixteen entries, not six.
        QCOMPARE(bits.size(), width);
        for (int bit = 0; bit < 5; ++bit) {
            // The parentheses around the object are needed because the preprocessor does not treat
            // braces as grouping, so the comma inside would split the macro's arguments.
            QCOMPARE(bits.at(bit).toObject(), (QJsonObject{{"name", QStringLiteral("B%1").arg(bit)},
                                                           {"color", "#228866"}}));
        }
        // A bit name keeps its spaces as typed, whereas a profile name is trimmed. The colour was
        // not edited and gets the default.
        QCOMPARE(bits.at(5).toObject(), (QJsonObject{{"name", " Door "}, {"color", "#228866"}}));
    }

    // The raw value and the resolved value differ on purpose here: the project keeps the text the
    // user typed, while bitProfile() puts the default colour in its place for whoever reads the
    // profile.
    void anInvalidColourIsStoredAsTyped()
    {
        Panel panel(kWidgets);
        panel.editor.rebuild();
        lineEditNamed(panel, QStringLiteral("bitColor2"))->setText(QStringLiteral("not a colour"));
        const QJsonObject stored = panel.project.bitProfiles.value(QStringLiteral("default")).toObject();
        QCOMPARE(stored.value(QStringLiteral("bits")).toArray().at(2).toObject().value(QStringLiteral("color")).toString(),
                 QStringLiteral("not a colour"));
        const QJsonObject resolved = bitProfile(panel.project.bitProfiles, QStringLiteral("default"));
        QCOMPARE(resolved.value(QStringLiteral("bits")).toArray().at(2).toObject().value(QStringLiteral("color")).toString(),
                 QStringLiteral("#228866"));
    }

    // Every keystroke is announced under one key: the designer keeps one undo step.
    void typingABitNameIsOneUndoStep()
    {
        Panel panel(kWidgets);
        panel.editor.rebuild();
        // The history starts with the untouched project as its first entry, so a size of 2 at the
        // end means one added step.
        DesignHistory history;
        history.reset({panel.project.toJson(), {}});
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // Stands in for the designer: each announcement records the whole project under its key.
        // Because the three letters share one key, the history can merge them into one step.
        connect(&panel.editor, &PropertyEditor::projectSettingsChanged, this, [&](const QString &key) {
            history.record(panel.project.toJson(), [] { return QHash<QString, int>(); },
                           key.isEmpty() ? QString() : QStringLiteral("project:") + key);
        });
        SableQt::LineEdit *name = lineEditNamed(panel, QStringLiteral("bitName3"));
        panel.editor.show();
        name->setFocus();
        // Moves the cursor to the end without selecting, so the letters are appended to "B3". A
        // selection left by the focus change would be replaced by the first letter.
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("Run"));
        // Three letters give three announcements; the merging happens in the history and not in
        // the editor.
        QCOMPARE(settings.count(), 3);
        for (const QList<QVariant> &emitted : settings)
            QCOMPARE(emitted.at(0).toString(), QStringLiteral("bitProfiles:default:bit3"));
        QCOMPARE(history.size(), 2);
        QCOMPARE(bitProfile(panel.project.bitProfiles, QStringLiteral("default"))
                     .value(QStringLiteral("bits"))
                     .toArray()
                     .at(3)
                     .toObject()
                     .value(QStringLiteral("name"))
                     .toString(),
                 QStringLiteral("B3Run"));
        // The form stays: typing goes on in the same field.
        QCOMPARE(lineEditNamed(panel, QStringLiteral("bitName3")), name);
    }

    // First chooses a profile with nothing selected, which may change just what the editor shows,
    // and then with s3 selected, where the same action writes to the widget.
    void choosingWithoutASelectionChangesNoWidget()
    {
        Panel panel(kWidgets);
        panel.project.bitProfiles = paneltest::object(R"({"Axis":{"width":16}})");
        panel.editor.rebuild();
        const QJsonArray before = panel.scene.widgetsJson();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        auto *choice = panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"));
        choice->setCurrentIndex(choice->findText(QStringLiteral("Axis")));
        QCOMPARE(panel.editor.bitProfileId, QStringLiteral("Axis"));
        QTRY_VERIFY(panel.editor.rows.contains(QStringLiteral("profile.bit15")));
        QCOMPARE(panel.scene.widgetsJson(), before);
        // Neither count can be negative, so a sum of zero proves that both signals stayed silent.
        QCOMPARE(modified.count() + settings.count(), 0);

        // A selected widget's own profile wins over the last choice; choosing commits it.
        CanvasItem *item = panel.select(QStringLiteral("s3"));
        QCOMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"))->currentText(),
                 QStringLiteral("Other"));
        // Selecting a widget may rebuild the form, so the combo box is looked up again and the
        // earlier pointer is not reused.
        choice = panel.editorAs<SableQt::ComboBox>(QStringLiteral("profile.select"));
        choice->setCurrentIndex(choice->findText(QStringLiteral("Axis")));
        QCOMPARE(item->property(QStringLiteral("bitProfile")).toString(), QStringLiteral("Axis"));
        // This spy has been counting since before the first choice, so 1 also confirms that only
        // the choice made with a selection was a modification.
        QCOMPARE(modified.count(), 1);
    }
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBitProfiles)
#include "tst_bitprofiles.moc"
