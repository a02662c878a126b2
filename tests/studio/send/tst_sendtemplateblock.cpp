// The send template row and the payload source of the send configuration editor: which
// template a frame command takes, whether its payload is filled field by field, and
// that the user's own choice of payload source is never overridden.
#include "kit/components/edit/combobox.h"
#include "kit/components/navigation/pivot.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/send/framesequenceeditor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "combochoice.h"
#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

// The tests open an editor, change the template or the payload source, and compare what is shown
// with what collectChanges() would write. The source is "raw" on page 0 of editorStack or "fields"
// on page 1. It follows from the template and the command until a stored sendUseTemplateFields or
// a use of the switch settles it. Some modes have no switch at all, and its pointer is then null
// rather than hidden.
class TestSendTemplateBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyTemplatesOfTheCommandsParseModeAreOffered()
    {
        Project textOnly = plant();
        // One text template replaces the plant's own set, so a HEX command finds none to offer and
        // a text command finds one.
        textOnly.frameTemplates = QJsonObject{{"tplLine", lineTemplate("Line frame")}};
        const Editor hex = openEditor({{"commandMode", "HEX"}}, textOnly);
        QVERIFY(hex->templateChoice->isHidden());
        QVERIFY(hex->payloadModeSwitch->isHidden());
        QVERIFY(hex->templateRow->isHidden() == false);

        // The same widget that already fills fields keeps the switch in sight.
        const Editor filled = openEditor({{"commandMode", "HEX"}, {"sendUseTemplateFields", true}}, textOnly);
        QVERIFY(!filled->payloadModeSwitch->isHidden());
        // The switch can be seen, but there is no template here whose fields could be filled.
        QVERIFY(!filled->payloadModeSwitch->item("fields")->isEnabled());

        const Editor text = openEditor({{"commandMode", "文本"}}, textOnly);
        QVERIFY(!text->templateChoice->isHidden());
        // The one template plus the entry with an empty id, which other tests pick with
        // choose(..., QString()).
        QCOMPARE(text->templateChoice->count(), 2);
        QVERIFY(!text->payloadModeSwitch);
    }

    void canWithSignalsHasNoTemplateRow()
    {
        const Editor e = openEditor({{"commandMode", "CAN"}, {"canId", "Engine"}}, plant(), {canSource()});
        QVERIFY(!e->templateChoice);
        QVERIFY(!e->payloadModeSwitch);
        // The row exists even where its choice and switch were not created, so only the row can be
        // asked whether it is hidden.
        QVERIFY(e->templateRow->isHidden());
    }

    void initialPayloadSource_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("source");

        const QJsonObject base{{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}};
        // Works on a copy of the base. insert() replaces a key already present, so the extra
        // values win.
        auto with = [&base](const QJsonObject &extra) {
            QJsonObject o = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        QTest::newRow("blank command, no template text") << with({{"command", ""}}) << "fields";
        // A single space counts as blank, and {value} alone adds nothing around the command, so
        // neither makes the payload the user's own.
        QTest::newRow("blank command, {value} template") << with({{"command", " "}, {"commandTemplate", "{value}"}})
                                                         << "fields";
        QTest::newRow("a command of its own") << with({{"command", "01 02"}}) << "raw";
        // The AA in front of {value} is enough to make this an own text, even with a blank
        // command.
        QTest::newRow("an own template text") << with({{"command", ""}, {"commandTemplate", "AA {value}"}}) << "raw";
        QTest::newRow("an input") << with({{"command", ""}, {"commandInputs", QJsonArray{input("speedBox", "p1")}}})
                                  << "raw";
        // Without the stored false this would be the first row again and give "fields".
        QTest::newRow("a stored choice is kept") << with({{"command", ""}, {"sendUseTemplateFields", false}}) << "raw";
        QTest::newRow("a template without fields") << QJsonObject{{"commandMode", "HEX"}, {"command", ""}} << "raw";
    }

    void initialPayloadSource()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, source);
        const Editor e = openEditor(properties);
        // The switch, the page and usesTemplateFields() describe one state and have to change
        // together.
        QCOMPARE(e->payloadModeSwitch->currentItem(), source);
        QCOMPARE(e->editorStack->currentIndex(), source == QLatin1String("fields") ? 1 : 0);
        QCOMPARE(e->usesTemplateFields(), source == QLatin1String("fields"));
    }

    void localSettingsDropTheTemplateFields()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"command", ""}});
        QCOMPARE(e->payloadModeSwitch->currentItem(), QStringLiteral("fields"));
        choose(e->templateChoice, QString());
        // The id is written as an empty string, not left out, so that it replaces the stored
        // tplSpeed.
        QCOMPARE(e->collectChanges().value("sendFrameTemplateId"), QJsonValue(QString()));
        QVERIFY(!e->payloadModeSwitch->item("fields")->isEnabled());
        QCOMPARE(e->payloadModeSwitch->currentItem(), QStringLiteral("raw"));
        QVERIFY(e->payloadModeSwitch->isHidden());
        QCOMPARE(e->editorStack->currentIndex(), 0);
        // The switch was never touched and the widget stores no choice: none is written.
        QVERIFY(!e->collectChanges().contains("sendUseTemplateFields"));
    }

    void theUsersChoiceStays()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"command", ""}});
        // Moving the switch counts as the user's choice and sets payloadModeChosen.
        e->payloadModeSwitch->setCurrentItem(QStringLiteral("raw"));
        QVERIFY(e->payloadModeChosen);
        // The command is blank, so coming back to tplSpeed would lead to "fields" again if the
        // source were derived afresh.
        choose(e->templateChoice, QStringLiteral("tplMode"));
        choose(e->templateChoice, QStringLiteral("tplSpeed"));
        QCOMPARE(e->payloadModeSwitch->currentItem(), QStringLiteral("raw"));
        // The choice is now written, unlike in the test above, where the editor itself went back
        // to "raw".
        QCOMPARE(e->collectChanges().value("sendUseTemplateFields"), QJsonValue(false));
    }

    void templateNoteShowsForARawPayloadInATemplate()
    {
        // The command "01" makes the editor start with a raw payload inside tplSpeed, the
        // combination the note is for.
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"command", "01"}});
        QVERIFY(!e->templateNote->isHidden());
        QVERIFY(e->frameEndsRow->isHidden());
        e->payloadModeSwitch->setCurrentItem(QStringLiteral("fields"));
        QVERIFY(e->templateNote->isHidden());
        choose(e->templateChoice, QString());
        QVERIFY(e->templateNote->isHidden());
        // The frame ends row returns once no template is chosen, even though the source was set to
        // "fields" just before.
        QVERIFY(!e->frameEndsRow->isHidden());
    }

    void sequenceModeHidesTheTemplateRow()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"command", "01"}});
        QVERIFY(!e->templateRow->isHidden());
        e->sequenceSwitch->setCurrentItem(QStringLiteral("sequence"));
        QVERIFY(e->templateRow->isHidden());
        QCOMPARE(e->editorStack->currentWidget(), static_cast<QWidget *>(e->sequenceEditor));
        QVERIFY(!e->usesTemplateFields());
        e->sequenceSwitch->setCurrentItem(QStringLiteral("single"));
        QVERIFY(!e->templateRow->isHidden());
        // Leaving the sequence leads back to page 0, because the command "01" had made the payload
        // raw.
        QCOMPARE(e->editorStack->currentIndex(), 0);
    }
};

QTEST_MAIN(TestSendTemplateBlock)
#include "tst_sendtemplateblock.moc"
