// Help buttons and help dialogs: the button's look and tool tip, the dialog's content per
// row, copying an example, the online link per language, and the dialog's height.
#include "gui/appdialog.h"
#include "gui/fieldhelp.h"

#include "core/i18n/translator.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/scroll/scrollarea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

// Opens help buttons and help dialogs over local windows and checks them from outside, by object
// name, text, size and clipboard. showFieldHelp returns while its dialog is still open, so each
// test inspects the dialog and then closes it itself. Example boxes and their copy buttons carry
// an index counted from 0 in their object names. Qt Test runs the slots in the order they are
// declared, and englishLinks changes the language without putting it back, so a test that expects
// Chinese defaults has to stand before it.
class TestFieldHelp : public QObject
{
    Q_OBJECT

private:
    // findChildren searches the whole tree, so labels nested inside the scroll area are found too.
    // Callers use contains() on the list, which matches a label's entire text and not a part of
    // it.
    static QStringList labelTexts(QWidget *root)
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void buttonShape()
    {
        QWidget parent;
        QAbstractButton *button = addFieldHelpButton(HelpTopic::CommandReply, &parent);
        QCOMPARE(button->parentWidget(), &parent);
        QCOMPARE(button->size(), QSize(24, 24));
        QCOMPARE(button->minimumSize(), QSize(24, 24));
        QCOMPARE(button->iconSize(), QSize(16, 16));
        QVERIFY(button->objectName().isEmpty());
        QCOMPARE(button->toolTip(), QStringLiteral("查看等待设备回复的帮助"));
        QCOMPARE(button->accessibleName(), button->toolTip());
        // property() goes through the meta-object, so an icon property redeclared by a subclass is
        // the one read; QAbstractButton::icon() is not virtual and would miss it.
        QVERIFY(!button->property("icon").value<QIcon>().isNull());
    }

