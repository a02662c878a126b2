/*
 * Puts a small info button beside a field and, on a click, opens a dialog built from one row of
 * the help table. addFieldHelpButton keeps a pointer to that row and passes it to showFieldHelp,
 * which stacks summary, example cards and titled sections in a scroll area above a documentation
 * link. Texts are translated as the widgets are built. The dialog first opens at full height and
 * is then shrunk, because the height of wrapped text depends on the width it really gets.
 */
#include "gui/fieldhelp.h"

#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/scroll/scrollarea.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kHelpWidth = 620;
// Both the height the dialog opens with and the bound on its height after shrinking.
constexpr int kHelpMaxHeight = 640;
constexpr int kCopiedMs = 1500;

QString fhTr(const char *text)
{
    return QCoreApplication::translate("FieldHelp", text);
}

// Plain text that wraps to the dialog's width and can be selected.
void makeBodyLabel(QLabel *label, const QString &text)
{
    // Automatic detection could take a text with tags in it for rich text and swallow them.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setMinimumWidth(0);
    // Ignored drops the label's own wish for width: it takes the column's width and wraps there,
    // where a long text could otherwise push the content wider than the scroll area, which has no
    // horizontal bar.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The index keeps the object names of several cards apart: the first card has fieldHelpCopy0 and
// fieldHelpExample0.
QWidget *exampleCard(const HelpExample &example, int index, QWidget *parent)
{
    auto *card = new QFrame(parent);
    SableQt::applyStyleClass(card, QStringLiteral("SimpleCardWidget"));
    SableQt::setStyleSheet(card, SableQt::SableStyleSheet::CardWidget);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 12);

    const QString label = fhTr(example.label);
    // Example values must be Latin-1: a character stored as two UTF-8 bytes would come out as two
    // wrong ones. Unlike the label, the value is not translated.
    const QString value = QString::fromLatin1(example.value);
    auto *row = new QHBoxLayout;
    auto *text = new SableQt::BodyLabel(card);
    makeBodyLabel(text, label);
    row->addWidget(text, 1);
    auto *copy = new SableQt::PushButton(card);
    copy->setText(fhTr("复制示例"));
    // In a QDialog a focused auto-default button takes Enter for itself; switched off, Enter stays
    // with the default button, which closes the dialog.
    copy->setAutoDefault(false);
    copy->setObjectName(QStringLiteral("fieldHelpCopy%1").arg(index));
    copy->setAccessibleName(fhTr("复制示例：%1").arg(label));
    row->addWidget(copy);
    layout->addLayout(row);

    auto *edit = new QPlainTextEdit(card);
    SableQt::setStyleSheet(edit, SableQt::SableStyleSheet::LineEdit);
    edit->setObjectName(QStringLiteral("fieldHelpExample%1").arg(index));
    edit->setAccessibleName(label);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setPlainText(value);
    // Without wrapping, a line of the value is one row, so counting newlines gives the height: a
    // value with one newline has 2 lines, and at a line spacing of 16 px the box is 2 * 16 + 36 =
    // 68 px high.
    const int lines = int(value.count(QLatin1Char('\n'))) + 1;
    edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + 36);
    layout->addWidget(edit);

    QObject::connect(copy, &QPushButton::clicked, copy, [copy, value] {
        QGuiApplication::clipboard()->setText(value);
        copy->setText(fhTr("已复制"));
        // Bound to the button: a closed dialog takes its timers with it.
        QTimer::singleShot(kCopiedMs, copy, [copy] { copy->setText(fhTr("复制示例")); });
    });
    return card;
}

} // namespace

QUrl documentationUrl(const QString &relativePath)
{
    static const QUrl base(QStringLiteral(VTL_DOCUMENTATION_URL));
    // QUrl::resolved replaces what follows the last slash of the base, so the folder must end in
    // one: docs/ with a.html gives docs/a.html, but docs gives just a.html.
    return base.resolved(QUrl(relativePath));
}

