// The point dialogs: value texts, the threshold condition with its accepted and refused
// thresholds and escaped names, and the point source dialog with its name checks, the
// source check, the temporary point and cancelling.
#include "core/expr/expressionreferences.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/propertyeditor.h"
#include "studio/workspace/devicepointform.h"
#include "studio/workspace/logicjson.h"
#include "studio/workspace/modaltestkit.h"
#include "studio/workspace/pointdialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/workspace/workspacetestkit.h"

using namespace vtl;
using workspacetest::pointItemNamed;
using workspacetest::projectWith;

namespace {

// QJsonDocument can only hold an array or an object at the top level, so a bare value is wrapped
// in a one-element array first. That is why the expected bytes below carry brackets: the number 55
// reads [55] and the text abc reads ["abc"], which also keeps a number apart from text with the
// same digits.
QByteArray json(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

// Whether the label draws its text in a red tone.
bool drawsInRed(QWidget *label)
{
    // The label is judged by its rendered pixels, so the check does not depend on how the colour
    // was set. One pixel is enough if its red exceeds both green and blue by more than 60: (200,
    // 130, 130) counts, (200, 140, 140) does not. Grey, black and white text has equal channels
    // and fails.
    const QImage image = kittest::grabOf(*label);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                return true;
        }
    }
    // Reached when no pixel qualified, which includes an empty image, so a label that draws
    // nothing is not red.
    return false;
}

// A binding complete enough for the source dialog to accept. The tests compare against it
// afterwards to show that a binding passed through the dialog unchanged, or that a refused or
// cancelled edit never reached the outputs.
const QJsonObject kCanBinding{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}, {"key", "0x1A0.S"}};

} // namespace

