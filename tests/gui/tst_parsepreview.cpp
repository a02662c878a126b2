// The shared pieces of the packet previews: the packet text box, the packet table's save
// button (present only with a binding, closes the dialog, then calls back once) and the
// text/JSON parse preview, whose save button leaves the dialog open.
#include "core/common/datasource.h"
#include "gui/appdialog.h"
#include "gui/preview/parsepreview.h"
#include "gui/preview/receivepreview.h"
#include "kit/components/buttons/button.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "gui/guitestkit.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

using guitest::card;

// A packet dialog whose table has a header row and, when asked, one bindable value row.
AppDialog *packetDialog(QWidget *parent, bool withBinding, QTableWidget **tableOut)
{
    AppDialog *dialog = makePacketDialog(QStringLiteral("T"), QStringLiteral("01 03"), card("c1", ""), parent);
    // Row 0 keeps no user data and so never counts as bindable; row 1 gets its binding under
    // `Qt::UserRole` when asked. That lets one table serve both the enabled and the refused
    // selection.
    QTableWidget *table = makePacketTable({QStringLiteral("A"), QStringLiteral("B")}, dialog->view());
    // The rows have to exist before `setItem`, because a table widget places items only inside its
    // current row and column range.
    table->setRowCount(2);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("header")));
    auto *value = new QTableWidgetItem(QStringLiteral("HR100"));
    if (withBinding)
        value->setData(Qt::UserRole, QJsonObject{{"parseMode", "Modbus"}, {"mbRegIndex", 100}});
    table->setItem(1, 0, value);
    dialog->viewLayout()->addWidget(table);
    *tableOut = table;
    return dialog;
}

} // namespace

