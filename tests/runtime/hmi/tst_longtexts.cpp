// A single text far longer than any widget shows (a label, a title, a caption of megabytes):
// the run-time widget lays out its first 16,384 characters with an ellipsis, never half a
// character, while its properties and what it sends keep the whole text.
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/texthead.h"
#include "runtime/hmi/widgets/lineedit.h"

#include "core/project/project.h"
#include "kit/components/edit/lineedit.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "runtime/hmi/inputtestkit.h"

using namespace vtl;
using inputtest::obj;
using inputtest::Page;
using inputtest::textTo;

namespace {

constexpr qsizetype kLongChars = 1 << 20;

QString longText(const QString &kind)
{
    const QString emoji = QStringLiteral("\U0001F600");
    if (kind == QLatin1String("chinese"))
        return QStringLiteral("Start") + QString(kLongChars, QChar(0x4E2D));
    if (kind == QLatin1String("pair at the cut")) {
        // A character of two units across the place of the cut.
        QString text = QStringLiteral("Start") + QString(kShownTextChars - 6, QLatin1Char('x'));
        return text + emoji + QString(kLongChars, QLatin1Char('y'));
    }
    return QStringLiteral("Start") + QString(kLongChars, QLatin1Char('x'));
}

// Every text the widget and its parts hand to Qt to lay out or show.
QStringList textsOf(QWidget *widget)
{
    QStringList texts;
    QList<QWidget *> parts = widget->findChildren<QWidget *>();
    parts.prepend(widget);
    for (QWidget *part : std::as_const(parts)) {
        texts << part->toolTip() << part->accessibleName() << part->accessibleDescription();
        if (auto *label = qobject_cast<QLabel *>(part))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(part))
            texts << button->text();
        if (auto *edit = qobject_cast<QLineEdit *>(part))
            texts << edit->text() << edit->placeholderText();
    }
    return texts;
}

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widgetLaysOutTheShownPart_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::newRow("label") << "Label" << "text" << "ascii";
        QTest::newRow("label, Chinese") << "Label" << "text" << "chinese";
        QTest::newRow("label, a pair at the cut") << "Label" << "text" << "pair at the cut";
        QTest::newRow("button caption") << "PushButton" << "text" << "ascii";
        QTest::newRow("switch label") << "ToggleSwitch" << "label" << "ascii";
        QTest::newRow("ring label") << "ProgressRingDisplay" << "label" << "ascii";
        QTest::newRow("input title") << "LineEdit" << "title" << "ascii";
        QTest::newRow("input placeholder") << "LineEdit" << "placeholderText" << "chinese";
        QTest::newRow("numeric title") << "NumericDisplay" << "title" << "ascii";
        QTest::newRow("receive card title") << "DataRecvCard" << "title" << "ascii";
        QTest::newRow("send card placeholder") << "DataSendCard" << "placeholder" << "ascii";
        QTest::newRow("connection card title") << "TcpConfigCard" << "title" << "ascii";
        QTest::newRow("symbol title") << "Tank" << "title" << "ascii";
    }
    void widgetLaysOutTheShownPart()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, kind);
        const QString text = longText(kind);
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "w"},
                                                 {"type", type},
                                                 {"geometry", obj("{'x':10,'y':10,'w':300,'h':120}")},
                                                 {"properties", QJsonObject{{key, text}}}}};
        QWidget window;
        window.resize(800, 600);
        auto *surface = new RuntimeSurface(&window);
        window.show();
        // As the Runtime's check and window build it, before anything connects.
        surface->loadPage(project, false);
        const QList<HmiWidget *> built = surface->findChildren<HmiWidget *>();
        QCOMPARE(built.size(), 1);
        HmiWidget *widget = built.first();

        const QStringList texts = textsOf(widget);
        qsizetype longest = 0;
        bool shown = false;
        for (const QString &each : texts) {
            longest = std::max(longest, each.size());
            shown = shown || each.startsWith(QStringLiteral("Start"));
        }
        QVERIFY2(shown, "the text reaches none of the widget's parts");
        QVERIFY2(longest <= kShownTextChars + 1, qPrintable(QString::number(longest)));
        // The shown part is the text's beginning, whole characters only, and says it goes on.
        const QString part = widget->shownStringProperty(key);
        QVERIFY(part.endsWith(QChar(0x2026)));
        QVERIFY(text.startsWith(part.chopped(1)));
        QVERIFY(!part.chopped(1).back().isHighSurrogate());
        QCOMPARE(part.size(), kind == QLatin1String("pair at the cut") ? kShownTextChars : kShownTextChars + 1);
        QCOMPARE(widget->properties().value(key).toString(), text);
    }

    // A text that fits is laid out as it stands, also one of exactly the most shown.
    void textThatFitsIsShownWhole_data()
    {
        QTest::addColumn<qsizetype>("chars");
        QTest::newRow("short") << qsizetype(12);
        QTest::newRow("exactly the most") << kShownTextChars;
    }
    void textThatFitsIsShownWhole()
    {
        QFETCH(qsizetype, chars);
        const QString text(chars, QLatin1Char('t'));
        Page page(QStringLiteral("Label"), QJsonObject{{"text", text}});
        QCOMPARE(page.widget->shownStringProperty(QStringLiteral("text")), text);
        QCOMPARE(page.widget->findChild<QLabel *>()->text(), text);
    }

    // What the widget sends is made from the whole text: a template past the shown part goes
    // out whole.
    void sendKeepsTheWholeText()
    {
        const QString head(kShownTextChars + 5000, QLatin1Char('a'));
        QJsonObject props = textTo(obj("{'inputOnly':false}"));
        props.insert(QStringLiteral("commandTemplate"), QString(head + QStringLiteral(" {value}")));
        props.insert(QStringLiteral("title"), longText(QStringLiteral("ascii")));
        Page page(QStringLiteral("LineEdit"), props);
        QLineEdit *edit = page.as<LineEditWidget>()->edit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("7"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(page.takeWritten(), QStringList{QString(head + QStringLiteral(" 7"))});
    }
};

QTEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
