// Sections and rows of the panel's forms: the card layout of a section, the label's buddy
// and accessible name, help buttons by topic, the registry by key, and the problem and
// configure rows that follow every row whose key ends in "Endpoint".
#include "kit/components/basic/label.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/components/edit/lineedit.h"
#include "studio/property/propertyeditor.h"
#include "studio/property/propertywidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// The key of the layout row that holds the widget in its field column.
int rowOf(QFormLayout *layout, QWidget *field)
{
    // The index counts from zero with the title as row 0. A widget the layout doesn't hold gives
    // -1, so a comparison with an expected row fails. The role is fetched but not looked at, so a
    // widget in the label column would give its row as well.
    int row = -1;
    QFormLayout::ItemRole role;
    layout->getWidgetPosition(field, &row, &role);
    return row;
}

} // namespace

// Each test builds its own PropertyEditor and reads its members directly: form and formLayout for
// the widgets, rows and helpButtons for what was registered. A slot with a twin ending in _data
// runs once for each row of that table, with a new panel each time.
class TestPropertyRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs this once before the first test, so the settings are already isolated when
        // the first panel is built.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void aSectionIsACardWithATitleRow()
    {
        PropertyEditor panel;
        // The count is taken first because the layout need not be empty in a new panel. The new
        // card must then sit at exactly this index, which also shows that sections are appended at
        // the end.
        const int before = panel.formLayout->count();
        QFormLayout *section = panel.addSection(QStringLiteral("常规"));
        // addSection returns the inner form layout and not the card, so the card is reached as the
        // widget that layout is installed on.
        auto *card = qobject_cast<SableQt::SimpleCardWidget *>(section->parentWidget());
        QVERIFY(card);
        QCOMPARE(card->parentWidget(), panel.form);
        QCOMPARE(panel.formLayout->count(), before + 1);
        QCOMPARE(panel.formLayout->itemAt(before)->widget(), card);
        QCOMPARE(section->contentsMargins(), QMargins(12, 10, 12, 10));
        QCOMPARE(section->horizontalSpacing(), 10);
        QCOMPARE(section->verticalSpacing(), 6);
        QCOMPARE(section->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
        QCOMPARE(section->labelAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
        // The title spans both columns; the first row comes below it.
        auto *title = dynamic_cast<SableQt::StrongBodyLabel *>(section->itemAt(0, QFormLayout::SpanningRole)->widget());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("常规"));
        auto *edit = new SableQt::LineEdit(panel.form);
        panel.addRow(section, QStringLiteral("text"), QStringLiteral("文本"), edit);
        // The title holds row 0, so the first added row is row 1. The row counts in the tests
        // below include the title for the same reason.
        QCOMPARE(rowOf(section, edit), 1);
    }

    // The shape column tells the test how to build the editor, and the buddy column names which of
    // its three pointers the label must point to. The two mixed containers differ only in order:
    // the first widget that can take the focus wins.
    void buddies_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("buddy");
        QTest::newRow("a line edit is its own buddy") << "edit" << "edit";
        QTest::newRow("a container: its line edit") << "edit+button" << "edit";
        QTest::newRow("a container led by a tool button: the button") << "button+edit" << "button";
        QTest::newRow("no focus anywhere: the editor itself") << "inert" << "editor";
        QTest::newRow("a focus proxy") << "proxy" << "edit";
    }
    void buddies()
    {
        QFETCH(QString, shape);
        QFETCH(QString, buddy);
        PropertyEditor panel;
        QFormLayout *section = panel.addSection(QStringLiteral("S"));
        // The pointers for widgets a shape doesn't have stay null. In the "edit" shape the editor
        // and the edit are the same widget.
        QWidget *editor = nullptr;
        QWidget *edit = nullptr;
        QWidget *button = nullptr;
        if (shape == QLatin1String("edit")) {
            editor = edit = new SableQt::LineEdit(panel.form);
        } else if (shape == QLatin1String("inert")) {
            // Plain QWidgets have no focus policy, so neither the container nor its child can take
            // the focus and the choice falls back to the editor itself.
            editor = new QWidget(panel.form);
            new QWidget(editor);
        } else {
            // Each widget is created at the moment it is added to the row, so the order of the
            // children and the order in the layout agree.
            editor = new QWidget(panel.form);
            auto *row = new QHBoxLayout(editor);
            if (shape == QLatin1String("button+edit"))
                row->addWidget(button = new QToolButton(editor));
            row->addWidget(edit = new SableQt::LineEdit(editor));
            if (shape == QLatin1String("edit+button"))
                row->addWidget(button = new QToolButton(editor));
            if (shape == QLatin1String("proxy"))
                editor->setFocusProxy(edit);
        }
        panel.addRow(section, QStringLiteral("k"), QStringLiteral("采样周期"), editor);
        auto *label = qobject_cast<QLabel *>(panel.rows.value(QStringLiteral("k")).label);
        QVERIFY(label);
        // The accessible name is checked on the same widget as the buddy. For "edit+button" the
        // name therefore belongs on the line edit inside, not on the container that was passed to
        // addRow.
        QWidget *expected = buddy == QLatin1String("edit") ? edit : buddy == QLatin1String("button") ? button : editor;
        QCOMPARE(label->buddy(), expected);
        QCOMPARE(expected->accessibleName(), QStringLiteral("采样周期"));
        QVERIFY(label->wordWrap());
    }

    void anEmptyLabelNamesNothingButIsRegistered()
    {
        PropertyEditor panel;
        QFormLayout *section = panel.addSection(QStringLiteral("S"));
        auto *edit = new SableQt::LineEdit(panel.form);
        // Set before the row is added, so that overwriting it with the empty label text would
        // show.
        edit->setAccessibleName(QStringLiteral("kept"));
        panel.addRow(section, QStringLiteral("k"), QString(), edit);
        auto *label = qobject_cast<QLabel *>(panel.rows.value(QStringLiteral("k")).label);
        QVERIFY(label);
        QVERIFY(label->text().isEmpty());
        QVERIFY(!label->buddy());
        QCOMPARE(edit->accessibleName(), QStringLiteral("kept"));
        QCOMPARE(panel.rows.value(QStringLiteral("k")).editor, edit);
        // An empty key: shown, never registered.
        const qsizetype registered = panel.rows.size();
        panel.addRow(section, QString(), QStringLiteral("说明"), new SableQt::LineEdit(panel.form));
        QCOMPARE(panel.rows.size(), registered);
        // The title, the row "k" and the row without a key: the last one is in the layout although
        // the registry did not grow.
        QCOMPARE(section->rowCount(), 3);
    }

    void helpButtonsFollowKnownTopics_data()
    {
        // The third topic is the first with one letter added, so matching a topic by its beginning
        // would wrongly give a button. The empty key still gets a button, named by the prefix
        // alone.
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("button");
        QTest::newRow("known topic") << "receive.framing" << "parser" << true;
        QTest::newRow("known topic, empty key") << "project.logic" << "" << true;
        QTest::newRow("unknown topic") << "receive.framingx" << "parser" << false;
        QTest::newRow("no topic") << "" << "parser" << false;
    }
    void helpButtonsFollowKnownTopics()
    {
        QFETCH(QString, topic);
        QFETCH(QString, key);
        QFETCH(bool, button);
        PropertyEditor panel;
        QFormLayout *section = panel.addSection(QStringLiteral("S"));
        auto *edit = new SableQt::LineEdit(panel.form);
        panel.addRow(section, key, QStringLiteral("解析模式"), edit, topic);
        auto *help = panel.form->findChild<QAbstractButton *>(QStringLiteral("propertyHelp_") + key);
        QCOMPARE(help != nullptr, button);
        QCOMPARE(panel.helpButtons.contains(key), button);
        // The label column holds one of two things. With a help button it is a container around
        // the label and the button, without one it is the label itself. A caller that needs the
        // QLabel must allow for both.
        QWidget *labelCell = section->itemAt(1, QFormLayout::LabelRole)->widget();
        if (button) {
            QCOMPARE(panel.helpButtons.value(key), help);
            QCOMPARE(help->parentWidget(), labelCell);
            QVERIFY(!qobject_cast<QLabel *>(labelCell));
            QCOMPARE(labelCell->findChild<QLabel *>()->buddy(), edit);
        } else {
            // findChild compares the whole name, so this rules out a button named by the bare
            // prefix. One named with the key was ruled out above.
            QVERIFY(!panel.form->findChild<QAbstractButton *>(QStringLiteral("propertyHelp_")));
            QVERIFY(qobject_cast<QLabel *>(labelCell));
        }
        // A row with an empty key is not in the registry, while its help button is still stored
        // under the empty key.
        if (!key.isEmpty())
            QCOMPARE(panel.rows.value(key).label, labelCell);
    }

    void aRepeatedKeyShowsBothAndKeepsTheSecond()
    {
        PropertyEditor panel;
        QFormLayout *section = panel.addSection(QStringLiteral("S"));
        auto *first = new SableQt::LineEdit(panel.form);
        auto *second = new SableQt::LineEdit(panel.form);
        panel.addRow(section, QStringLiteral("k"), QStringLiteral("一"), first, QStringLiteral("receive.framing"));
        // Fetched before the second addRow, which replaces the entry. The pointer is only compared
        // afterwards.
        QAbstractButton *firstHelp = qobject_cast<QAbstractButton *>(panel.helpButtons.value(QStringLiteral("k")));
        panel.addRow(section, QStringLiteral("k"), QStringLiteral("二"), second, QStringLiteral("receive.framing"));
        QCOMPARE(section->rowCount(), 3);
        QCOMPARE(panel.rows.value(QStringLiteral("k")).editor, second);
        QVERIFY(panel.helpButtons.value(QStringLiteral("k")) != firstHelp);
    }

    // Rows hidden and shown again after the section was laid out: each shown row keeps a line
    // of its own as high as its editor, and a hidden row stays in its place and keeps its buddy.
    void rowsShownAgainAfterALayoutKeepTheirOwnLines()
    {
        PropertyEditor panel;
        QFormLayout *section = panel.addSection(QStringLiteral("S"));
        const QStringList keys{"a", "b", "c", "d", "e", "f"};
        QHash<QString, QWidget *> editors;
        for (const QString &key : keys) {
            auto *edit = new SableQt::LineEdit(panel.form);
            editors.insert(key, edit);
            // Long enough to wrap in a narrow panel: the section lays out by height for width.
            panel.addRow(section, key, QStringLiteral("一个很长的属性名称 %1").arg(key), edit);
        }
        // Narrow enough for the long labels to need more than one line, so the height of a row
        // depends on its width.
        panel.resize(260, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Delivers the queued layout requests, lays the form out at once, then lets the event loop
        // run briefly for whatever that causes.
        const auto settle = [&panel] {
            QApplication::sendPostedEvents();
            panel.form->layout()->activate();
            QTest::qWait(20);
        };
        settle();
        panel.setRowVisible(QStringLiteral("a"), false);
        panel.setRowVisible(QStringLiteral("b"), false);
        settle();
        // One row is hidden and two are shown with no layout in between, so a single pass has to
        // cope with rows going and coming back together.
        panel.setRowVisible(QStringLiteral("e"), false);
        panel.setRowVisible(QStringLiteral("a"), true);
        panel.setRowVisible(QStringLiteral("b"), true);
        settle();

        // Collected instead of failing at the first row, so one run reports every row that is
        // wrong.
        QStringList problems;
        int bottom = 0;
        for (const QString &key : keys) {
            QWidget *editor = editors.value(key);
            QWidget *label = panel.rows.value(key).label;
            // Skipped before the geometry is read: a hidden row has no line of its own and must
            // not move the bottom edge the next row is measured against.
            if (key == QLatin1String("e")) {
                QVERIFY(editor->isHidden() && label->isHidden());
                continue;
            }
            if (label->height() < label->fontMetrics().height())
                problems << QStringLiteral("%1: label %2 px high").arg(key).arg(label->height());
            const int top = std::min(label->y(), editor->y());
            if (top < bottom)
                problems << QStringLiteral("%1 starts at %2, above the row before it (ends at %3)").arg(key).arg(top).arg(bottom);
            // QRect::bottom() is the last pixel inside the rectangle. A cell at y 40 with height
            // 30 gives 69, so with the added 1 the next row may start at 70 without counting as an
            // overlap.
            bottom = std::max(label->geometry().bottom(), editor->geometry().bottom()) + 1;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The hidden row is still the fifth, its label still names its editor.
        QCOMPARE(rowOf(section, editors.value(QStringLiteral("e"))), 5);
        QCOMPARE(qobject_cast<QLabel *>(panel.rows.value(QStringLiteral("e")).label)->buddy(),
                 editors.value(QStringLiteral("e")));
    }

    void endpointRowsBringProblemAndConfigureRows_data()
    {
        // The last two rows pin the rule down: the ending is compared with its case, and it must
        // stand at the very end of the key.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("companions");
        QTest::newRow("commandEndpoint") << "commandEndpoint" << true;
        QTest::newRow("sourceEndpoint") << "sourceEndpoint" << true;
        QTest::newRow("lower-case endpoint") << "commandendpoint" << false;
        QTest::newRow("Endpoint inside the key") << "commandEndpointName" << false;
    }
    void endpointRowsBringProblemAndConfigureRows()
    {
        QFETCH(QString, key);
        QFETCH(bool, companions);
        PropertyEditor panel;
        QFormLayout *section = panel.addSection(QStringLiteral("S"));
        auto *edit = new SableQt::LineEdit(panel.form);
        panel.addRow(section, key, QStringLiteral("子通道"), edit);
        // The title and the row itself make 2; the problem and configure rows make 4.
        QCOMPARE(section->rowCount(), companions ? 4 : 2);
        QCOMPARE(panel.rows.contains(key + QStringLiteral("Problem")), companions);
        QCOMPARE(panel.rows.contains(key + QStringLiteral("Configure")), companions);
        if (!companions)
            return;
        auto *problem = dynamic_cast<ProblemLabel *>(panel.rows.value(key + QStringLiteral("Problem")).editor);
        QVERIFY(problem);
        QVERIFY(problem->text().isEmpty());
        // isHidden() is used because the panel is never shown, which would make isVisible() false
        // for every widget. The problem row starts empty but not hidden, while the configure
        // button below starts hidden.
        QVERIFY(!problem->isHidden());
        QCOMPARE(rowOf(section, problem), 2);
        auto *configure = qobject_cast<QAbstractButton *>(panel.rows.value(key + QStringLiteral("Configure")).editor);
        QVERIFY(configure);
        QCOMPARE(rowOf(section, configure), 3);
        // The object name is the same for each endpoint key; only the registry key tells the
        // buttons apart.
        QCOMPARE(configure->objectName(), QStringLiteral("configureModbusConnection"));
        QCOMPARE(configure->text(), QStringLiteral("配置 Modbus 连接…"));
        QVERIFY(configure->isHidden());
        // The companions get no companions of their own.
        QVERIFY(!panel.rows.contains(key + QStringLiteral("ProblemProblem")));
        // Clicked before any preferred connection was stored: handled without one.
        configure->click();
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPropertyRows)
#include "tst_propertyrows.moc"
