/*
 * Checks what a project review reports for small JSON projects in its two modes, issues that
 * concern a save and references to data points. Most tests build a project from JSON arrays, run a
 * review function and compare one text line per finding, so wording, order and duplicates are
 * covered by a single comparison. Where identity and owner prefix are the subject, a ProjectReview
 * is filled by hand instead, after its current owner fields have been set. The two convenience
 * functions are finally held against reviewProject, so both routes to a result must stay equal.
 */
#include "reviewfixtures.h"

#include "studio/review/projectreview.h"

#include <QTest>

using namespace vtl;
using namespace reviewtest;

class TestProjectReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyProjectGivesEmptyLists();
    void eachModeFillsOnlyItsOwnList();
    void repeatedIssueIsListedOnceWithItsFirstMessage();
    void issuesThatDifferOnlyInReferenceAreBothKept();
    void referenceToMissingPointIsStillListed();
    void pointFilterKeepsExactlyThatName_data();
    void pointFilterKeepsExactlyThatName();
    void ownerPrefixesEveryMessageButMissingPoints();
    void samePointNameLooksUpTheLaterEntryAndReviewsBoth_data();
    void samePointNameLooksUpTheLaterEntryAndReviewsBoth();
    void saveAndReferenceEntryPointsAgreeWithTheReview();
};

void TestProjectReview::emptyProjectGivesEmptyLists()
{
    const Project empty;
    QVERIFY(reviewProjectForSave(empty).isEmpty());
    QVERIFY(collectPointReferences(empty, QString()).isEmpty());
    // An empty logic object with empty arrays is no different.
    const Project arrays = project("[]", "[]", "[]", "[]");
    QVERIFY(reviewProjectForSave(arrays).isEmpty());
    QVERIFY(collectPointReferences(arrays, QString()).isEmpty());
}

void TestProjectReview::eachModeFillsOnlyItsOwnList()
{
    // C exists, so the alarm condition adds no issue. The two issues are the unknown point Gone in
    // the expression of C and level 9, which lies outside 1 to 3.
    const Project p = project(R"([{"name": "C", "expression": "T[\"Gone\"] + 1"}])",
                              R"([{"id": "A1", "condition": "T[\"C\"] > 2", "level": 9}])");
    const ProjectReview issues = reviewProject(p, true, QString());
    QCOMPARE(issues.issues.size(), 2);
    QVERIFY(issues.references.isEmpty());

    const ProjectReview references = reviewProject(p, false, QString());
    QVERIFY(references.issues.isEmpty());
    // The parentheses around the braced list keep its commas from splitting the macro arguments.
    // The leading digit is the owner kind, here 0 for a point and 1 for an alarm.
    REVIEW_COMPARE(describe(references.references),
                   (QStringList{"0 C expression Gone | 计算点 C", "1 A1 condition C | 报警 A1"}));
}

void TestProjectReview::repeatedIssueIsListedOnceWithItsFirstMessage()
{
    ProjectReview review;
    // Issues added from here on take this owner kind and name, both for their identity and for the
    // message prefix, so the fields have to be set before the first addIssue.
    review.currentOwnerKind = ProjectIssue::Widget;
    review.currentOwner = QStringLiteral("W1");
    // The last argument says whether the message stands as it is. With false the owner goes in
    // front, giving "W1 · first"; with true the text stays bare. It is no part of the identity,
    // since the third call differs in it and is still dropped.
    review.addIssue("widget.sendRoute", "commandTargetId", "C1", "first", false);
    review.addIssue("widget.sendRoute", "commandTargetId", "C1", "second", false);
    review.addIssue("widget.sendRoute", "commandTargetId", "C1", "third", true);
    // An empty message is no issue, and it does not take the identity either.
    review.addIssue("widget.parameter", "parameterName", "P", QString(), false);
    review.addIssue("widget.parameter", "parameterName", "P", "now", true);
    REVIEW_COMPARE(describe(review.issues),
                   (QStringList{"widget.sendRoute 3 W1 commandTargetId C1 | W1 · first",
                                "widget.parameter 3 W1 parameterName P | now"}));

    // The same identity under another owner kind is another issue.
    review.currentOwnerKind = ProjectIssue::Rule;
    review.addIssue("widget.sendRoute", "commandTargetId", "C1", "rule", true);
    QCOMPARE(review.issues.size(), 3);

    // References mode reports nothing at all.
    ProjectReview references;
    // The review above recorded issues without setting this flag, so a fresh ProjectReview
    // collects issues unless it is switched off.
    references.issueMode = false;
    references.addIssue("x.y", "f", "r", "message", true);
    QVERIFY(references.issues.isEmpty());
}

void TestProjectReview::issuesThatDifferOnlyInReferenceAreBothKept()
{
    // X occurs twice and Y once. Code, owner and field are equal for all three, so the reference
    // alone decides: X is listed once, Y separately.
    const Project p = project(R"([{"name": "C", "expression": "T[\"X\"] + T[\"Y\"] + T[\"X\"]"}])");
    REVIEW_COMPARE(describe(reviewProjectForSave(p)),
                   (QStringList{"point.missing 0 C expression X | 计算点 C 引用的数据点不存在：X",
                                "point.missing 0 C expression Y | 计算点 C 引用的数据点不存在：Y"}));
}