// Each private slot is a test of its own. Where a slot has a `_data` partner, QtTest runs it once
// per row of that table, so every row starts from a new parent and a new dialog.
class TestParsePreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void packetBoxHeights_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("height");
        // The two rows sit on either side of one step: a single extra character takes the box from
        // 40 to 64 pixels.
        QTest::newRow("76 characters") << 76 << 40;
        QTest::newRow("77 characters") << 77 << 64;
    }
    void packetBoxHeights()
    {
        QFETCH(int, length);
        QFETCH(int, height);
        QWidget parent;
        AppDialog *dialog = makePacketDialog(QStringLiteral("T"), QString(length, QLatin1Char('A')),
                                             card("tcp1", "192.168.1.7:502"), &parent);
        auto *text = dialog->findChild<QPlainTextEdit *>("packetText");
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->accessibleName(), QStringLiteral("样例报文"));
        QCOMPARE(text->height(), height);
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("关闭"));
        QVERIFY(dialog->cancelButton()->isHidden());
        QCOMPARE(dialog->contentSize(), QSize(960, 560));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        // The dialog is never closed here, so `WA_DeleteOnClose` does not come into play and the
        // test deletes it by hand.
        delete dialog;
    }

    void sourceShownAsPlainText_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("shown");
        // Both parts carry angle brackets, so a label that read its text as markup would lose them
        // on screen. The second row checks that the separating dot goes away together with the
        // endpoint.
        QTest::newRow("with endpoint") << "<b>dev</b>" << "card<1> · <b>dev</b>";
        QTest::newRow("without endpoint") << "" << "card<1>";
    }
    void sourceShownAsPlainText()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, shown);
        QWidget parent;
        AppDialog *dialog = makePacketDialog(QStringLiteral("T"), QStringLiteral("01"), card("card<1>", endpoint), &parent);
        // The label is recognised by its text alone. Without this flag a dialog that lacks the
        // label would pass, since the format check inside the loop would never run.
        bool found = false;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == shown) {
                found = true;
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        }
        QVERIFY(found);
        delete dialog;
    }

    void tableWithoutBindingGetsNoButton()
    {
        QWidget parent;
        QTableWidget *table = nullptr;
        AppDialog *dialog = packetDialog(&parent, false, &table);
        // A working callback is passed, so the absent binding alone can account for the absent
        // button. The second half turns this round: binding present, callback empty.
        saveFieldAsPoint(dialog, table, [](QJsonObject, QString) {});
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        delete dialog;

        // Nor without a callback.
        dialog = packetDialog(&parent, true, &table);
        saveFieldAsPoint(dialog, table, {});
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        delete dialog;
    }

    void tableSaveClosesThenCallsBackOnce()
    {
        QWidget parent;
        parent.resize(1100, 700);
        parent.show();
        QTableWidget *table = nullptr;
        // The `QPointer` turns null once the dialog is destroyed. The callback and the wait below
        // both rely on that to ask about a dialog that may be gone.
        QPointer<AppDialog> dialog = packetDialog(&parent, true, &table);
        int calls = 0;
        // Starts as true, so the check at the end fails unless the callback ran and found the
        // dialog closed or gone.
        bool openDuringCall = true;
        QJsonObject binding;
        QString name;
        saveFieldAsPoint(dialog, table, [&](QJsonObject b, QString n) {
            ++calls;
            openDuringCall = dialog && dialog->isVisible();
            binding = b;
            name = n;
        });
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save);
        // Index 0 puts the save button ahead of the dialog's own buttons in the row.
        QCOMPARE(dialog->buttonLayout()->indexOf(save), 0);
        dialog->open();
        QVERIFY(!save->isEnabled());
        // Three states in turn: nothing chosen, then row 0, which has no binding, then row 1,
        // which has one. The last alone enables the button.
        table->setCurrentCell(0, 0);
        QVERIFY(!save->isEnabled());
        table->setCurrentCell(1, 0);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(calls, 0); // not before the dialog has closed
        // A second click before the event loop has run again; the count below must still end at 1,
        // not 2.
        QTest::mouseClick(save, Qt::LeftButton);
        // Spins the event loop until the dialog is destroyed. The callback captures locals by
        // reference, so the test must not return before it has been called.
        QTRY_VERIFY(!dialog);
        QCOMPARE(calls, 1);
        QVERIFY(!openDuringCall);
        QCOMPARE(name, QStringLiteral("HR100"));
        QCOMPARE(binding.value("mbRegIndex").toInt(), 100);
    }

    void textPreviewSavesAndStaysOpen()
    {
        QWidget parent;
        parent.resize(1100, 800);
        parent.show();
        QList<QPair<QString, bool>> saved;
        showTextParsePreview(QJsonObject(), &parent, QStringLiteral("{\"a\": {\"b\": 2}, \"c\": 3}"),
                             [&saved](const QString &key, bool isPath) { saved.append({key, isPath}); });
        // The preview hands nothing back to this test, so the dialog is looked up by object name
        // among the parent's children.
        QPointer<AppDialog> dialog = parent.findChild<AppDialog *>("receiveTextPreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("文本与 JSON 解析预览"));
        QCOMPARE(dialog->contentSize(), QSize(740, 610));
        auto *preview = dialog->findChild<ReceivePreview *>();
        QVERIFY(preview && !preview->isHexFrame());
        QVERIFY(!preview->isSampleGenerated());
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save);
        QVERIFY(!save->isEnabled());
        QTableWidget *table = preview->fieldTable();
        // Stays -1 when no row matches, which the check after the loop reports before the index is
        // used.
        int pathRow = -1;
        for (int r = 0; r < table->rowCount(); ++r) {
            // The nested `b` inside `a` is listed as the path `a.b`. Searching for it keeps the
            // test free of any assumption about row order.
            if (table->item(r, 0)->text() == QLatin1String("a.b"))
                pathRow = r;
        }
        QVERIFY(pathRow >= 0);
        table->setCurrentCell(pathRow, 0);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).first, QStringLiteral("a.b"));
        QVERIFY(saved.at(0).second);
        // Gives a delayed close time to happen; checked straight after the click, a dialog about
        // to close could still look open.
        QTest::qWait(200);
        QVERIFY(dialog && dialog->isVisible());
        dialog->close();
    }

    void textPreviewWithoutCallbackHasNoButton()
    {
        QWidget parent;
        parent.resize(1100, 800);
        parent.show();
        showTextParsePreview(QJsonObject(), &parent, QStringLiteral("a=1"), {});
        auto *dialog = parent.findChild<AppDialog *>("receiveTextPreview");
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        dialog->close();
    }
};

QTEST_MAIN(TestParsePreview)
#include "tst_parsepreview.moc"