// The dialogs block their caller, so each dialog test hands modaltest::withDialog two lambdas: one
// that makes the blocking call and one that acts on the open dialog. The acting lambda has to end
// the dialog itself; a refused OK leaves it open, which is why those paths go on to reject().
// Results are copied into locals and mostly checked after the call has returned.
class TestPointDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QTest runs this once before the first test function, so the settings are isolated before
        // any window or dialog of the test exists.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        m_window.resize(1200, 900);
        m_window.show();
    }

    void readsValueTexts_data()
    {
        // Column names must match the QFETCH variable names below, and the streamed types must
        // match the column types, hence the explicit QByteArray.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("True trimmed") << "  True " << QByteArray("[true]");
        QTest::newRow("False") << "False" << QByteArray("[false]");
        QTest::newRow("JSON true") << "true" << QByteArray("[true]");
        // Only the spellings True, False, true and false become booleans; other casings fall
        // through to text.
        QTest::newRow("TRUE is text") << "TRUE" << QByteArray("[\"TRUE\"]");
        QTest::newRow("a whole number") << "55" << QByteArray("[55]");
        QTest::newRow("a decimal") << " 12.5 " << QByteArray("[12.5]");
        QTest::newRow("an exponent") << "1e20" << QByteArray("[1e+20]");
        // Compact JSON writes the double 100 without a fraction, so this row cannot tell it from
        // an integer. The "1e2 is a double" threshold row shows the difference, because there it
        // becomes 100.0.
        QTest::newRow("a small exponent stays a double") << "1e2" << QByteArray("[100]");
        QTest::newRow("a quoted string") << "\"abc\"" << QByteArray("[\"abc\"]");
        QTest::newRow("letters") << "abc" << QByteArray("[\"abc\"]");
        // Put between brackets, this text would be a valid array of two numbers. It must still
        // come back as one value, the typed text.
        QTest::newRow("two numbers stay text") << "1, 2" << QByteArray("[\"1, 2\"]");
        QTest::newRow("null is text") << "null" << QByteArray("[\"null\"]");
        QTest::newRow("an object is text") << "{}" << QByteArray("[\"{}\"]");
        QTest::newRow("empty") << "" << QByteArray("[\"\"]");
        // Surrounding blanks are ignored only when the text is recognised as a boolean or a
        // number: " 12.5 " gives 12.5, while text that stays text keeps its blanks.
        QTest::newRow("untrimmed text stays as typed") << " a " << QByteArray("[\" a \"]");
        QTest::newRow("brackets cannot smuggle a second element") << "1],[2" << QByteArray("[\"1],[2\"]");
    }
    void readsValueTexts()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, value);
        QCOMPARE(json(parseValueText(text)), value);
    }

    void buildsThresholdConditions_data()
    {
        // point is an index into points, with -1 for no selection, and op is an index into the
        // operator box: 0 is >, 1 is >=, 2 is <, 3 is <=, 4 is == and 5 is !=. An empty condition
        // marks a row the dialog must refuse.
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("condition");
        const QStringList names{"OutletTemp", "Flow"};
        QTest::newRow("55 with >=") << names << 0 << 1 << "55" << "T[\"OutletTemp\"] >= 55";
        // A decimal threshold stays a decimal in the expression even when it is whole, so 55.0 is
        // not shortened to 55 as the integer row above would be.
        QTest::newRow("55.0") << names << 0 << 0 << "55.0" << "T[\"OutletTemp\"] > 55.0";
        QTest::newRow("12.5") << names << 1 << 2 << "12.5" << "T[\"Flow\"] < 12.5";
        QTest::newRow("1e20") << names << 0 << 3 << "1e20" << "T[\"OutletTemp\"] <= 1e+20";
        QTest::newRow("1e2 is a double") << names << 0 << 0 << "1e2" << "T[\"OutletTemp\"] > 100.0";
        // The number does not fit a signed 64-bit integer, so it is carried as a double and
        // written as 1e+20.
        QTest::newRow("beyond 64 bits") << names << 0 << 0 << "99999999999999999999" << "T[\"OutletTemp\"] > 1e+20";
        // This value must stay an integer all the way through. As a double it would round to
        // 9223372036854775808 and the last digit would change.
        QTest::newRow("the largest integer") << names << 0 << 0 << "9223372036854775807"
                                             << "T[\"OutletTemp\"] > 9223372036854775807";
        QTest::newRow("-0.25") << names << 0 << 4 << "-0.25" << "T[\"OutletTemp\"] == -0.25";
        QTest::newRow("True") << names << 0 << 5 << "True" << "T[\"OutletTemp\"] != True";
        QTest::newRow("true") << names << 0 << 4 << "true" << "T[\"OutletTemp\"] == True";
        QTest::newRow("False") << names << 0 << 4 << " False" << "T[\"OutletTemp\"] == False";
        QTest::newRow("TRUE refused") << names << 0 << 0 << "TRUE" << "";
        QTest::newRow("abc refused") << names << 0 << 0 << "abc" << "";
        // A quoted number is a valid value text but yields a string, and only numbers and booleans
        // are accepted as thresholds.
        QTest::newRow("a quoted string refused") << names << 0 << 0 << "\"5\"" << "";
        QTest::newRow("null refused") << names << 0 << 0 << "null" << "";
        QTest::newRow("empty refused") << names << 0 << 0 << "" << "";
        QTest::newRow("no points: never accepted") << QStringList{} << -1 << 0 << "1" << "";
        // The name is a"b. Its quote has to be escaped inside T["..."], otherwise the string in
        // the expression would end after the a; the next row does the same for a backslash.
        QTest::newRow("a quote in the name") << QStringList{"a\"b"} << 0 << 0 << "1" << "T[\"a\\\"b\"] > 1";
        QTest::newRow("a backslash in the name") << QStringList{"c:\\d"} << 0 << 0 << "1" << "T[\"c:\\\\d\"] > 1";
    }
    void buildsThresholdConditions()
    {
        QFETCH(QStringList, points);
        QFETCH(int, point);
        QFETCH(int, op);
        QFETCH(QString, threshold);
        QFETCH(QString, condition);
        QString refusal;
        // Starts as a text that no row expects, so a call that never assigned its result cannot
        // pass for the empty string of a refusal.
        QString result = QStringLiteral("unset");
        const bool seen = modaltest::withDialog(
            QStringLiteral("thresholdConditionDialog"),
            [&](QDialog *d) {
                auto *dialog = static_cast<AppDialog *>(d);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("按阈值生成条件"));
                QCOMPARE(dialog->contentSize(), QSize(500, 310));
                auto *pointCombo = modaltest::child<SableQt::ComboBox>(dialog, "thresholdPoint");
                auto *operators = modaltest::child<SableQt::ComboBox>(dialog, "thresholdOperator");
                auto *value = modaltest::child<QLineEdit>(dialog, "thresholdValue");
                // The dialog opens on the first point, or on no selection at all when the list is
                // empty.
                QCOMPARE(pointCombo->currentIndex(), points.isEmpty() ? -1 : 0);
                QCOMPARE(operators->count(), 6);
                QCOMPARE(operators->currentText(), QStringLiteral(">"));
                QCOMPARE(value->text(), QStringLiteral("0"));
                // The row without points passes -1 and leaves the box as it opened.
                if (point >= 0)
                    pointCombo->setCurrentIndex(point);
                operators->setCurrentIndex(op);
                value->setText(threshold);
                dialog->yesButton()->click();
                auto *error = modaltest::child<QLabel>(dialog, "thresholdError");
                // Copied while the dialog still exists, since the label belongs to it and the
                // comparison happens after the call has returned.
                refusal = error->text();
                // A refused OK keeps the dialog open with the message in red. Rejecting it ends
                // the blocking call, which then returns the empty string the row expects.
                if (condition.isEmpty()) {
                    QVERIFY(drawsInRed(error));
                    dialog->reject();
                }
            },
            [&] { result = editThresholdCondition(points, &m_window); });
        QVERIFY(seen);
        QCOMPARE(result, condition);
        if (condition.isEmpty()) {
            QCOMPARE(refusal, QStringLiteral("请选择数据点并填写数值或布尔阈值"));
        } else {
            // The condition is parsed back as a round trip: the one reference found must be the
            // raw point name, so T["a\"b"] > 1 has to give a"b again. This catches wrong escaping
            // even if the expected text had the same mistake.
            bool parses = false;
            QCOMPARE(expressionReferences(condition, &parses), QStringList{points.value(point)});
            QVERIFY(parses);
        }
    }

    void editsANewPointsSource_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a blank name") << "   " << false << "数据点名称不能为空或重复";
        QTest::newRow("a taken name") << "Taken" << false << "数据点名称不能为空或重复";
        QTest::newRow("a free name, trimmed") << "  Fresh " << true << "";
    }
    void editsANewPointsSource()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, refusal);
        // The project holds a point of the same name as the one being edited, so the initial name
        // is already a duplicate and the dialog must pick another for its working copy.
        const QJsonObject taken{{"name", "Taken"}, {"initialValue", 1}};
        Project project = projectWith({taken});
        const Project original = project;
        QJsonObject point{{"name", "Taken"}, {"binding", kCanBinding}, {"unit", "V"}};
        QString shownRefusal;
        QString workingName;
        // Starts as the opposite of the expected outcome, so the comparison fails if the call
        // never assigns it.
        bool result = !accepted;
        const bool seen = modaltest::withDialog(
            QStringLiteral("projectDataSourceDialog"),
            [&](QDialog *d) {
                auto *dialog = static_cast<AppDialog *>(d);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("数据点来源"));
                QCOMPARE(dialog->contentSize(), QSize(565, 670));
                auto *name = modaltest::child<QLineEdit>(dialog, "projectDataSourceName");
                // The last argument of editDevicePoint is true here, which shows the name row. The
                // field keeps the caller's name, although the working copy runs under Taken1.
                QVERIFY(name->isVisible());
                QCOMPARE(name->text(), QStringLiteral("Taken"));
                auto *form = dialog->findChild<DevicePointForm *>();
                // The form works on a temporary copy of the point under a free name.
                workingName = pointItemNamed(form->workingProject(), "Taken1").value("name").toString();
                // Typing a bad name is not refused by itself; the check is observed on OK, so the
                // click has to follow the text.
                name->setText(typed);
                dialog->yesButton()->click();
                shownRefusal = modaltest::child<QLabel>(dialog, "projectDataSourceError")->text();
                if (!accepted)
                    dialog->reject();
            },
            [&] { result = editDevicePoint(&project, &point, &m_window, true); });
        QVERIFY(seen);
        QCOMPARE(workingName, QStringLiteral("Taken1"));
        QCOMPARE(result, accepted);
        QCOMPARE(shownRefusal, refusal);
        // Only the name changes, to the trimmed text; the binding and the unit must come back as
        // they went in, and the temporary name Taken1 must not leak into the result.
        if (accepted) {
            QCOMPARE(point.value("name").toString(), QStringLiteral("Fresh"));
            QCOMPARE(point.value("binding").toObject(), kCanBinding);
            QCOMPARE(point.value("unit").toString(), QStringLiteral("V"));
            // The caller adds the point: the returned project does not hold it.
            QCOMPARE(project.logic.value("points").toArray(), QJsonArray{taken});
        } else {
            // Comparing the whole serialised project shows that a refusal leaves no trace of the
            // temporary point.
            QCOMPARE(project.toJson(), original.toJson());
            QCOMPARE(point.value("name").toString(), QStringLiteral("Taken"));
        }
    }

    void anEmptyNameWorksOnTheNextFreeName()
    {
        // Point1 is taken, so the numbering for the working copy has to move on to Point2.
        Project project = projectWith({QJsonObject{{"name", "Point1"}, {"initialValue", 0}}});
        QJsonObject point{{"name", ""}};
        QString shownName;
        QString working;
        const bool seen = modaltest::withDialog(
            QStringLiteral("projectDataSourceDialog"),
            [&](QDialog *d) {
                shownName = modaltest::child<QLineEdit>(d, "projectDataSourceName")->text();
                auto *form = d->findChild<DevicePointForm *>();
                working = pointItemNamed(form->workingProject(), "Point2").value("name").toString();
                static_cast<AppDialog *>(d)->cancelButton()->click();
            },
            [&] { editDevicePoint(&project, &point, &m_window, true); });
        QVERIFY(seen);
        // The generated name serves the working copy alone: the field still shows the empty name,
        // so the user has to type one before the source can be accepted.
        QCOMPARE(shownName, QString());
        QCOMPARE(working, QStringLiteral("Point2"));
    }

    // The source must resolve; the dialog says why it does not.
    void refusesAnIncompleteSource()
    {
        Project project = projectWith({QJsonObject{{"name", "P"}, {"binding", kCanBinding}}});
        QJsonObject point = pointItemNamed(project, "P");
        QString refusal;
        // Starts true so that only a real refusal by the call can turn it false.
        bool result = true;
        const bool seen = modaltest::withDialog(
            QStringLiteral("projectDataSourceDialog"),
            [&](QDialog *d) {
                auto *dialog = static_cast<AppDialog *>(d);
                // With false as the last argument the name row is hidden, and the point keeps its
                // name.
                QVERIFY(modaltest::child<QLineEdit>(dialog, "projectDataSourceName")->isHidden());
                auto *form = dialog->findChild<DevicePointForm *>();
                // The binding refers to a project point called Other, which this project does not
                // have, so the source cannot resolve.
                form->item()->setBinding(QJsonObject{{"parseMode", "工程数据点"}, {"key", "Other"}});
                // The binding was set on the item directly, past the editor, so the editor's
                // signal is emitted by hand to let the form react as it would to a user's edit.
                Q_EMIT form->editor()->modified(QString());
                dialog->yesButton()->click();
                refusal = modaltest::child<QLabel>(dialog, "projectDataSourceError")->text();
                dialog->reject();
            },
            [&] { result = editDevicePoint(&project, &point, &m_window, false); });
        QVERIFY(seen);
        QVERIFY(!result);
        QCOMPARE(refusal, QStringLiteral("来源绑定不完整"));
        // Both outputs still hold the old binding, although the form had already taken the new
        // one.
        QCOMPARE(pointItemNamed(project, "P").value("binding").toObject(), kCanBinding);
        QCOMPARE(point.value("binding").toObject(), kCanBinding);
    }

    // An existing point without the name row is edited in place in the returned project.
    void editsAnExistingPointInPlace()
    {
        // The first point carries a field the test never touches in the form, and the second shows
        // that the edit neither adds nor drops a list entry.
        Project project = projectWith({QJsonObject{{"name", "P"}, {"binding", kCanBinding}, {"staleAfterMs", 100}},
                                       QJsonObject{{"name", "Q"}, {"initialValue", 1}}});
        QJsonObject point = pointItemNamed(project, "P");
        bool result = false;
        const bool seen = modaltest::withDialog(
            QStringLiteral("projectDataSourceDialog"),
            [&](QDialog *d) {
                auto *dialog = static_cast<AppDialog *>(d);
                auto *form = dialog->findChild<DevicePointForm *>();
                // Starting from the form's own binding and replacing one key leaves the parse mode
                // and the card as they were, so the source stays resolvable.
                QJsonObject binding = form->binding();
                binding.insert("key", "0x1A0.T");
                form->item()->setBinding(binding);
                Q_EMIT form->editor()->modified(QString());
                dialog->yesButton()->click();
            },
            [&] { result = editDevicePoint(&project, &point, &m_window, false); });
        QVERIFY(seen);
        QVERIFY(result);
        // The change has to arrive twice, in the point handed back and in the project's list.
        QCOMPARE(point.value("binding").toObject().value("key").toString(), QStringLiteral("0x1A0.T"));
        QCOMPARE(point.value("staleAfterMs").toInt(), 100);
        QCOMPARE(pointItemNamed(project, "P").value("binding").toObject().value("key").toString(), QStringLiteral("0x1A0.T"));
        QCOMPARE(project.logic.value("points").toArray().size(), 2);
    }

    void cancelLeavesBothOutputs()
    {
        Project project = projectWith({QJsonObject{{"name", "P"}, {"binding", kCanBinding}}});
        // Removes the list itself, not just its entries, so that an empty "points" array left
        // behind by the dialog would show up in the comparison with the original.
        project.logic.remove("points");
        const Project original = project;
        QJsonObject point{{"name", "New"}, {"binding", kCanBinding}};
        const QJsonObject originalPoint = point;
        bool result = true;
        modaltest::withDialog(
            QStringLiteral("projectDataSourceDialog"),
            [&](QDialog *d) {
                auto *form = d->findChild<DevicePointForm *>();
                // An edit is made before cancelling, so there is something to discard.
                form->item()->setBinding(QJsonObject{{"parseMode", "S7"}});
                Q_EMIT form->editor()->modified(QString());
                static_cast<AppDialog *>(d)->cancelButton()->click();
            },
            [&] { result = editDevicePoint(&project, &point, &m_window, false); });
        QVERIFY(!result);
        QCOMPARE(project.toJson(), original.toJson());
        QCOMPARE(point, originalPoint);

        // Accepted, a project that had no point list still has none.
        const bool seen = modaltest::withDialog(
            QStringLiteral("projectDataSourceDialog"),
            [&](QDialog *d) { static_cast<AppDialog *>(d)->yesButton()->click(); },
            [&] { result = editDevicePoint(&project, &point, &m_window, false); });
        QVERIFY(seen);
        QVERIFY(result);
        // The point New was never in the project, and accepting must not add it or create a list
        // for it; the caller gets the edited point only through the point argument.
        QVERIFY(!project.logic.contains("points"));
        QCOMPARE(point.value("name").toString(), QStringLiteral("New"));
    }

private:
    // Parent of the dialogs, shared by the tests and shown once at the start.
    QWidget m_window;
};

QTEST_MAIN(TestPointDialogs)
#include "tst_pointdialogs.moc"