void TestProjectReview::referenceToMissingPointIsStillListed()
{
    const Project p = project(R"([{"name": "C", "expression": "T[\"Nowhere\"]"}])");
    REVIEW_COMPARE(describe(collectPointReferences(p, QString())),
                   QStringList{"0 C expression Nowhere | 计算点 C"});
}

void TestProjectReview::pointFilterKeepsExactlyThatName_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("points");
    // A null filter lets every reference through, in review order: three from the expression of C,
    // then the one from alarm A. With Temp as filter the first and the last remain.
    QTest::newRow("none") << QString() << QStringList{"Temp", "temp", "Temp2", "Temp"};
    QTest::newRow("exact") << QStringLiteral("Temp") << QStringList{"Temp", "Temp"};
    QTest::newRow("case") << QStringLiteral("temp") << QStringList{"temp"};
    QTest::newRow("no prefix match") << QStringLiteral("Te") << QStringList();
}

void TestProjectReview::pointFilterKeepsExactlyThatName()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, points);
    const Project p = project(R"([{"name": "C", "expression": "T[\"Temp\"] + T[\"temp\"] + T[\"Temp2\"]"}])",
                              R"([{"id": "A", "condition": "T[\"Temp\"] > 1"}])");
    QStringList found;
    for (const PointReference &reference : collectPointReferences(p, filter))
        found.append(reference.point);
    QCOMPARE(found, points);
}

void TestProjectReview::ownerPrefixesEveryMessageButMissingPoints()
{
    // The condition does not parse because of the open bracket, yet Lost is still found in it. A
    // syntax error therefore must not end the search for point names. Level 0 is just below the
    // valid range.
    const Project p = project(QByteArray(), R"([{"id": "W1", "condition": "T[\"Lost\"] > (", "level": 0}])");
    REVIEW_COMPARE(describe(reviewProjectForSave(p)),
                   (QStringList{"expression.syntax 1 W1 condition  | W1 · 表达式语法无效：T[\"Lost\"] > (",
                                "point.missing 1 W1 condition Lost | 报警 W1 引用的数据点不存在：Lost",
                                "alarm.level 1 W1 level  | W1 · 报警级别必须为 1、2 或 3，3 级最高"}));
}

void TestProjectReview::samePointNameLooksUpTheLaterEntryAndReviewsBoth_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QStringList>("issues");
    // D's poll switch names P; which P it sees decides the parameter check.
    const QByteArray device = R"({"name": "D", "binding": {"parseMode": "Modbus", "sourceCardId": "M1",
                                  "mbPollEnableParameter": "P"}})";
    // The lookup by name yields the calculated P, which is no boolean parameter, so D is reported.
    // The earlier P is reviewed all the same and fails on its null initial value.
    QTest::newRow("later is a calculated point")
        << QByteArray("[" + device + R"(, {"name": "P", "initialValue": null},
                                          {"name": "P", "expression": "T[\"Q\"]"}])")
        << QStringList{"point.controlParameter 0 D binding.mbPollEnableParameter P | D · 请选择布尔工程参数：P",
                       "parameter.initialValue 0 P initialValue  | 工程参数 P 的初始值无效",
                       "point.missing 0 P expression Q | 计算点 P 引用的数据点不存在：Q"};
    // With the order reversed D finds the boolean P and passes. The calculated P is hidden from
    // the lookup but not from the review, so its unknown Q is still reported.
    QTest::newRow("later is a boolean parameter")
        << QByteArray("[" + device + R"(, {"name": "P", "expression": "T[\"Q\"]"},
                                          {"name": "P", "initialValue": true}])")
        << QStringList{"point.missing 0 P expression Q | 计算点 P 引用的数据点不存在：Q"};
}

void TestProjectReview::samePointNameLooksUpTheLaterEntryAndReviewsBoth()
{
    QFETCH(QByteArray, points);
    QFETCH(QStringList, issues);
    // D's binding names M1 as its source card, so the project needs this Modbus card to keep
    // connection issues out of the expected lists.
    const QByteArray card = R"([{"id": "M1", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}}])";
    REVIEW_COMPARE(describe(reviewProjectForSave(project(points, QByteArray(), card))), issues);
}

void TestProjectReview::saveAndReferenceEntryPointsAgreeWithTheReview()
{
    const Project p = project(R"([{"name": "C", "expression": "T[\"A\"]"}, {"name": "A", "initialValue": 1}])",
                              R"([{"id": "X", "condition": "T[\"A\"] > T[\"B\"]"}])");
    const ProjectReview issues = reviewProject(p, true, QString());
    QCOMPARE(describe(reviewProjectForSave(p)), describe(issues.issues));
    const ProjectReview references = reviewProject(p, false, QStringLiteral("A"));
    QCOMPARE(describe(collectPointReferences(p, QStringLiteral("A"))), describe(references.references));
    // Filtered by A, the expression of C and the condition of X give one reference each; T["B"] in
    // the same condition is left out.
    QCOMPARE(references.references.size(), 2);
}

// Runs the tests with a QCoreApplication, so no display is needed. The include below it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestProjectReview)
#include "tst_projectreview.moc"
