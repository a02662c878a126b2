/*
 * Checks that EditableModelComboBox keeps its selection and its edit text in step with an item
 * model, whether rows change through the box, through typing or directly in the model. Most cases
 * install or fetch a model, bring the box to a known state, attach a log with recordEditable, make
 * one change and compare the log, the index and the text. The thread running through them is that
 * typed text survives changes to the model, while a selection follows its item. Several cases also
 * settle who owns the model: the box replaces one of its own, but a caller's model is deleted by
 * the caller.
 */
#include "kit/common/thememanager.h"
#include "kit/components/edit/editablemodelcombobox.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/edit/edittestkit.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

using namespace SableQt;

namespace {

using edittest::rows;

// The change signals in the order they came.
QStringList *recordEditable(EditableModelComboBox *combo)
{
    // The handlers share this list with the caller. It is freed when the combo is destroyed, so it
    // must not be deleted by hand or read later. Picks are not recorded here; the drop-down case
    // uses signal spies for them.
    auto *log = new QStringList;
    QObject::connect(combo, &EditableModelComboBox::currentTextChanged, combo,
                     [log](const QString &t) { log->append(QStringLiteral("text=") + t); });
    QObject::connect(combo, &EditableModelComboBox::currentIndexChanged, combo,
                     [log](int i) { log->append(QStringLiteral("index=") + QString::number(i)); });
    QObject::connect(combo, &QObject::destroyed, [log] { delete log; });
    return log;
}

} // namespace

