// Colour picking and the combo-box helpers that forms read and select stored values with.
#include "gui/dialoghelpers.h"

#include "core/i18n/translator.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/edit/combobox.h"

#include <QApplication>
#include <QColor>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// The colour dialog the helper opened, once it is up.
SableQt::ColorDialog *openColorDialog()
{
    // pickColor does not hand out its dialog while it runs, so the search goes through all widgets
    // of the application. The check for visibility skips a dialog that exists but is not up yet.
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<SableQt::ColorDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    // Null means not yet; the timer below simply tries again.
    return nullptr;
}

// Runs the action on the dialog as soon as pickColor shows it.
void whenDialogOpens(std::function<void(SableQt::ColorDialog *)> action)
{
    // pickColor does not return until its dialog closes, so the action has to come from a timer
    // that the dialog's event loop keeps running. The timer must therefore be started before
    // pickColor is called.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action]() {
        if (SableQt::ColorDialog *dialog = openColorDialog()) {
            // Stopped before the action, which may handle events itself and must not be started a
            // second time. deleteLater is needed because the running lambda belongs to the timer's
            // connection and would be destroyed with it.
            timer->deleteLater();
            timer->stop();
            action(dialog);
        }
    });
    timer->start();
}

} // namespace

// Covers the colour dialog first and then the combo boxes, where each item has a shown text and a
// stored value. The stored value is what forms save and look up, so it must not change with the
// shown text or the language.
class TestDialogHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the writable standard paths to test folders, so the user's own files are left
        // alone.
        QStandardPaths::setTestModeEnabled(true);
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // startShown is the colour the dialog opens with, result the one pickColor returns. An invalid
    // result stands for cancelling.
    void pickColorAnswers_data()
    {
        QTest::addColumn<QColor>("initial");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QColor>("startShown");
        QTest::addColumn<QColor>("result");
        QTest::newRow("accepted") << QColor(10, 120, 200) << true << QColor(10, 120, 200)
                                  << QColor(10, 120, 200);
        QTest::newRow("cancelled") << QColor(10, 120, 200) << false << QColor(10, 120, 200) << QColor();
        // A dialog cannot show an invalid colour, so it starts at white, and accepting at once
        // returns that white and not the invalid start.
        QTest::newRow("invalid start is white") << QColor() << true << QColor(Qt::white)
                                                << QColor(Qt::white);
    }
    void pickColorAnswers()
    {
        QFETCH(QColor, initial);
        QFETCH(bool, accept);
        QFETCH(QColor, startShown);
        QFETCH(QColor, result);
        QWidget window;
        window.resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QColor seen;
        QString okText;
        QString cancelText;
        bool okDefault = false;
        QWidget *dialogParent = nullptr;
        // Armed before pickColor. The lambda runs inside that call, so the locals it holds by
        // reference are still alive, and it reads everything before the click closes the dialog.
        whenDialogOpens([&](SableQt::ColorDialog *dialog) {
            seen = dialog->color();
            okText = dialog->yesButton()->text();
            cancelText = dialog->cancelButton()->text();
            okDefault = dialog->yesButton()->isDefault();
            dialogParent = dialog->parentWidget();
            // The two buttons have different pointer types, so one is cast to the common base for
            // the conditional expression to compile.
            QTest::mouseClick(accept ? static_cast<QPushButton *>(dialog->yesButton())
                                     : dialog->cancelButton(),
                              Qt::LeftButton);
        });
        // pickColor gets a child widget, yet the dialog's parent must be the window around it, as
        // checked below.
        auto *child = new QWidget(&window);
        const QColor chosen = pickColor(initial, QStringLiteral("颜色"), child);
        QCOMPARE(seen, startShown);
        QCOMPARE(okText, QStringLiteral("确定"));
        QCOMPARE(cancelText, QStringLiteral("取消"));
        QVERIFY(okDefault);
        QCOMPARE(dialogParent, &window);
        // Validity is compared first, since an invalid colour has no meaningful rgb. rgb() is used
        // instead of operator== so that a difference in how QColor stores the colour does not
        // matter.
        QCOMPARE(chosen.isValid(), result.isValid());
        if (result.isValid())
            QCOMPARE(chosen.rgb(), result.rgb());
    }

    void comboValues()
    {
        SableQt::ComboBox combo;
        // An empty combo box gives an empty value, and a selection in it fails without a crash.
        QVERIFY(comboCurrentValue(&combo).isEmpty());
        QVERIFY(!selectComboValue(&combo, QStringLiteral("x")));

        // The empty string is added as an item of its own at index 1 and not dropped, so forms can
        // offer "nothing" as a choice.
        addTranslatedComboItems(&combo, {QStringLiteral("文本"), QString(), QStringLiteral("十六进制")});
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(0), QStringLiteral("文本"));
        QCOMPARE(combo.itemText(1), QString());
        QCOMPARE(combo.itemData(1).toString(), QString());
        QCOMPARE(comboCurrentValue(&combo), QStringLiteral("文本"));

        // Created after the items, because adding the first one already makes it current and would
        // be counted.
        QSignalSpy changed(&combo, &SableQt::ComboBox::currentIndexChanged);
        QVERIFY(selectComboValue(&combo, QStringLiteral("十六进制")));
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(comboCurrentValue(&combo), QStringLiteral("十六进制"));
        // One signal for one selection: it goes straight to index 2 without passing another item.
        QCOMPARE(changed.count(), 1);

        // A value no item carries leaves the selection where it was.
        QVERIFY(!selectComboValue(&combo, QStringLiteral("JSON")));
        QCOMPARE(combo.currentIndex(), 2);
        // The stored value, not the shown text, is what is matched.
        combo.setItemText(2, QStringLiteral("HEX"));
        QVERIFY(!selectComboValue(&combo, QStringLiteral("HEX")));
        // An empty value is looked up like any other and finds item 1; it does not mean "no
        // selection".
        QVERIFY(selectComboValue(&combo, QString()));
        QCOMPARE(combo.currentIndex(), 1);
    }

    // The mode is the project's stored protocol name, and the text is what the follow item shows
    // for it.
    void followProjectItemNamesTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("rtu") << "modbus" << "跟随工程（Modbus RTU）";
        QTest::newRow("tcp") << "modbus_tcp" << "跟随工程（Modbus TCP）";
        QTest::newRow("ascii") << "modbus_ascii" << "跟随工程（Modbus ASCII）";
        QTest::newRow("text") << "line" << "跟随工程（文本）";
        // A mode without a display name is shown as it is. The lookup minds the case, so "Modbus"
        // is not taken for "modbus" and does not become "Modbus RTU".
        QTest::newRow("other unchanged") << "hex" << "跟随工程（hex）";
        QTest::newRow("case matters") << "Modbus" << "跟随工程（Modbus）";
    }
    void followProjectItemNamesTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        SableQt::ComboBox combo;
        combo.addItem(QStringLiteral("Modbus RTU"), QIcon(), QStringLiteral("modbus"));
        // The follow item is recognised by its stored value and not by its text or place; here it
        // stands second with another text. Only its text is rewritten, so the stored value
        // survives.
        combo.addItem(QStringLiteral("跟随"), QIcon(), QStringLiteral("项目设置"));
        fillModbusProtocolCombo(&combo, mode);
        QCOMPARE(combo.itemText(1), text);
        QCOMPARE(combo.itemText(0), QStringLiteral("Modbus RTU"));
        QCOMPARE(combo.itemData(1).toString(), QStringLiteral("项目设置"));
    }

    // Without a follow item there is nothing to rename: no item is added and the others keep their
    // texts.
    void followProjectItemMissing()
    {
        SableQt::ComboBox combo;
        combo.addItem(QStringLiteral("Modbus RTU"), QIcon(), QStringLiteral("modbus"));
        fillModbusProtocolCombo(&combo, QStringLiteral("line"));
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.itemText(0), QStringLiteral("Modbus RTU"));
    }

    // Last: the English table stays installed once loaded.
    void itemsInTheChosenLanguage()
    {
        // The translator is installed on the application and would change the Chinese texts the
        // other tests expect. QtTest runs the slots in the order they are declared, so this one
        // has to stay at the end.
        setupTranslator(qApp, kLanguageEnglish);
        SableQt::ComboBox combo;
        addTranslatedComboItems(&combo, {QStringLiteral("文本")});
        QCOMPARE(combo.itemText(0), QStringLiteral("Text"));
        // The shown text is English, but the stored value is still the source text, so a saved
        // form reads the same in either language.
        QCOMPARE(comboCurrentValue(&combo), QStringLiteral("文本"));
        combo.addItem(QStringLiteral("follow"), QIcon(), QStringLiteral("项目设置"));
        fillModbusProtocolCombo(&combo, QStringLiteral("line"));
        // Both the phrase and the mode name inside it are translated: "line" becomes "Text" here.
        QCOMPARE(combo.itemText(1), QStringLiteral("Use project setting (Text)"));
    }
};

QTEST_MAIN(TestDialogHelpers)
#include "tst_dialoghelpers.moc"