    void buttonOpensItsTopicOverTheWindow()
    {
        QWidget window;
        window.resize(900, 800);
        // The button sits in an inner widget, so the parent check below proves that the dialog is
        // attached to the top-level window and not to the button's own parent.
        auto *inner = new QWidget(&window);
        QAbstractButton *button = addFieldHelpButton(HelpTopic::CanTiming, inner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->click();
        auto *dialog = window.findChild<AppDialog *>(QStringLiteral("fieldHelpDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("帮助：采样点与自定义位时序"));
        dialog->reject();
        // The closed dialog goes away only once events are handled, so the check has to run the
        // event loop and look again.
        QTRY_VERIFY(!window.findChild<AppDialog *>(QStringLiteral("fieldHelpDialog")));
    }

    void rowWithoutExamples()
    {
        QWidget window;
        window.resize(900, 900);
        window.show();
        // The QPointer turns null when the dialog is deleted, which is what the last check waits
        // for. A plain pointer would dangle there.
        QPointer<AppDialog> dialog = showFieldHelp(helpTip(HelpTopic::DataRouting), &window);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!dialog->findChild<QPlainTextEdit *>());
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("fieldHelpCopy0")));
        const QStringList texts = labelTexts(dialog);
        QVERIFY(texts.contains(QStringLiteral("来源连接决定从哪张卡取数，发送连接决定往哪张卡发命令。")));
        QVERIFY(texts.contains(QStringLiteral("同一卡连接多台设备")));
        QVERIFY(texts.contains(QStringLiteral("自动与广播")));
        // The dialog still has the cancel button of AppDialog, but hidden; the close button is the
        // default one that Enter presses.
        QVERIFY(!dialog->cancelButton()->isVisible());
        QPushButton *close = dialog->findChild<QPushButton *>(QStringLiteral("fieldHelpClose"));
        QVERIFY(close && close->isDefault());
        QCOMPARE(close->text(), QStringLiteral("关闭"));
        auto *link = dialog->findChild<SableQt::HyperlinkButton *>();
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("在线详情"));
        QCOMPARE(link->url(), documentationUrl(QStringLiteral("orvp/data.md#连接与子通道")));
        // In a QDialog a focused auto-default button takes over the Enter key, so with it on,
        // Enter could open the link instead of closing the dialog.
        QVERIFY(!link->autoDefault());
        close->click();
        QTRY_VERIFY(!dialog);
    }

    void examplesAreCopiedExactly()
    {
        QWidget window;
        window.resize(900, 900);
        window.show();
        AppDialog *dialog = showFieldHelp(helpTip(HelpTopic::ModbusAddressing), &window);
        auto *edit = dialog->findChild<QPlainTextEdit *>(QStringLiteral("fieldHelpExample0"));
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(edit->toPlainText(), QStringLiteral("hr10=1234\nco3=1"));
        // The box is as high as its lines plus a fixed 36 pixels. This example has two lines, so a
        // line spacing of 15 would give 2 * 15 + 36 = 66.
        QCOMPARE(edit->height(), 2 * edit->fontMetrics().lineSpacing() + 36);
        QCOMPARE(edit->accessibleName(), QStringLiteral("模拟从站的初始值"));
        auto *copy = dialog->findChild<QPushButton *>(QStringLiteral("fieldHelpCopy0"));
        QVERIFY(copy);
        QVERIFY(!copy->autoDefault());
        QCOMPARE(copy->accessibleName(), QStringLiteral("复制示例：模拟从站的初始值"));
        // Other text goes in first, so the comparison after the click can only hold if the button
        // wrote to the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hr10=1234\nco3=1"));
        // The new caption must be there right after the click, before events run. It then changes
        // back by itself, for which the next line waits up to 3 seconds.
        QCOMPARE(copy->text(), QStringLiteral("已复制"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("复制示例"), 3000);
        dialog->reject();
    }

    void exampleIndicesCount()
    {
        QWidget window;
        window.resize(900, 900);
        window.show();
        AppDialog *dialog = showFieldHelp(helpTip(HelpTopic::CanMultiframe), &window);
        // Index 2 exists and index 3 does not, so the topic shows exactly three examples, numbered
        // from 0.
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(QStringLiteral("fieldHelpExample2"))->toPlainText(),
                 QStringLiteral("7E0:7E8"));
        QVERIFY(!dialog->findChild<QPlainTextEdit *>(QStringLiteral("fieldHelpExample3")));
        dialog->reject();
    }

    void heightFollowsContent()
    {
        QWidget window;
        window.resize(1200, 1000);
        window.show();
        AppDialog *shortOne = showFieldHelp(helpTip(HelpTopic::CommandPeriodic), &window);
        QCOMPARE(shortOne->contentSize().width(), 620);
        // 640 is the greatest content height: this short topic stays below it, while the long one
        // further down stops at exactly 620 by 640.
        QVERIFY(shortOne->contentSize().height() < 640);
        QCOMPARE(shortOne->widget()->width(), 620);
        auto *scroll = shortOne->findChild<SableQt::ScrollArea *>(QStringLiteral("fieldHelpScroll"));
        // Either there is nothing to scroll or the bar is hidden; both mean that the short text
        // fits.
        QVERIFY(scroll->verticalScrollBar()->maximum() <= 0 || !scroll->verticalScrollBar()->isVisible());
        shortOne->reject();

        AppDialog *longOne = showFieldHelp(helpTip(HelpTopic::ProjectLogic), &window);
        QCOMPARE(longOne->contentSize(), QSize(620, 640));
        longOne->reject();
    }

    // Last: the language of the process changes here.
    void englishLinks_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        // With no English page the link keeps the Chinese path and its text says so in brackets.
        // The expected texts stay Chinese in both rows, although the language is English.
        QTest::newRow("no English page") << int(HelpTopic::CanRecovery) << "在线详情（中文）"
                                         << "orvp/can.md#设备识别自动恢复与负载";
        QTest::newRow("English page") << int(HelpTopic::CanMonitorModes) << "在线详情"
                                      << "guide.en.md#can-monitor-and-auto-scroll";
    }
    void englishLinks()
    {
        QFETCH(int, topic);
        QFETCH(QString, text);
        QFETCH(QString, path);
        setupTranslator(nullptr, kLanguageEnglish);
        QCOMPARE(currentLanguage(), kLanguageEnglish);
        QWidget window;
        window.resize(900, 900);
        window.show();
        AppDialog *dialog = showFieldHelp(helpTip(HelpTopic(topic)), &window);
        auto *link = dialog->findChild<SableQt::HyperlinkButton *>();
        QCOMPARE(link->text(), text);
        QCOMPARE(link->url(), documentationUrl(path));
        dialog->reject();
    }
};

QTEST_MAIN(TestFieldHelp)
#include "tst_fieldhelp.moc"