// The cases build their own boxes and models, so they do not depend on the order they run in. Only
// the theme set at the start is shared.
class TestEditableModelComboBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // "typed" is in the edit before the model arrives, and the last two columns tell what the box
    // makes of it. An empty edit takes row 0, an exact match selects its row, and other text stays
    // as free text with index -1.
    void installMatchesTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        const QStringList abc{QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("vcan0")};
        QTest::newRow("empty edit takes row 0") << QString() << abc << 0 << QStringLiteral("can0");
        QTest::newRow("text of row 2") << QStringLiteral("vcan0") << abc << 2 << QStringLiteral("vcan0");
        QTest::newRow("free text stays") << QStringLiteral("slcan0") << abc << -1 << QStringLiteral("slcan0");
        QTest::newRow("case matters") << QStringLiteral("CAN1") << abc << -1 << QStringLiteral("CAN1");
        QTest::newRow("empty model") << QString() << QStringList() << -1 << QString();
    }

    void installMatchesTheText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, items);
        QFETCH(int, index);
        QFETCH(QString, text);
        EditableModelComboBox combo;
        QCOMPARE(combo.property("sqw").toString(), QStringLiteral("EditableModelComboBox"));
        // A new box already has an item model of its own. The QPointer shows later that installing
        // another model gets rid of it.
        QPointer<QAbstractItemModel> own = combo.model();
        QVERIFY(qobject_cast<QStandardItemModel *>(own));
        combo.setText(typed);
        // The spy starts after setText(), so it counts only what the installation itself sends.
        QSignalSpy indexes(&combo, &EditableModelComboBox::currentIndexChanged);
        QStandardItemModel *model = rows(items, this);
        combo.setModel(model);
        QTRY_VERIFY(!own);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.text(), text);
        // The index was -1 before. Ending at -1 is no change and gives no signal, and a match
        // gives exactly one.
        QCOMPARE(indexes.count(), index == -1 ? 0 : 1);
        // The box does not take over a caller's model, so the test deletes it, here while the box
        // still exists.
        delete model;
    }

    // The starting rows are A, B and C, and "selected" -1 stands for free text. Inserts and
    // removals before the current row shift the index without a text signal, and changes after it
    // are silent.
    void followsTheModel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("insert before") << "insert:0" << 1 << QStringList{"index=2"} << 2 << "B";
        QTest::newRow("insert at current") << "insert:1" << 1 << QStringList{"index=2"} << 2 << "B";
        QTest::newRow("insert after") << "insert:3" << 1 << QStringList() << 1 << "B";
        QTest::newRow("remove before") << "remove:0" << 2 << QStringList{"index=1"} << 1 << "C";
        QTest::newRow("remove after") << "remove:2" << 0 << QStringList() << 0 << "A";
        // C slides into row 1 and becomes the selection, and the index is announced although the
        // number is the same. The plain ComboBox tests expect the previous item in this situation.
        QTest::newRow("remove current") << "remove:1" << 1 << QStringList{"text=C", "index=1"} << 1 << "C";
        QTest::newRow("remove current last") << "remove:2" << 2 << QStringList{"text=B", "index=1"} << 1 << "B";
        QTest::newRow("remove all") << "clear" << 1 << QStringList{"text=", "index=-1"} << -1 << "";
        // Renaming the current row puts Z into the edit without a signal.
        QTest::newRow("rename current") << "rename:1" << 1 << QStringList() << 1 << "Z";
        QTest::newRow("rename other") << "rename:0" << 1 << QStringList() << 1 << "B";
        QTest::newRow("free text, remove") << "remove:0" << -1 << QStringList() << -1 << "typed";
        QTest::newRow("free text, insert") << "insert:0" << -1 << QStringList() << -1 << "typed";
    }

    void followsTheModel()
    {
        QFETCH(QString, change);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        QFETCH(int, index);
        QFETCH(QString, text);
        EditableModelComboBox combo;
        // The combo is the model's parent, so the model goes away with it and needs no delete.
        QStandardItemModel *model = rows({"A", "B", "C"}, &combo);
        combo.setModel(model);
        if (selected >= 0)
            combo.setCurrentIndex(selected);
        else
            combo.setText(QStringLiteral("typed"));
        QStringList *log = recordEditable(&combo);
        // The changes go straight to the model, without a call on the box, so the box can learn of
        // them only from the model's signals.
        const QStringList p = change.split(QLatin1Char(':'));
        if (p[0] == QLatin1String("insert"))
            model->insertRow(p[1].toInt(), new QStandardItem(QStringLiteral("N")));
        else if (p[0] == QLatin1String("remove"))
            model->removeRow(p[1].toInt());
        else if (p[0] == QLatin1String("rename"))
            model->item(p[1].toInt())->setText(QStringLiteral("Z"));
        else
            model->removeRows(0, model->rowCount());
        QCOMPARE(*log, expected);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.text(), text);
        QCOMPARE(combo.isPlaceholderText(), text.isEmpty());
    }

    void rowsArrivingInAnEmptyBox()
    {
        EditableModelComboBox combo;
        auto *model = qobject_cast<QStandardItemModel *>(combo.model());
        QStringList *log = recordEditable(&combo);
        // The first row to reach a box with no text is selected, just as a first addItem() would
        // be.
        model->appendRow(new QStandardItem(QStringLiteral("first")));
        QCOMPARE(*log, (QStringList{"text=first", "index=0"}));
        QCOMPARE(combo.text(), QStringLiteral("first"));

        // With text typed, new rows do not overwrite it.
        EditableModelComboBox typed;
        typed.setText(QStringLiteral("mine"));
        qobject_cast<QStandardItemModel *>(typed.model())->appendRow(new QStandardItem(QStringLiteral("x")));
        QCOMPARE(typed.currentIndex(), -1);
        QCOMPARE(typed.text(), QStringLiteral("mine"));
    }

    void resetKeepsTypedTextAndDestructionClears()
    {
        EditableModelComboBox combo;
        auto *list = new QStringListModel({"one", "two"});
        combo.setModel(list);
        QCOMPARE(combo.currentIndex(), 0);
        combo.setCurrentIndex(1);
        QStringList *log = recordEditable(&combo);
        // This resets the model with the selected "two" still in row 1, so neither the index nor
        // the text changes and the log stays empty.
        list->setStringList({"zero", "two", "three"});
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(combo.text(), QStringLiteral("two"));
        QCOMPARE(*log, QStringList());
        // After this reset "two" is gone. The index drops to -1, but the text is kept as if it had
        // been typed, so only the index is announced.
        list->setStringList({"four"});
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.text(), QStringLiteral("two"));
        QCOMPARE(*log, QStringList{"index=-1"});

        combo.setCurrentIndex(0);
        log->clear();
        // Losing the model is handled differently from a reset: the edit is emptied too, both
        // signals are sent and model() becomes null.
        delete list;
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.text().isEmpty());
        QVERIFY(combo.isPlaceholderText());
        QCOMPARE(*log, (QStringList{"text=", "index=-1"}));
        QVERIFY(!combo.model());
        QCOMPARE(combo.count(), 0);

        // Return after the model went: the text becomes an item of a new model of the box's own.
        combo.setText(QStringLiteral("kept"));
        // Return still works without a model: the box makes a new one and adds the text as its row
        // 0.
        QTest::keyClick(&combo, Qt::Key_Return);
        QVERIFY(combo.model());
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.text(), QStringLiteral("kept"));
    }

    void typingMatchesAndReturnAddsARow_data()
    {
        QTest::addColumn<bool>("stringList");
        QTest::newRow("standard item model") << false;
        QTest::newRow("string list model") << true;
    }

    // The same steps run on two kinds of model, so adding, clearing and matching must not depend
    // on QStandardItem.
    void typingMatchesAndReturnAddsARow()
    {
        QFETCH(bool, stringList);
        EditableModelComboBox combo;
        QAbstractItemModel *model = nullptr;
        if (stringList)
            model = new QStringListModel({"can0", "can1", "vcan0"}, &combo);
        else
            model = rows({"can0", "can1", "vcan0"}, &combo);
        combo.setModel(model);
        // clear() removes the rows from the caller's model itself, and the addItem() calls below
        // fill that same model again.
        combo.clear();
        QCOMPARE(model->rowCount(), 0);
        for (const char *t : {"can0", "can1", "vcan0"})
            combo.addItem(QString::fromLatin1(t));
        QCOMPARE(combo.currentIndex(), 0);
        // Deselecting also empties the edit, so the keys below start from nothing instead of
        // extending "can0".
        combo.setCurrentIndex(-1);
        combo.setFocus();

        QStringList *log = recordEditable(&combo);
        QTest::keyClicks(&combo, QStringLiteral("vcan0"));
        QCOMPARE(combo.currentIndex(), 2);
        // The keys before the last one log texts of their own, so only the final two entries are
        // compared.
        QCOMPARE(log->mid(log->size() - 2), (QStringList{"text=vcan0", "index=2"}));
        QTest::keyClicks(&combo, QStringLiteral("x"));
        QCOMPARE(combo.currentIndex(), -1);
        combo.setText(QStringLiteral("VCAN0"));
        QCOMPARE(combo.currentIndex(), -1);

        // Return turns the new text into a row of the caller's model and selects it.
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->data(model->index(3, 0)).toString(), QStringLiteral("VCAN0"));
        QCOMPARE(combo.currentIndex(), 3);
        // Again on a known text: no second row.
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(model->rowCount(), 4);
        // Neither a text that is already a row nor an empty one may add a row on Return, so the
        // count stays at 4.
        combo.setText(QString());
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(model->rowCount(), 4);
    }

    void ownInsertsShiftTheSelectionOnce()
    {
        EditableModelComboBox combo;
        combo.addItems({"A", "B", "C"});
        combo.setCurrentIndex(1);
        QStringList *log = recordEditable(&combo);
        combo.insertItem(0, QStringLiteral("N"), kittest::solidIcon(Qt::red), 42);
        // The insert passes through the box and also makes the model report a new row. The shift
        // from 1 to 2 must still be announced once, not twice.
        QCOMPARE(*log, QStringList{"index=2"});
        QCOMPARE(combo.text(), QStringLiteral("B"));
        QCOMPARE(combo.itemData(0), QVariant(42));
        QCOMPARE(combo.findData(42), 0);
        QVERIFY(!combo.itemIcon(0).isNull());
        // After the first insert there are four rows, so position 99 is cut down to 4. The
        // selection at row 2 lies before it and stays.
        combo.insertItem(99, QStringLiteral("end"));
        QCOMPARE(combo.itemText(4), QStringLiteral("end"));
        QCOMPARE(combo.currentIndex(), 2);
    }

    void childRowsAreNoItems()
    {
        EditableModelComboBox combo;
        auto *model = qobject_cast<QStandardItemModel *>(combo.model());
        auto *parentRow = new QStandardItem(QStringLiteral("group"));
        model->appendRow(parentRow);
        model->appendRow(new QStandardItem(QStringLiteral("leaf")));
        combo.setCurrentIndex(1);
        QStringList *log = recordEditable(&combo);
        // The child is row 0 below "group". If it were counted as a top-level row, the selection
        // would move from 1 to 2, and removing it again would shift the index the other way.
        parentRow->appendRow(new QStandardItem(QStringLiteral("leaf")));
        QCOMPARE(*log, QStringList());
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.findText(QStringLiteral("leaf")), 1);
        parentRow->removeRow(0);
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(*log, QStringList());
    }

    void setCurrentIndexAndText()
    {
        EditableModelComboBox combo;
        combo.addItems({"A", "B"});
        QStringList *log = recordEditable(&combo);
        // Deselecting empties the edit, but announces only the index, with no empty text signal.
        combo.setCurrentIndex(-1);
        QCOMPARE(*log, QStringList{"index=-1"});
        QVERIFY(combo.text().isEmpty());
        QVERIFY(combo.isPlaceholderText());
        log->clear();
        combo.setCurrentText(QStringLiteral("B"));
        QCOMPARE(*log, (QStringList{"text=B", "index=1"}));
        combo.setCurrentText(QStringLiteral("free"));
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.text(), QStringLiteral("free"));
        combo.setPlaceholderText(QStringLiteral("通道"));
        QVERIFY(!combo.isPlaceholderText());
        // Row 5 does not exist among the two items, so the index stays at -1.
        combo.setCurrentIndex(5);
        QCOMPARE(combo.currentIndex(), -1);
    }

    void dropDownPicksFromTheModel()
    {
        QWidget window;
        auto *combo = new EditableModelComboBox(&window);
        combo->addItems({"A", "B", "C"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy activated(combo, &EditableModelComboBox::activated);
        QSignalSpy texts(combo, &EditableModelComboBox::textActivated);
        combo->dropButton()->click();
        QPointer<RoundMenu> menu = combo->dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->menuActions().size(), 3);
        menu->menuActions().at(2)->trigger();
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(texts.first().first().toString(), QStringLiteral("C"));
        menu->close();
        QTRY_VERIFY(!menu);

        // A row that went away while the list was open is not picked.
        combo->dropButton()->click();
        menu = combo->dropMenu();
        // The button may refuse to reopen the list right after it was closed. In that case the
        // test waits a little longer than the double-click interval and tries once more.
        if (!menu) {
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            combo->dropButton()->click();
            menu = combo->dropMenu();
        }
        QVERIFY(menu);
        QAction *last = menu->menuActions().at(2);
        // Takes away B and the selected C while the menu still holds their actions. The selection
        // falls back to A at row 0.
        combo->model()->removeRows(1, 2);
        last->trigger();
        // The action stands for row 2, which is gone, so triggering it sends no further pick: the
        // count stays at the 1 from the first part, and the index stays at 0.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(combo->currentIndex(), 0);
        menu->close();
    }
};

QTEST_MAIN(TestEditableModelComboBox)
#include "tst_editablemodelcombobox.moc"