QAbstractButton *addFieldHelpButton(HelpTopic topic, QWidget *parent)
{
    const HelpTip &tip = helpTip(topic);
    auto *button = new SableQt::TransparentToolButton(parent);
    button->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Info));
    button->setIconSize(QSize(16, 16));
    const QString qss = QStringLiteral("QToolButton { padding: 0px; min-width: 0px; min-height: 0px; }");
    SableQt::setCustomStyleSheet(button, qss, qss);
    // After the style sheet, whose minimum sizes would otherwise loosen the fixed size.
    button->setFixedSize(24, 24);
    const QString hint = fhTr("查看%1的帮助").arg(fhTr(tip.title));
    // The button shows an icon and no text, so the hint also serves as its name for screen
    // readers.
    button->setAccessibleName(hint);
    setHintToolTip(button, hint);
    // The click handler uses this pointer long after the function has returned, so the row must
    // outlive the button.
    const HelpTip *row = &tip;
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, row] { showFieldHelp(*row, dialogParentWindow(button)); });
    return button;
}

AppDialog *showFieldHelp(const HelpTip &tip, QWidget *parent)
{
    const QString title = fhTr(tip.title);
    auto *dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("fieldHelpDialog"));
    // The returned pointer is valid until the dialog closes; a caller that keeps it longer needs a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(fhTr("帮助：%1").arg(title));

    auto *scroll = new SableQt::ScrollArea(dialog->widget());
    scroll->setObjectName(QStringLiteral("fieldHelpScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->enableTransparentBackground();
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(12);

    auto *summary = new SableQt::BodyLabel(content);
    makeBodyLabel(summary, fhTr(tip.summary));
    layout->addWidget(summary);
    int index = 0;
    for (const HelpExample &example : tip.examples)
        layout->addWidget(exampleCard(example, index++, content));
    for (const HelpSection &section : tip.sections) {
        auto *heading = new SableQt::StrongBodyLabel(content);
        heading->setTextFormat(Qt::PlainText);
        heading->setText(fhTr(section.title));
        heading->setWordWrap(true);
        layout->addWidget(heading);
        auto *text = new SableQt::BodyLabel(content);
        makeBodyLabel(text, fhTr(section.text));
        layout->addWidget(text);
    }
    // Takes up spare height, so short texts stay together at the top.
    layout->addStretch(1);
    scroll->setWidget(content);
    dialog->viewLayout()->addWidget(scroll, 1);

    // English uses the row's English page if there is one; otherwise it falls back to docPath and
    // the link text says that the page is Chinese. Other languages get docPath with the plain link
    // text.
    const bool english = currentLanguage() == kLanguageEnglish;
    QString path = QString::fromUtf8(tip.docPath);
    QString linkText = fhTr("在线详情");
    if (english && tip.docPathEn)
        path = QString::fromUtf8(tip.docPathEn);
    else if (english)
        linkText = fhTr("在线详情（中文）");
    auto *link = new SableQt::HyperlinkButton(dialog->widget());
    link->setObjectName(QStringLiteral("fieldHelpLink"));
    link->setText(linkText);
    link->setUrl(documentationUrl(path));
    link->setAutoDefault(false);
    dialog->viewLayout()->addWidget(link, 0, Qt::AlignLeft);

    dialog->hideCancelButton();
    dialog->yesButton()->setText(fhTr("关闭"));
    dialog->yesButton()->setObjectName(QStringLiteral("fieldHelpClose"));
    dialog->yesButton()->setDefault(true);

    dialog->setContentSize(QSize(kHelpWidth, kHelpMaxHeight));
    dialog->open();
    // Shrink to what the content needs at this width, up to the full height.
    dialog->widget()->layout()->activate();
    const int viewportWidth = scroll->viewport()->width();
    // What surrounds the scroll area (widget height less scroll height) plus what the texts need
    // at this width. With a 640 px widget, a 520 px scroll area, no frame and 300 px of text this
    // is 120 + 300 = 420; 600 px of text would give 720, which is capped at 640 and scrolls.
    const int needed = 2 * scroll->frameWidth() + dialog->widget()->height() - scroll->height()
        + layout->totalHeightForWidth(viewportWidth);
    dialog->setContentSize(QSize(kHelpWidth, qMin(needed, kHelpMaxHeight)));
    return dialog;
}

} // namespace vtl
