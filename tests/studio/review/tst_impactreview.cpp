// The reference impact review: how rows name a widget, the table and its sizes, the
// generic confirmation and the point-deletion dialog with its three outcomes.
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "studio/review/impactreview.h"
#include "studio/workspace/modaltestkit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Every cell differs by row and by column, so a swapped column or a lost row shows up in a
// comparison. rows(2) gives 类别0/ref0/change0 and 类别1/ref1/change1; a count of 0 gives an empty
// list.
QList<ReferenceRow> rows(int count)
{
    QList<ReferenceRow> out;
    for (int i = 0; i < count; ++i)
        out << ReferenceRow{QStringLiteral("类别%1").arg(i), QStringLiteral("ref%1").arg(i), QStringLiteral("change%1").arg(i)};
    return out;
}

// Reads one column from the top down. Each cell must hold an item, because item() returns null for
// a cell that was never filled and the text is read without a check.
QStringList column(QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

} // namespace

class TestImpactReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. The window has to exist by then, since the
    // tests pass it as the parent of their dialogs.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        m_window.resize(1200, 900);
        m_window.show();
    }

    // Each row pairs a widget's JSON with the label expected from it: the id, then " · " and the
    // caption if there is one to show.
    void labelsWidgets_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("label");
        // A title that is present but empty still counts as the caption, so "Start" is not used
        // and the id stands alone.
        QTest::newRow("an empty title hides the text") << QByteArray(R"({"id":"b1","properties":{"title":"","text":"Start"}})")
                                                       << "b1";
        QTest::newRow("text trimmed") << QByteArray(R"({"id":"lbl2","properties":{"text":"  Speed  "}})")
                                      << "lbl2 · Speed";
        QTest::newRow("title before text") << QByteArray(R"({"id":"c","properties":{"title":"T","text":"X"}})") << "c · T";
        // The number 5 is not a string, so it is passed over as if there were no title, unlike the
        // empty string above.
        QTest::newRow("a title that is no text lets the text speak")
            << QByteArray(R"({"id":"c","properties":{"title":5,"text":"X"}})") << "c · X";
        // The caption is compared with the id after trimming: " Pump " becomes "Pump", equals the
        // id and is dropped.
        QTest::newRow("caption equal to the id is not repeated")
            << QByteArray(R"({"id":"Pump","properties":{"text":" Pump "}})") << "Pump";
        QTest::newRow("letter case counts") << QByteArray(R"({"id":"pump","properties":{"text":"Pump"}})")
                                            << "pump · Pump";
        // The separator stays even without an id, because the caption "Cap" differs from the empty
        // id.
        QTest::newRow("no id") << QByteArray(R"({"properties":{"text":"Cap"}})") << " · Cap";
        QTest::newRow("an id that is no text") << QByteArray(R"({"id":7,"properties":{"text":"Cap"}})") << " · Cap";
        QTest::newRow("no properties") << QByteArray(R"({"id":"x"})") << "x";
        QTest::newRow("nothing at all") << QByteArray("{}") << "";
        // Building the label with chained QString::arg calls could take the "%2" of the caption or
        // the "%1" of the id for a place marker. Both must come out unchanged, and so must the
        // markup.
        QTest::newRow("placeholders stay as typed") << QByteArray(R"({"id":"%1","properties":{"text":"%2 <b>"}})")
                                                    << "%1 · %2 <b>";
    }
    void labelsWidgets()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, label);
        QCOMPARE(referenceLabel(QJsonDocument::fromJson(widget).object()), label);
    }

    // The expected heights follow 250 + 34 per row, held between 340 and 590. Two rows would give
    // 318 and are raised to 340, three give 352, nine give 556, ten reach 590 exactly, and forty
    // stay there.
    void fillsTheTable_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << 0 << 340;
        QTest::newRow("one") << 1 << 340;
        QTest::newRow("two") << 2 << 340;
        QTest::newRow("three") << 3 << 352;
        QTest::newRow("nine") << 9 << 556;
        QTest::newRow("ten") << 10 << 590;
        QTest::newRow("forty") << 40 << 590;
    }
    void fillsTheTable()
    {
        QFETCH(int, count);
        QFETCH(int, height);
        AppDialog dialog(QStringLiteral("t"), &m_window);
        // The last argument is a name prefix: "someImpact" makes the table findable as
        // "someImpactReferences". The dialog is never opened here; its size and children are read
        // straight after filling.
        fillImpactTable(&dialog, QStringLiteral("<b>not bold</b>"), rows(count), QStringLiteral("someImpact"));
        QCOMPARE(dialog.contentSize(), QSize(760, height));
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("someImpactReferences"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), count);
        // The expected list is built by a second call of rows(), which gives the same values for
        // the same count.
        QCOMPARE(column(table, 1), [&] {
            QStringList refs;
            for (const ReferenceRow &r : rows(count))
                refs << r.reference;
            return refs;
        }());
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("类别"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("字段或引用"));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("变更或用途"));
        QCOMPARE(table->columnWidth(0), 120);
        QCOMPARE(table->columnWidth(1), 240);
        QCOMPARE(table->horizontalHeader()->minimumSectionSize(), 64);
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        const auto labels = dialog.findChildren<SableQt::BodyLabel *>();
        // The message has to be shown as plain text, so that tags in it appear as typed instead of
        // being rendered. Any one matching label is enough, as the dialog may hold others.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const SableQt::BodyLabel *l) {
            return l->text() == QLatin1String("<b>not bold</b>") && l->textFormat() == Qt::PlainText && l->wordWrap();
        }));
    }

    // The input is unsorted and holds the same row twice. Sorting would give a, b, b and merging
    // would give two rows; the table has to show b, a, b.
    void rowsKeepTheirOrderAndRepeats()
    {
        AppDialog dialog(QStringLiteral("t"), &m_window);
        const QList<ReferenceRow> list{{"b", "2", "x"}, {"a", "1", "y"}, {"b", "2", "x"}};
        fillImpactTable(&dialog, QString(), list, QStringLiteral("n"));
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("nReferences"));
        QCOMPARE(column(table, 0), (QStringList{"b", "a", "b"}));
        QCOMPARE(column(table, 2), (QStringList{"x", "y", "x"}));
    }

    void confirmsOrGoesBack_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("result");
        QTest::newRow("confirm") << 0 << true;
        QTest::newRow("cancel button") << 1 << false;
        QTest::newRow("escape") << 2 << false;
    }
    // The first lambda works on the open dialog while the call in the second is still waiting for
    // its answer, so each branch has to close the dialog.
    void confirmsOrGoesBack()
    {
        QFETCH(int, action);
        QFETCH(bool, result);
        // Starts as the opposite of the expected result, so the comparison fails if the call never
        // assigns an answer.
        bool answer = !result;
        QString confirmText;
        QString cancelText;
        const bool seen = modaltest::withDialog(
            QStringLiteral("canSignalImpact"),
            [&](QDialog *dialog) {
                auto *box = static_cast<AppDialog *>(dialog);
                // The texts are copied out while the dialog exists and compared after the call has
                // returned.
                confirmText = box->yesButton()->text();
                cancelText = box->cancelButton()->text();
                QVERIFY(box->findChild<QTableWidget *>(QStringLiteral("canSignalImpactReferences")));
                if (action == 0)
                    box->yesButton()->click();
                else if (action == 1)
                    box->cancelButton()->click();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            },
            [&] {
                answer = showImpactDialog(&m_window, QStringLiteral("标题"), QStringLiteral("消息"), rows(2),
                                          QStringLiteral("继续保存"), QStringLiteral("返回编辑"),
                                          QStringLiteral("canSignalImpact"));
            });
        QVERIFY(seen);
        QCOMPARE(answer, result);
        QCOMPARE(confirmText, QStringLiteral("继续保存"));
        QCOMPARE(cancelText, QStringLiteral("返回编辑"));
    }

    // The result has three forms: no value for cancel, an empty string for deleting while keeping
    // the references, and a point name for replacing them. A pick of -1 leaves the dialog's own
    // choice alone; actions are 0 replace, 1 keep, 2 cancel.
    void pointDeletionOutcomes_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("result");
        QTest::newRow("replace with the first") << QStringList{"B", "C"} << -1 << 0 << true << "B";
        QTest::newRow("replace with another") << QStringList{"B", "C"} << 1 << 0 << true << "C";
        // C is selected, yet the answer is empty: the button decides the outcome, not the
        // selection.
        QTest::newRow("keep references though a candidate is chosen")
            << QStringList{"B", "C"} << 1 << 1 << true << "";
        QTest::newRow("cancel") << QStringList{"B"} << -1 << 2 << false << "";
        QTest::newRow("no candidates: keep") << QStringList{} << -1 << 1 << true << "";
        QTest::newRow("no candidates: the replace button does nothing") << QStringList{} << -1 << 0 << false << "";
    }
    void pointDeletionOutcomes()
    {
        QFETCH(QStringList, candidates);
        QFETCH(int, pick);
        QFETCH(int, action);
        QFETCH(bool, present);
        QFETCH(QString, result);
        // Starts with a value that no row expects, so neither "no value" nor an empty string can
        // pass unless the call returned it.
        std::optional<QString> answer = QStringLiteral("unset");
        const bool seen = modaltest::withDialog(
            QStringLiteral("pointDeletionImpact"),
            [&](QDialog *dialog) {
                auto *box = static_cast<AppDialog *>(dialog);
                QCOMPARE(box->windowTitle(), QStringLiteral("删除所选数据点"));
                auto *combo = modaltest::child<SableQt::ComboBox>(box, "replacementPoint");
                auto *keep = modaltest::child<QPushButton>(box, "deleteKeepReferences");
                QCOMPARE(combo->count(), candidates.size());
                // With candidates the first one is preselected, which is why a pick of -1 with the
                // replace button yields "B". Without any, nothing is selected and replacing is
                // disabled.
                QCOMPARE(combo->currentIndex(), candidates.isEmpty() ? -1 : 0);
                QCOMPARE(box->yesButton()->isEnabled(), !candidates.isEmpty());
                QCOMPARE(box->yesButton()->text(), QStringLiteral("替换为其他数据点并删除"));
                QCOMPARE(box->cancelButton()->text(), QStringLiteral("取消"));
                QCOMPARE(keep->text(), QStringLiteral("仍要删除（保留待修复引用）"));
                QCOMPARE(box->buttonLayout()->indexOf(keep), 1);
                QVERIFY(box->findChild<QTableWidget *>(QStringLiteral("pointDeletionImpactReferences")));
                // The choice has to be made before the button is pressed, as the press ends the
                // dialog.
                if (pick >= 0)
                    combo->setCurrentIndex(pick);
                if (action == 0)
                    QTest::mouseClick(box->yesButton(), Qt::LeftButton);
                else if (action == 1)
                    keep->click();
                else
                    box->cancelButton()->click();
            },
            [&] { answer = confirmPointDeletion(&m_window, rows(3), candidates); });
        QVERIFY(seen);
        QCOMPARE(answer.has_value(), present);
        // Only an answer with a value may be dereferenced; for cancel, the check above is the
        // whole test.
        if (present)
            QCOMPARE(*answer, result);
    }

private:
    QWidget m_window;
};

QTEST_MAIN(TestImpactReview)
#include "tst_impactreview.moc"
