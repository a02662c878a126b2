/*
 * Drives a ModelComboBox through changes of its item model and checks the selection, the text and
 * the signals that result. A typical test sets up the model and the selection, attaches a
 * recorder, makes one change on the model and compares the log. Both signals go to one list, so
 * their order is checked along with their content. Each test builds its own combo box, while the
 * theme is set once and shared by all.
 */
#include "kit/common/thememanager.h"
#include "kit/components/edit/modelcombobox.h"
#include "kit/edit/edittestkit.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

using namespace SableQt;

namespace {

using edittest::rows;

// The returned list belongs to the combo box and is deleted with it, so callers neither delete it
// nor read it once the combo box is gone.
QStringList *record(ModelComboBox *combo)
{
    auto *log = new QStringList;
    QObject::connect(combo, &ModelComboBox::currentTextChanged, combo,
                     [log](const QString &t) { log->append(QStringLiteral("text=") + t); });
    QObject::connect(combo, &ModelComboBox::currentIndexChanged, combo,
                     [log](int i) { log->append(QStringLiteral("index=") + QString::number(i)); });
    // QObject emits destroyed from its own destructor, after the derived destructors have run, so
    // a signal sent during teardown still finds a live list.
    QObject::connect(combo, &QObject::destroyed, [log] { delete log; });
    return log;
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase, which runs once beforehand, and
// the slot ending in _data, which fills the table for its namesake.
class TestModelComboBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void startsAsPlaceholderAndSelectsTheFirstRow()
    {
        ModelComboBox combo;
        QVERIFY(combo.isPlaceholderText());
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.property("sqw").toString(), QStringLiteral("ModelComboBox"));
        // A QPointer turns null when its object dies, which lets the test see the built-in model
        // go after setModel.
        QPointer<QAbstractItemModel> own = combo.model();
        QVERIFY(own);
        QStringList *log = record(&combo);
        auto *model = qobject_cast<QStandardItemModel *>(combo.model());
        // The first row in an empty model is selected without a call to setCurrentIndex: the index
        // goes from -1 to 0, and the text signal comes before the index signal.
        model->appendRow(new QStandardItem(QStringLiteral("A")));
        QCOMPARE(*log, (QStringList{QStringLiteral("text=A"), QStringLiteral("index=0")}));
        QCOMPARE(combo.text(), QStringLiteral("A"));
        QVERIFY(!combo.isPlaceholderText());

        // A model of the caller's replaces the combo box's own, which goes.
        QStandardItemModel *other = rows({QStringLiteral("X"), QStringLiteral("Y")}, this);
        combo.setModel(other);
        // Polling runs the event loop, so a deletion that is put off until later also counts.
        QTRY_VERIFY(!own);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.text(), QStringLiteral("X"));
        delete other;
    }

    // Every row starts from A, B, C with the row in "selected" current. Inserting at 0 while B is
    // at row 1 moves B to row 2: the index signal fires, but the text is still B, so no text
    // signal is expected.
    void followsTheModel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("insert before") << QStringLiteral("insert:0") << 1 << QStringList{QStringLiteral("index=2")}
                                       << 2 << QStringLiteral("B");
        QTest::newRow("insert after") << QStringLiteral("insert:3") << 1 << QStringList() << 1 << QStringLiteral("B");
        QTest::newRow("remove before") << QStringLiteral("remove:0") << 2 << QStringList{QStringLiteral("index=1")}
                                       << 1 << QStringLiteral("C");
        QTest::newRow("remove after") << QStringLiteral("remove:2") << 0 << QStringList() << 0 << QStringLiteral("A");
        // C slides up into row 1, so the index number stays 1 while the item behind it changes.
        // The index signal is still expected, after the text signal.
        QTest::newRow("remove current") << QStringLiteral("remove:1") << 1
                                        << QStringList{QStringLiteral("text=C"), QStringLiteral("index=1")} << 1
                                        << QStringLiteral("C");
        // No row follows C to take its place, so the selection falls back from row 2 to row 1,
        // which is B.
        QTest::newRow("remove current last") << QStringLiteral("remove:2") << 2
                                             << QStringList{QStringLiteral("text=B"), QStringLiteral("index=1")} << 1
                                             << QStringLiteral("B");
        // The signal carries an empty text, but text() then returns the placeholder "Pick".
        QTest::newRow("remove all") << QStringLiteral("clear") << 1
                                    << QStringList{QStringLiteral("text="), QStringLiteral("index=-1")} << -1
                                    << QStringLiteral("Pick");
        QTest::newRow("rename current") << QStringLiteral("rename:1") << 1 << QStringList{QStringLiteral("text=Z")}
                                        << 1 << QStringLiteral("Z");
        QTest::newRow("rename other") << QStringLiteral("rename:0") << 1 << QStringList() << 1 << QStringLiteral("B");
    }

    void followsTheModel()
    {
        QFETCH(QString, change);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        QFETCH(int, index);
        QFETCH(QString, text);
        ModelComboBox combo;
        combo.setPlaceholderText(QStringLiteral("Pick"));
        QStandardItemModel *model = rows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, &combo);
        combo.setModel(model);
        combo.setCurrentIndex(selected);
        // Attached after setModel and setCurrentIndex, so the log holds only what the change
        // itself causes.
        QStringList *log = record(&combo);
        // "insert:0" splits into "insert" and "0". "clear" has no colon and gives a single part,
        // so p[1] may be read only in the branches whose word comes with a row.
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
    }

    void resetAndDestructionReselect()
    {
        ModelComboBox combo;
        auto *list = new QStringListModel({QStringLiteral("one"), QStringLiteral("two")});
        combo.setModel(list);
        combo.setCurrentIndex(1);
        QStringList *log = record(&combo);
        // This resets the model instead of removing single rows. Row 1 no longer exists in the new
        // one-row list, and the selection goes to row 0.
        list->setStringList({QStringLiteral("three")});
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.text(), QStringLiteral("three"));
        QCOMPARE(log->last(), QStringLiteral("index=0"));
        QCOMPARE(combo.findText(QStringLiteral("three")), 0);
        QCOMPARE(combo.findText(QStringLiteral("THREE")), -1);

        // Emptied so that last() below can only report what the deletion caused.
        log->clear();
        // The list has no parent and is deleted here while still in use. The combo box must drop
        // its pointer and go back to the empty state.
        delete list;
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.isPlaceholderText());
        QCOMPARE(log->last(), QStringLiteral("index=-1"));
        QVERIFY(!combo.model());
        QCOMPARE(combo.count(), 0);
    }

    void iconShowsWhileVisibleAndSelected()
    {
        ModelComboBox combo;
        auto *model = qobject_cast<QStandardItemModel *>(combo.model());
        QPixmap red(8, 8);
        red.fill(Qt::red);
        auto *item = new QStandardItem(QStringLiteral("A"));
        item->setData(red, Qt::DecorationRole);
        model->appendRow(item);
        QVERIFY(!combo.icon().isNull());
        // Hiding the icon does not lose it: icon() is null while hidden and returns once visible
        // again, without a new selection.
        combo.setIconVisible(false);
        QVERIFY(combo.icon().isNull());
        combo.setIconVisible(true);
        QVERIFY(!combo.icon().isNull());
        combo.setCurrentIndex(-1);
        QVERIFY(combo.icon().isNull());
    }

    void dropDownPicksARow()
    {
        ModelComboBox combo;
        QStandardItemModel *model = rows({QStringLiteral("A"), QStringLiteral("B")}, &combo);
        // The disabled item must appear in the menu as a disabled action, not be left out, hence
        // the count of two below.
        model->item(1)->setEnabled(false);
        combo.setModel(model);
        combo.show();
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->menuActions().size(), 2);
        QVERIFY(!menu->menuActions().at(1)->isEnabled());
        QSignalSpy activated(&combo, &ModelComboBox::activated);
        // Row 0 is already current, since setModel selects the first row, so activated must report
        // a pick even when the selection stays the same.
        menu->menuActions().at(0)->trigger();
        QCOMPARE(activated.count(), 1);
        menu->close();
        QTRY_VERIFY(!menu);
    }
};

// Generates main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestModelComboBox)
#include "tst_modelcombobox.moc"
