/*
 * Feeds pruneSheet() a style sheet text and a set of class names, and checks which rules it drops
 * and how it compacts the rest. The set names the classes whose rules may go, not the one to keep,
 * so an empty set asks for compaction alone. Small sheets are compared as exact strings, two are
 * painted before and after compaction and compared by pixel, and the kit's own sheets are pruned
 * in both themes and handed to Qt to parse.
 */
#include "kit/common/sheetprune.h"
#include "kit/common/stylesheet.h"
#include "kit/kittest.h"

#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace SableQt;

class TestSheetPrune : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }

    void keepsWhatCanReachTheWidget_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("pruned");
        // The selector list is cut one selector at a time: B is in the set and goes, A stays and
        // keeps the whole body.
        QTest::newRow("selector of another class")
            << "QPushButton[sqw=\"A\"], QPushButton[sqw=\"B\"] { color: red; }" << QStringList{"B"}
            << "QPushButton[sqw=\"A\"]{color:red;}";
        QTest::newRow("rule left without selectors")
            << "QPushButton[sqw=\"B\"] { color: red; }\nQLabel { color: blue; }" << QStringList{"B"}
            << "QLabel{color:blue;}";
        // The class is asked of the frame, not of the label the rule styles, so being in the set
        // does not remove it.
        QTest::newRow("class required of an ancestor reaches descendants")
            << "QFrame[sqw=\"B\"] QLabel { x: 1; }" << QStringList{"B"} << "QFrame[sqw=\"B\"] QLabel{x:1;}";
        QTest::newRow("subject after a child combinator")
            << "QFrame[sqw=\"A\"] > QLabel[sqw=\"B\"] { x: 1; }\nQFrame[sqw=\"A\"]>QLabel#x { y: 2; }"
            << QStringList{"B"} << "QFrame[sqw=\"A\"]>QLabel#x{y:2;}";
        // The one rule goes, extra attribute and :hover included; the null QString expected here
        // compares equal to an empty result.
        QTest::newRow("further attributes and states") << "QPushButton[sqw=\"B\"][hasIcon=\"true\"]:hover { x: 1; }"
                                                      << QStringList{"B"} << QString();
        QTest::newRow("class outside the set")
            << "QPushButton[sqw=\"C\"]:hover { x: 1; }" << QStringList{"B"} << "QPushButton[sqw=\"C\"]:hover{x:1;}";
        QTest::newRow("other attributes are not classes")
            << "QPushButton[type=\"B\"] { x: 1; }" << QStringList{"B"} << "QPushButton[type=\"B\"]{x:1;}";
        // The brace in the comment must not open a rule, nor the "}{" in the string close one.
        QTest::newRow("comments and braces in strings")
            << "/* a { */ QLabel { qproperty-text: \"}{\"; } /* b */" << QStringList() << "QLabel{qproperty-text:\"}{\";}";
        QTest::newRow("comma inside an attribute value")
            << "QLabel[text=\"a,b\"], QFrame { x: 1; }" << QStringList{"b"} << "QLabel[text=\"a,b\"],QFrame{x:1;}";
        // The two blanks inside the quoted family name stay, while those between 5px and 12px
        // shrink to one; the font list keeps the blank after its comma because no bracket
        // surrounds it.
        QTest::newRow("blanks Qt skips, blanks it reads")
            << "QLabel {\n    font: 14px \"Segoe  UI\", \"Noto Sans\";\n    padding: 5px  12px ;\n    border: 1px solid rgba(0, 0, 0, 0.1);\n}"
            << QStringList() << "QLabel{font:14px \"Segoe  UI\", \"Noto Sans\";padding:5px 12px;border:1px solid rgba(0,0,0,0.1);}";
        QTest::newRow("blanks after commas between brackets, not before them")
            << "QLabel { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(1, 2, 3, 0.5), stop: 1 #fff);"
               " color: rgb(1 , 2, 3); }"
            << QStringList()
            << "QLabel{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(1,2,3,0.5),stop:1 #fff);color:rgb(1 ,2,3);}";
        QTest::newRow("empty sheet") << QString() << QStringList{"B"} << QString();
        // A rule without its closing brace is dropped, and the finished one before it survives.
        QTest::newRow("unfinished last rule") << "QLabel { x: 1; }\nQFrame { y: 2;" << QStringList() << "QLabel{x:1;}";
    }
    void keepsWhatCanReachTheWidget()
    {
        QFETCH(QString, sheet);
        QFETCH(QStringList, others);
        QFETCH(QString, pruned);
        QCOMPARE(pruneSheet(sheet, QSet<QString>(others.begin(), others.end())), pruned);
    }

    // What the compaction leaves out Qt never read: a widget paints the same with either text.
    void compactedTextPaintsTheSame_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("gradient and colours")
            << "QLabel { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 rgba(200, 30, 30, 0.8),"
               " stop: 1 rgb(30, 30, 200)); border: 2px solid rgba(0, 0, 0, 0.5); color: hsva(120, 255, 128, 200); }";
        QTest::newRow("radial gradient and fonts")
            << "QLabel { background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.6, fx: 0.4, fy: 0.4,"
               " stop: 0 #ffffff, stop: 0.6 rgba(10, 120, 200, 180), stop: 1 #000000);"
               " font: 600 13px \"DejaVu Sans\", \"Noto Sans\"; padding: 3px 6px 2px 9px; }";
    }
    void compactedTextPaintsTheSame()
    {
        QFETCH(QString, sheet);
        // Nothing is named for removal, so any difference in size comes from compaction; the check
        // below keeps the test from comparing a text with itself.
        const QString compacted = pruneSheet(sheet, {});
        QVERIFY(compacted.size() < sheet.size());
        const auto picture = [](const QString &text) {
            QLabel label(QStringLiteral("Pump 3 running"));
            label.setStyleSheet(text);
            label.resize(180, 40);
            return kittest::grabOf(label);
        };
        const QImage original = picture(sheet);
        // Without this, two labels whose sheets both failed to parse would look alike and pass.
        QVERIFY(original.pixel(90, 4) != original.pixel(3, 4)); // the gradient is drawn
        QCOMPARE(picture(compacted), original);
    }

    // Every kit sheet, pruned for every class of its family and for none, stays a sheet Qt
    // reads without complaint and keeps the rules of that class.
    void everyPrunedKitSheetParses()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const QStringList classes{"PushButton", "ToolButton", "PrimaryPushButton", "HyperlinkLabel", "BodyLabel",
                                  "LineEdit", "SwitchSettingCard", "ComboBox", "SpinBox", "CardWidget",
                                  "CalendarView", "NavigationPanel", "TabItem", "PivotItem"};
        QWidget holder;
        for (Theme theme : {Theme::Light, Theme::Dark}) {
            for (int id = 0; id < SableStyleSheetCount; ++id) {
                const QString text = substituteStyleVariables(loadStyleSheet(SableStyleSheet(id), theme), theme);
                QSet<QString> family;
                for (const QString &name : classes) {
                    // A sheet that none of the listed classes maps to leaves the family empty; it
                    // is then checked just once, by the unpruned pass after this loop.
                    if (styleSheetForClass(name) == SableStyleSheet(id))
                        family.insert(name);
                }
                for (const QString &keep : family) {
                    QSet<QString> others = family;
                    others.remove(keep);
                    const QString pruned = pruneSheet(text, others);
                    QVERIFY2(!pruned.isEmpty() || text.isEmpty(), qPrintable(keep));
                    QVERIFY(pruned.size() <= text.size());
                    // Not every sheet need name the class in a selector, so its rules are looked
                    // for only where the full text has them.
                    if (text.contains(QStringLiteral("[sqw=\"%1\"]").arg(keep)))
                        QVERIFY2(pruned.contains(QStringLiteral("[sqw=\"%1\"]").arg(keep)), qPrintable(keep));
                    holder.setStyleSheet(pruned);
                    // Polishing has Qt's style read the sheet now, so a parse warning falls inside
                    // this test and fails it.
                    holder.ensurePolished();
                }
                holder.setStyleSheet(pruneSheet(text, {}));
                holder.ensurePolished();
            }
        }
    }
};

QTEST_MAIN(TestSheetPrune)
#include "tst_sheetprune.moc"
