/*
 * Runs the chat with the AI service: a prompt and its attachments go out, and the streamed answer
 * returns as a bubble that may carry a card with a project change. sendPrompt takes a snapshot of
 * the project, builds the message list and leaves it to dispatchRequest, which can park it until
 * the key has been read. The service's signals then write through the current reply pointers,
 * which closeReply clears when the turn ends. A proposal is applied against the snapshot of its
 * own turn, and the owner reports back through confirmApply. Pending attachments and their rows
 * are kept in the same order and matched by index.
 */
#include "studio/assistant/aiassistantpanel.h"

#include "core/catalog/widgetmeta.h"
#include "core/common/pathtext.h"
#include "core/i18n/translator.h"
#include "gui/dialoghelpers.h"
#include "gui/longtask.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiprompt.h"
#include "services/ai/aiproposal.h"
#include "services/ai/aiproposalapply.h"
#include "services/ai/aiservice.h"
#include "services/ai/aisettings.h"
#include "studio/assistant/fittedlabel.h"
#include "studio/assistant/promptinput.h"
#include "studio/assistant/replytext.h"
#include "studio/designer/canvasitem.h"
#include "studio/studioshared.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMetaMethod>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace vtl {

namespace {

// Every text of the assistant is looked up under the service's context.
QString aiText(const char *sourceText)
{
    return QCoreApplication::translate("vtl::AiService", sourceText);
}

// Counts single messages, not turns: eight are four exchanges when every prompt got its answer.
constexpr int kHistoryWindow = 8;
// About five rows of the attachment bar.
constexpr int kAttachmentBarHeight = 150;

// Reply text, project content and file names are shown as they are, never as markup.
template <typename Label>
Label *plainLabel(const QString &text, QWidget *parent, bool wrap = true)
{
    // The format is set before the text, so the label does not first examine the text for markup.
    auto *label = new Label(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setText(text);
    return label;
}

using CaptionText = FittedLabel<SableQt::CaptionLabel>;

// Under a label that shows only the start of its text: says so, and copies the whole text.
QWidget *cutNote(const QString &whole, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("aiTextCutNote"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(plainLabel<SableQt::CaptionLabel>(
                          aiText("内容过长，仅显示开头部分（共 %1 个字符）").arg(QString::number(whole.size())), row),
                      1);
    auto *copy = new SableQt::TransparentPushButton(aiText("复制全文"), row);
    copy->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Copy));
    copy->setObjectName(QStringLiteral("aiCopyFullTextButton"));
    // The lambda holds its own copy of the text, so the button works without the message it came
    // from. With the row as context, the connection ends when the row is deleted.
    QObject::connect(copy, &QAbstractButton::clicked, row, [whole] { QApplication::clipboard()->setText(whole); });
    layout->addWidget(copy);
    return row;
}

// A label of the text in the layout, or of its start and a note when the whole text would
// hold the window too long (the whole text stays where it came from, and the note copies it).
template <typename Base>
FittedLabel<Base> *addShownText(QVBoxLayout *layout, QWidget *parent, const QString &text)
{
    // The returned label is the one with the text, for the caller to name or colour; the note
    // below it is a widget of its own.
    const ShownText shown = shownText(text);
    auto *label = new FittedLabel<Base>(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFittedText(shown.text);
    layout->addWidget(label);
    if (shown.cut)
        layout->addWidget(cutNote(text, parent));
    return label;
}

// Why a pasted or dropped text was not put into the prompt, with its size and the limit.
QString refusalText(const PromptFit &fit)
{
    QString why;
    switch (fit.outcome) {
    case PromptFit::TooManyChars:
        // chars is the count the input would reach, textChars that of the new text alone. If they
        // are equal the input was empty and the shorter message fits; with 1000 and 900 the
        // message says that 100 are already there.
        why = fit.chars == fit.textChars
            ? aiText("这段文本有 %1 个字符，输入框最多可容纳 %2 个。")
                  .arg(QString::number(fit.textChars), QString::number(PromptInput::kMaxChars))
            : aiText("这段文本有 %1 个字符，输入框中已有 %2 个，最多可容纳 %3 个。")
                  .arg(QString::number(fit.textChars), QString::number(fit.chars - fit.textChars),
                       QString::number(PromptInput::kMaxChars));
        break;
    // With 5 new lines and 12 in the result, the input held 12 - 5 + 1 = 8, because the joined
    // line counts on both sides. Emptiness is again told by the characters, since this sum would
    // give an empty input one line.
    case PromptFit::TooManyLines:
        // The text's first line joins the line it lands on.
        why = fit.chars == fit.textChars
            ? aiText("这段文本有 %1 行，输入框最多可容纳 %2 行。")
                  .arg(QString::number(fit.textLines), QString::number(PromptInput::kMaxLines))
            : aiText("这段文本有 %1 行，输入框中已有 %2 行，最多可容纳 %3 行。")
                  .arg(QString::number(fit.textLines), QString::number(fit.lines - fit.textLines + 1),
                       QString::number(PromptInput::kMaxLines));
        break;
    // Every other outcome is worded as a line that is too long. The length is that of the line
    // after insertion, so it can include text that was already in the input.
    default:
        why = aiText("这段文本放入后有一行长 %1 个字符，输入框的一行最多 %2 个字符。")
                  .arg(QString::number(fit.longestLine), QString::number(PromptInput::kMaxLineChars));
        break;
    }
    return aiText("%1可将其存为文件，作为附件添加。").arg(why);
}

QString kindTag(const AiAttachment &attachment)
{
    switch (attachment.kind) {
    case AiAttachment::Image:
        return aiText("[图片]");
    case AiAttachment::Pdf:
        return QStringLiteral("[PDF]");
    // Any kind besides image and PDF is shown as a document, a newly added one too until it gets
    // its own case.
    default:
        return aiText("[文档]");
    }
}

QString attachmentLine(const AiAttachment &attachment)
{
    return QStringLiteral("%1 %2").arg(kindTag(attachment), attachment.name);
}

qint64 utf8Size(QChar c)
{
    // "A" counts 1, "é" 2, "中" 3, and an emoji made of a surrogate pair 2 + 2 = 4.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    // Each half of a surrogate pair counts for two of the pair's four bytes.
    return QChar::isSurrogate(u) ? 2 : 3;
}

// How many characters of the text fit into the bytes left (UTF-8), without splitting a
// surrogate pair; their size goes to *used.
qsizetype prefixFitting(const QString &text, qint64 room, qint64 *used)
{
    qint64 bytes = 0;
    qsizetype i = 0;
    // Stops before the first character that would pass the limit. For "中中" and room for 5 bytes
    // the first takes 3 and the second would make 6, so the result is 1 with 3 bytes used.
    for (; i < text.size(); ++i) {
        const qint64 size = utf8Size(text.at(i));
        if (bytes + size > room)
            break;
        bytes += size;
    }
    // The cut fell between the halves of a pair, so the first half is given back with its two
    // bytes. A text that fits whole is left alone even if it ends in a first half: the other half
    // may open the next piece of the stream.
    if (i > 0 && i < text.size() && text.at(i - 1).isHighSurrogate()) {
        --i;
        bytes -= 2;
    }
    *used = bytes;
    return i;
}

} // namespace

// The null service makes the other constructor create one.
AiAssistantPanel::AiAssistantPanel(QWidget *parent)
    : AiAssistantPanel(parent, nullptr)
{
}

AiAssistantPanel::AiAssistantPanel(QWidget *parent, AiService *service)
    : QWidget(parent)
    , m_service(service ? service : new AiService(this))
{
    // A service passed in is taken over as well: it becomes the panel's child and is deleted with
    // it.
    m_service->setParent(this);
    build();
    connect(m_service, &AiService::chunkReceived, this, &AiAssistantPanel::onChunk);
    connect(m_service, &AiService::finished, this, &AiAssistantPanel::onFinished);
    connect(m_service, &AiService::failed, this, &AiAssistantPanel::onFailed);
    // The keyring outlives the panel and reports every entry, so the signal counts only while a
    // request is parked for that very entry. dispatchRequest clears the wait, and a repeated
    // report then does nothing.
    connect(&AiKeyring::instance(), &AiKeyring::keyLoaded, this, [this](const QString &entry) {
        if (!m_keyWait.isEmpty() && entry == m_keyWait)
            dispatchRequest();
    });
    // Both labels are created in build(), so they can be filled only after it.
    updateContextLabel({});
    updateModelLabel();
}

AiAssistantPanel::~AiAssistantPanel() = default;

void AiAssistantPanel::build()
{
    setObjectName(QStringLiteral("aiAssistantPanel"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    m_context = plainLabel<CaptionText>(QString(), this);
    m_context->setObjectName(QStringLiteral("aiContextLabel"));
    // With no minimum width and an ignored size hint, a long selection text cannot force the panel
    // wider; the label takes what the row has left.
    m_context->setMinimumWidth(0);
    m_context->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_context, 1);
    auto *clear = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Broom), this);
    clear->setObjectName(QStringLiteral("aiClearChatButton"));
    clear->setFixedSize(28, 28);
    setHintToolTip(clear, aiText("清空对话记录"));
    connect(clear, &QAbstractButton::clicked, this, &AiAssistantPanel::clearConversation);
    header->addWidget(clear);
    layout->addLayout(header);

    auto *quick = new QHBoxLayout;
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(4);
    addQuickPrompt(quick, aiText("生成界面"), aiText("根据自然语言描述在画布上生成控件与布局"), [this] {
        putPrompt(aiText("帮我设计一个监控面板：包含电流仪表盘（0~2000A）、电压数值显示、运行状态指示灯和实时曲线，"
                         "并合理排布在画布上。"));
    });
    addQuickPrompt(quick, aiText("解析协议"), aiText("根据 HEX 报文、寄存器表或 CAN 信号描述生成接收模板与绑定"), [this] {
        putPrompt(aiText("请帮我解析以下通讯协议并配置接收帧模板与控件绑定：\n帧格式：帧头 AA 55，字节2-3为电压"
                         "(uint16大端，0.1V)，字节4-5为电流(int16大端，0.1A)，帧尾 0D 0A。"));
    });
    // The selection is read when the button is clicked, so the prompt names the widgets selected
    // at that moment.
    addQuickPrompt(quick, aiText("配置绑定"), aiText("为当前选中的控件配置数据源绑定、量程或换算公式"), [this] {
        if (m_selectedIds.isEmpty())
            putPrompt(aiText("帮我将画布上的显示控件绑定到对应的连接卡片数据字段，并添加工程数据点与越限报警规则。"));
        else
            putPrompt(aiText("针对当前选中的控件 (%1)，帮我检查它的量程与属性设置，并配置合适的数据绑定：")
                          .arg(m_selectedIds.join(QStringLiteral(", "))));
    });
    // This button sends at once, while the other three only fill the input. Sending also empties
    // the input and takes the pending attachments along.
    addQuickPrompt(quick, aiText("诊断工程"), aiText("立即检查当前工程中的控件属性、绑定路由、协议模板与报警配置"), [this] {
        if (!isBusy())
            sendPrompt(aiText("请全面检查当前工程的控件属性、量程设置、数据绑定路由、接收帧模板以及工程数据点/报警配置，"
                              "指出潜在问题或优化建议。"));
    });
    layout->addLayout(quick);

    m_scroll = new SableQt::ScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("aiConversation"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->enableTransparentBackground(true);
    m_messages = new QWidget(m_scroll);
    m_messages->setAttribute(Qt::WA_TranslucentBackground);
    m_messagesLayout = new QVBoxLayout(m_messages);
    m_messagesLayout->setContentsMargins(0, 4, 4, 4);
    m_messagesLayout->setSpacing(8);

    m_welcome = new SableQt::CardWidget(m_messages);
    m_welcome->setObjectName(QStringLiteral("aiWelcomeCard"));
    auto *welcomeLayout = new QVBoxLayout(m_welcome);
    welcomeLayout->setContentsMargins(12, 10, 12, 10);
    welcomeLayout->setSpacing(6);
    welcomeLayout->addWidget(plainLabel<SableQt::StrongBodyLabel>(aiText("Vantelo AI 助手"), m_welcome));
    welcomeLayout->addWidget(plainLabel<SableQt::CaptionLabel>(
        aiText("我已连接当前画布与工程上下文，你可以随时问我：\n"
               "• 界面生成：用自然语言批量创建、排布或修改仪表盘、曲线、工业控件\n"
               "• 协议解析：粘贴 HEX 帧、Modbus 寄存器表、S7 地址或 CAN 信号说明，自动生成模板与绑定\n"
               "• 联调排障：选中任意控件询问量程、居中原因、表达式换算或通讯排障\n"
               "• 安全可控：所有工程修改均会先生成变更预览卡片，点击“应用到工程”才生效，并支持 Ctrl+Z 撤销"),
        m_welcome));
    // The welcome card stays first and the stretch last. addBubble inserts before the stretch and
    // clearConversation removes what lies between the two, so another fixed item here would break
    // both.
    m_messagesLayout->addWidget(m_welcome);
    m_messagesLayout->addStretch(1);
    m_scroll->setWidget(m_messages);
    layout->addWidget(m_scroll, 1);

    // The rows scroll once they pass a few lines: many attachments leave the conversation and
    // the input their room.
    m_attachmentBar = new QWidget(this);
    m_attachmentBar->setObjectName(QStringLiteral("aiAttachmentBar"));
    auto *barLayout = new QVBoxLayout(m_attachmentBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto *barScroll = new SableQt::ScrollArea(m_attachmentBar);
    m_attachmentList = barScroll;
    barScroll->setWidgetResizable(true);
    barScroll->setFrameShape(QFrame::NoFrame);
    barScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll->enableTransparentBackground(true);
    auto *rows = new QWidget(barScroll);
    rows->setObjectName(QStringLiteral("aiAttachmentRows"));
    rows->setAttribute(Qt::WA_TranslucentBackground);
    m_attachmentLayout = new QVBoxLayout(rows);
    m_attachmentLayout->setContentsMargins(0, 2, 0, 2);
    m_attachmentLayout->setSpacing(4);
    barScroll->setWidget(rows);
    barLayout->addWidget(barScroll);
    // Hidden until the first attachment arrives; appendAttachment shows it.
    m_attachmentBar->hide();
    layout->addWidget(m_attachmentBar);

    auto *input = new PromptInput(this);
    input->setRefusedHandler([this](const PromptFit &fit) {
        Q_EMIT notify(aiText("文本过长，未放入输入框"), refusalText(fit), true);
    });
    m_input = input;
    m_input->setObjectName(QStringLiteral("aiPromptInput"));
    m_input->setPlaceholderText(aiText("输入问题、粘贴截图或拖入图片/PDF协议文档… (Ctrl+Enter 发送)"));
    m_input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_input->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_input->setFixedHeight(78);
    // Lets eventFilter see Ctrl+Enter and paste before the editor acts on them.
    m_input->installEventFilter(this);
    layout->addWidget(m_input);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    auto *attach = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::FolderAdd), this);
    attach->setObjectName(QStringLiteral("aiAttachFileButton"));
    attach->setFixedSize(28, 28);
    setHintToolTip(attach, aiText("添加图片、PDF 或协议文档附件（也支持 Ctrl+V 粘贴截图或拖拽文件）"));
    connect(attach, &QAbstractButton::clicked, this, &AiAssistantPanel::chooseAttachments);
    bottom->addWidget(attach);
    m_model = plainLabel<SableQt::CaptionLabel>(QString(), this, false);
    m_model->setObjectName(QStringLiteral("aiModelStatusLabel"));
    m_model->setMinimumWidth(0);
    m_model->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(m_model, 1);
    // Translated directly because aiText passes no disambiguation, and this entry is told apart by
    // "action".
    m_stop = new SableQt::PushButton(SableQt::sableIconToIcon(SableQt::SableIcon::Cancel), QCoreApplication::translate("vtl::AiService", "停止", "action"), this);
    m_stop->setObjectName(QStringLiteral("aiStopButton"));
    m_stop->hide();
    connect(m_stop, &QAbstractButton::clicked, this, &AiAssistantPanel::stopGeneration);
    bottom->addWidget(m_stop);
    m_send = new SableQt::PrimaryPushButton(SableQt::sableIconToIcon(SableQt::SableIcon::Send), aiText("发送"), this);
    m_send->setObjectName(QStringLiteral("aiSendButton"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { sendPrompt(m_input->toPlainText()); });
    bottom->addWidget(m_send);
    layout->addLayout(bottom);
}

void AiAssistantPanel::addQuickPrompt(QHBoxLayout *row, const QString &text, const QString &tip,
                                      std::function<void()> action)
{
    auto *button = new SableQt::PushButton(text, this);
    button->setFixedHeight(26);
    setHintToolTip(button, tip);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    row->addWidget(button);
}

void AiAssistantPanel::putPrompt(const QString &text)
{
    // Replaces whatever was typed, and the editor's undo history goes with it.
    m_input->setPlainText(text);
    m_input->setFocus();
}

void AiAssistantPanel::setProjectProvider(std::function<Project()> provider)
{
    m_provider = std::move(provider);
}

Project AiAssistantPanel::currentProject() const
{
    // Asked anew on each call, so the answer follows the user's edits. Without a provider the
    // panel works on an empty project.
    return m_provider ? m_provider() : Project();
}

bool AiAssistantPanel::isBusy() const
{
    // A request parked for its key is not yet known to the service but counts as running;
    // otherwise a second prompt would overwrite m_request.
    return m_service->isBusy() || !m_keyWait.isEmpty();
}

// The input becomes read-only rather than disabled, so its text can still be selected. Attaching
// stays possible while a reply runs; what is added then goes with the next prompt.
void AiAssistantPanel::setBusyControls(bool busy)
{
    m_send->setEnabled(!busy);
    m_stop->setVisible(busy);
    m_input->setReadOnly(busy);
}

void AiAssistantPanel::updateModelLabel()
{
    const AiSettings settings = loadAiSettingsWithoutKey();
    // An empty model name in the settings stands for the provider's default, and the label names
    // that one.
    const QString model = settings.model.isEmpty() ? aiProviderDefaultModel(settings.provider) : settings.model;
    m_model->setText(shownText(QStringLiteral("%1 · %2").arg(aiProviderDisplayName(settings.provider), model)).text);
}

void AiAssistantPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The settings may have changed while the panel was hidden.
    updateModelLabel();
}

void AiAssistantPanel::updateContextLabel(const QList<CanvasItem *> &items)
{
    // Only ids and label texts are kept, not the items, so a later deletion on the canvas leaves
    // nothing dangling here. The ids also go into the system prompt and the binding quick prompt.
    m_selectedIds.clear();
    m_selectedLabels.clear();
    for (const CanvasItem *item : items) {
        if (!item)
            continue;
        m_selectedIds << item->id();
        const QString type = item->meta() ? translateString(item->meta()->displayName) : item->typeName();
        m_selectedLabels << QStringLiteral("%1 (%2)").arg(item->id(), type);
    }
    QString text;
    if (m_selectedIds.isEmpty())
        text = aiText("上下文：全工程（未选中控件）");
    else if (m_selectedIds.size() == 1)
        text = aiText("当前选中：%1").arg(m_selectedLabels.constFirst());
    else
        text = aiText("当前选中：%1 个控件 (%2)")
                   .arg(QString::number(m_selectedIds.size()), m_selectedIds.join(QStringLiteral(", ")));
    // The cast relies on build() creating m_context as a CaptionText; change the two together.
    static_cast<CaptionText *>(m_context)->setFittedText(shownText(text).text);
}

QString AiAssistantPanel::contextText() const
{
    return m_context->text();
}

void AiAssistantPanel::sendPrompt(const QString &text)
{
    QString content = text.trimmed();
    // Attachments alone are enough to send; a standard request then takes the place of the empty
    // text. While a turn runs the call returns without touching the input or the attachments.
    if (content.isEmpty() && m_pending.isEmpty())
        return;
    if (isBusy())
        return;
    if (content.isEmpty())
        content = aiText("请解析附件中的内容，并协助配置当前 HMI 工程。");

    // The list is copied before it is cleared: the bubble and the request still need it after the
    // bar has been emptied.
    const QList<AiAttachment> attachments = m_pending;
    m_pending.clear();
    refreshAttachmentBar();
    updateModelLabel();
    m_input->clear();

    appendUserMessage(content, attachments);
    startAssistantMessage();
    setBusyControls(true);

    // Kept for the whole turn, so the answer is checked against the project the model was shown
    // even if the user edits meanwhile.
    m_baseSnapshot = currentProject();
    QList<AiChatMessage> messages;
    messages.append(AiChatMessage{QStringLiteral("system"), buildSystemPrompt(m_baseSnapshot, m_selectedIds), {}});
    // With 11 messages in the history this starts at 3 and sends 3 to 10; with eight or fewer it
    // starts at 0. It runs before the new request is added to the history, which would otherwise
    // be sent twice.
    for (qsizetype i = qMax<qsizetype>(0, m_history.size() - kHistoryWindow); i < m_history.size(); ++i)
        messages.append(m_history.at(i));
    const AiChatMessage request{QStringLiteral("user"), content, attachments};
    messages.append(request);
    // Entered before any answer exists; failReply takes it out again if the request fails.
    m_history.append(request);

    m_request = messages;
    dispatchRequest();
}

void AiAssistantPanel::dispatchRequest()
{
    // Runs once from sendPrompt and again when the awaited key arrives. The wait is cleared first,
    // so the panel counts as waiting only if the entry is still being read.
    m_keyWait.clear();
    // Waits a moment for a key the store has not given yet, then goes on without blocking:
    // the request leaves when the store answers or its time-out passes.
    const AiSettings settings = loadAiSettings();
    // Settings and entry are looked up on each pass, so a key that has arrived, or a provider
    // chosen in the meantime, is the one used.
    const QString entry = selectedAiCredentialEntry();
    if (AiKeyring::instance().isReading(entry)) {
        m_keyWait = entry;
        return;
    }
    // The member is emptied before the call, so no parked request is left when the service starts
    // to answer.
    const QList<AiChatMessage> messages = std::move(m_request);
    m_request.clear();
    m_service->sendChat(settings, messages);
}

SableQt::CardWidget *AiAssistantPanel::addBubble(int spacing)
{
    auto *bubble = new SableQt::CardWidget(m_messages);
    auto *layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(spacing);
    // The last place belongs to the stretch: with only the welcome card and the stretch present,
    // the first bubble goes in at 1. Callers cast the bubble's layout to QVBoxLayout, which holds
    // because it is made here.
    m_messagesLayout->insertWidget(m_messagesLayout->count() - 1, bubble);
    return bubble;
}

void AiAssistantPanel::appendUserMessage(const QString &text, const QList<AiAttachment> &attachments)
{
    // Only hidden, since clearConversation shows the card again.
    m_welcome->hide();
    SableQt::CardWidget *bubble = addBubble(4);
    auto *layout = static_cast<QVBoxLayout *>(bubble->layout());
    auto *who = plainLabel<SableQt::CaptionLabel>(aiText("我"), bubble, false);
    who->setTextColor(QColor(0x00, 0x78, 0xd4), QColor(0x4c, 0xc2, 0xff));
    layout->addWidget(who);
    if (!attachments.isEmpty()) {
        QStringList lines;
        for (const AiAttachment &attachment : attachments)
            lines << attachmentLine(attachment);
        addShownText<SableQt::CaptionLabel>(layout, bubble, lines.join(QStringLiteral("  ")));
    }
    if (!text.isEmpty()) {
        auto *body = addShownText<SableQt::BodyLabel>(layout, bubble, text);
        body->setObjectName(QStringLiteral("aiUserText"));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    scrollToBottom();
}

void AiAssistantPanel::startAssistantMessage()
{
    // Streamed text, byte count and the three reply pointers are reset together. This has to
    // happen before the request leaves, as onChunk writes through them.
    m_streamed.clear();
    SableQt::CardWidget *bubble = addBubble(6);
    auto *layout = static_cast<QVBoxLayout *>(bubble->layout());
    auto *who = plainLabel<SableQt::CaptionLabel>(aiText("AI 助手"), bubble, false);
    who->setTextColor(QColor(0x60, 0x60, 0x60), QColor(0xb3, 0xb3, 0xb3));
    layout->addWidget(who);
    auto *body = new ReplyText(bubble);
    body->showPlaceholder(aiText("思考中…"));
    body->setShownHandler([this] { scrollToBottom(); });
    layout->addWidget(body);
    m_replyBytes = 0;
    m_replyCard = bubble;
    m_replyBody = body;
    m_replyLayout = layout;
    scrollToBottom();
}

// Pieces are shown with the next frame, not one by one (ReplyText); a reply that passes the
// size limit is cut off there.
void AiAssistantPanel::onChunk(const QString &delta)
{
    if (!m_replyBody) {
        m_streamed += delta;
        return;
    }
    qint64 used = 0;
    // The limit counts UTF-8 bytes over the whole reply. With 10 bytes left, a piece of 12 ASCII
    // characters gives its first 10 and then ends the reply; a piece of exactly 10 is taken whole.
    const qsizetype fits = prefixFitting(delta, kMaxReplyBytes - m_replyBytes, &used);
    m_replyBytes += used;
    if (fits < delta.size()) {
        const QString head = delta.left(fits);
        m_streamed += head;
        m_replyBody->append(head);
        refuseOversizedReply();
        return;
    }
    m_streamed += delta;
    m_replyBody->append(delta);
}

// Like a stop: what came stays, the turn gets no answer in the history, and the user reads why.
void AiAssistantPanel::refuseOversizedReply()
{
    m_service->cancel();
    setBusyControls(false);
    // Pieces still waiting for the next frame are shown now, so that the text is complete above
    // the note. The layout is needed for the note, hence closeReply comes after it.
    m_replyBody->flush();
    auto *note = plainLabel<SableQt::CaptionLabel>(
        aiText("回复超过 %1 MB，已停止接收").arg(QString::number(kMaxReplyBytes / (1024 * 1024))), m_replyCard);
    note->setObjectName(QStringLiteral("aiReplyTooLarge"));
    note->setTextColor(kErrorLight, kErrorDark);
    m_replyLayout->addWidget(note);
    closeReply();
    scrollToBottom();
}

void AiAssistantPanel::onFinished(const QString &fullText)
{
    setBusyControls(false);
    finishReply(fullText);
}

void AiAssistantPanel::onFailed(const QString &error)
{
    setBusyControls(false);
    failReply(error);
}

void AiAssistantPanel::finishReply(const QString &fullText)
{
    // Without an open bubble the turn has already ended, and a late finish must not add an answer
    // to the history.
    if (!m_replyCard)
        return;
    // The service's full text takes precedence; the collected pieces stand in when it is empty.
    const QString reply = fullText.isEmpty() ? m_streamed : fullText;
    // The history keeps the reply as received, the part describing the change included, while the
    // bubble shows only displayText.
    m_history.append(AiChatMessage{QStringLiteral("assistant"), reply, {}});

    const AiPatchProposal proposal = parseAssistantReply(reply, m_baseSnapshot);
    if (!proposal.displayText.isEmpty())
        m_replyBody->setText(proposal.displayText);
    else if (proposal.hasProposal)
        m_replyBody->setText(aiText("已为你生成如下工程变更方案："));
    else
        m_replyBody->setText(aiText("（无文本回复）"));
    // The card is placed in the reply bubble, so it has to be added before closeReply forgets that
    // bubble.
    if (proposal.hasProposal)
        addProposalCard(proposal);
    closeReply();
    scrollToBottom();
}

void AiAssistantPanel::failReply(const QString &error)
{
    // A failed turn is not sent again with the next request.
    if (!m_history.isEmpty() && m_history.constLast().role == QLatin1String("user"))
        m_history.removeLast();
    if (m_replyBody) {
        // Only the start of a long message is shown, and kept: a service's error may be megabytes.
        m_replyBody->setText(aiText("请求失败：%1").arg(shownText(error).text));
        m_replyBody->setTextColor(kErrorLight, kErrorDark);
    }
    closeReply();
    scrollToBottom();
}

void AiAssistantPanel::stopGeneration()
{
    // Also ends a turn that has not reached the service: with the wait cleared, a key that arrives
    // later starts nothing.
    m_keyWait.clear();
    m_request.clear();
    m_service->cancel();
    setBusyControls(false);
    // If nothing has arrived, the placeholder gives way to a note; otherwise the pieces still
    // waiting are shown and the partial text stays. It is not added to the history as an answer.
    if (m_replyBody && m_streamed.isEmpty())
        m_replyBody->setText(aiText("已取消生成"));
    else if (m_replyBody)
        m_replyBody->flush();
    closeReply();
}

// Forgets the bubble without deleting it: the widgets stay in the conversation, and later signals
// of the turn find nothing to write to.
void AiAssistantPanel::closeReply()
{
    m_replyCard = nullptr;
    m_replyBody = nullptr;
    m_replyLayout = nullptr;
}

void AiAssistantPanel::addProposalCard(const AiPatchProposal &proposal)
{
    auto *card = new SableQt::CardWidget(m_replyCard);
    card->setObjectName(QStringLiteral("aiPatchProposalCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    addShownText<SableQt::StrongBodyLabel>(layout, card, proposal.title)->setObjectName(QStringLiteral("aiPatchTitle"));
    // A change that failed validation gets its reason in place of the list and no apply button.
    if (proposal.valid) {
        QStringList lines;
        for (const QString &change : proposal.changes)
            lines << QStringLiteral("• %1").arg(change);
        addShownText<SableQt::CaptionLabel>(layout, card, lines.join(QLatin1Char('\n')))
            ->setObjectName(QStringLiteral("aiPatchChanges"));
        auto *apply = new SableQt::PrimaryPushButton(SableQt::sableIconToIcon(SableQt::SableIcon::Accept),
                                                     aiText("应用到工程"), card);
        apply->setObjectName(QStringLiteral("aiApplyPatchButton"));
        // The click works on copies of this turn's patch and snapshot. m_baseSnapshot is replaced
        // by the next prompt, yet an older card must still apply against its own state.
        const QJsonObject patch = proposal.patch;
        const Project snapshot = m_baseSnapshot;
        connect(apply, &QAbstractButton::clicked, this,
                [this, apply, patch, snapshot] { applyProposal(apply, patch, snapshot); });
        layout->addWidget(apply, 0, Qt::AlignLeft);
    } else {
        auto *error = addShownText<SableQt::CaptionLabel>(layout, card, aiText("变更未通过工程校验：%1").arg(proposal.error));
        error->setObjectName(QStringLiteral("aiPatchError"));
        error->setTextColor(kErrorLight, kErrorDark);
    }
    m_replyLayout->addWidget(card);
}

bool AiAssistantPanel::patchProject(const Project &current, const QJsonObject &patch, const Project &snapshot,
                                    Project *patched, QStringList *selectIds, QString *error)
{
    // Uses no state of the panel. The reason is shortened for display, and error may be null if
    // the caller does not want it.
    QString why;
    if (applyAiPatch(current, patch, patched, nullptr, selectIds, &why, &snapshot))
        return true;
    if (error)
        *error = shownText(why).text;
    return false;
}

void AiAssistantPanel::applyProposal(QPushButton *button, const QJsonObject &patch, const Project &snapshot)
{
    // There are two ways to apply. If someone listens to applyPatchRequested, that owner receives
    // the patch and snapshot and does the patching; otherwise the panel patches the current
    // project here and hands over the result with the ids to select.
    const bool ownerPatches = isSignalConnected(QMetaMethod::fromSignal(&AiAssistantPanel::applyPatchRequested));
    Project patched;
    QStringList ids;
    QString error;
    // A patch that fails here leaves the button enabled, so it can be tried again after the
    // project has changed.
    if (!ownerPatches && !patchProject(currentProject(), patch, snapshot, &patched, &ids, &error)) {
        Q_EMIT notify(aiText("无法应用 AI 变更"), error, true);
        return;
    }
    // The card turns to applied only once the owner says it took the project.
    const QPointer<AiAssistantPanel> alive(this);
    // Set before the signal goes out, because confirmApply finds its button through it and may be
    // called from within the emit. The button is disabled meanwhile against a second click.
    m_applying = button;
    button->setEnabled(false);
    if (ownerPatches)
        Q_EMIT applyPatchRequested(patch, snapshot);
    else
        Q_EMIT applyProjectRequested(patched, ids);
    // A slot may have deleted the panel, and then no member can be touched any more.
    if (!alive)
        return;
    // Still set means that nobody called confirmApply during the signal; the change counts as not
    // taken and the button works again.
    if (m_applying) {
        m_applying->setEnabled(true);
        m_applying = nullptr;
    }
}

void AiAssistantPanel::confirmApply(bool taken)
{
    // Does nothing unless an apply is under way. After a success the button stays disabled, so the
    // same patch is not applied twice from this card.
    if (!m_applying)
        return;
    if (taken) {
        m_applying->setText(aiText("已应用（可 Ctrl+Z 撤销）"));
        m_applying->setEnabled(false);
    } else {
        m_applying->setEnabled(true);
    }
    m_applying = nullptr;
}

void AiAssistantPanel::clearConversation()
{
    // Any running turn is ended first, whether it is still waiting for its key or already with the
    // service, so that no late answer lands in the emptied conversation.
    m_keyWait.clear();
    m_request.clear();
    m_service->cancel();
    setBusyControls(false);
    m_input->clear();
    m_baseSnapshot = Project();
    m_history.clear();
    m_pending.clear();
    m_imageCounter = 0;
    refreshAttachmentBar();
    closeReply();
    m_streamed.clear();
    m_applying = nullptr;
    // Deferred: the clear may come from a button inside one of these bubbles.
    while (m_messagesLayout->count() > 2) {
        // Index 1 is taken each time because the rest move up: of five items three go, and the
        // welcome card and the stretch remain. The widget is hidden at once, as its deletion waits
        // for the event loop; deleting the item frees only the layout's entry.
        QLayoutItem *item = m_messagesLayout->takeAt(1);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_welcome->show();
}

void AiAssistantPanel::scrollToBottom()
{
    // Bound to the panel, so the call lapses if the panel is deleted before the event loop turns.
    QTimer::singleShot(0, this, [this] {
        // The bubbles' layouts may still wait to grow the conversation; its end is known once
        // they have.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar *bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

bool AiAssistantPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_input || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Swallowed even while a turn runs; passed on, the key press would reach the editor.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (!isBusy())
            sendPrompt(m_input->toPlainText());
        return true;
    }
    if (key->matches(QKeySequence::Paste)) {
        // Each format is read once; the clipboard's data object may be gone after any read
        // (its owner answered and went), and the input's own paste asks the clipboard anew.
        const QPointer<const QMimeData> data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // An image goes first, then files, and what yields neither falls through to the input's
        // own text paste. The pointer is tested again before the second format.
        if (data && data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            if (!image.isNull()) {
                addImageAttachment(image);
                return true;
            }
        }
        if (data && data->hasUrls()) {
            // Copied out first, since reading the files turns the event loop and the clipboard may
            // change meanwhile. If no file could be added, the normal paste follows.
            const QList<QUrl> urls = data->urls();
            if (addLocalFiles(urls) > 0)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AiAssistantPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts any address or image without opening it; whether something usable is in it shows at
    // the drop.
    if (event->mimeData() && (event->mimeData()->hasUrls() || event->mimeData()->hasImage())) {
        event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(event);
}

void AiAssistantPanel::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return;
    // Files come before the image here, the reverse of pasting: a drop that offers both is taken
    // by its addresses, and the image is not tried afterwards.
    if (data->hasUrls()) {
        if (addLocalFiles(data->urls()) > 0)
            event->acceptProposedAction();
        return;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            addImageAttachment(image);
            event->acceptProposedAction();
        }
    }
}

int AiAssistantPanel::addLocalFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // By the bytes the address names: a name that is not valid UTF-8 reads as its twin.
        QString refusal;
        const QString path = localFileOfUrl(url, &refusal);
        // A refused address is reported and the others go on. One that gives neither path nor
        // refusal is skipped silently.
        if (!refusal.isEmpty())
            Q_EMIT notify(aiText("无法添加附件"), refusal, true);
        else if (!path.isEmpty())
            paths << path;
    }
    return addAttachmentFiles(paths);
}

void AiAssistantPanel::chooseAttachments()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, aiText("选择图片或协议文档"), QString(),
        aiText("图片与文档 (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.pdf *.dbc *.txt *.md *.csv *.json);;所有文件 (*)"));
    // A cancelled dialog returns an empty list, which adds nothing.
    addAttachmentFiles(paths);
}

bool AiAssistantPanel::addAttachmentFile(const QString &path)
{
    return addAttachmentFiles({path}) == 1;
}

int AiAssistantPanel::addAttachmentFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return 0;
    // A PDF's text may take seconds to find (many streams to inflate, or a text tool that
    // runs out its time), a large picture to scale: the window turns meanwhile.
    struct Read
    {
        AiAttachment attachment;
        QString message;
        bool ok = false;
    };
    const QPointer<AiAssistantPanel> self(this);
    int added = 0;
    LongTask task(this, aiText("正在读取附件"));
    for (const QString &path : paths) {
        task.setStep(QFileInfo(path).fileName());
        // The read is the worker's own: after a cancel it ends unseen.
        const auto read = std::make_shared<Read>();
        const bool finished =
            task.runOnWorker([read, path] { read->ok = loadAttachmentFile(path, &read->attachment, &read->message); });
        // The window kept turning during the read, so the panel may be gone; that is tested before
        // any member is used. A cancel ends the whole list but keeps the files already added.
        if (!self || !finished)
            break;
        // One unreadable file does not stop the rest: of three files with a bad second one, two
        // are added and 2 is returned.
        if (!read->ok) {
            Q_EMIT notify(aiText("无法添加附件"), read->message, true);
            continue;
        }
        appendAttachment(read->attachment);
        ++added;
    }
    return added;
}

void AiAssistantPanel::addImageAttachment(const QImage &image)
{
    if (image.isNull())
        return;
    // Numbers the pasted and dropped images in turn; clearConversation starts the count again.
    ++m_imageCounter;
    appendAttachment(clipboardImageAttachment(image, m_imageCounter));
}

// One row more, not the bar built again: a drop of many files costs one row each.
void AiAssistantPanel::appendAttachment(const AiAttachment &attachment)
{
    // List and rows grow together at the end, which keeps their indexes equal. The row has to be
    // in the layout before fitAttachmentList measures it.
    m_pending.append(attachment);
    addAttachmentRow(attachment);
    fitAttachmentList();
    m_attachmentBar->show();
}

void AiAssistantPanel::removeAttachment(int index)
{
    // Also catches the -1 that indexOf gives for a row no longer in the layout.
    if (index < 0 || index >= m_pending.size())
        return;
    m_pending.removeAt(index);
    if (QLayoutItem *item = m_attachmentLayout->takeAt(index)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    fitAttachmentList();
    if (m_pending.isEmpty())
        m_attachmentBar->hide();
}

void AiAssistantPanel::refreshAttachmentBar()
{
    // Rebuilds all rows from m_pending; sendPrompt and clearConversation use it after emptying
    // that list.
    while (QLayoutItem *item = m_attachmentLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_pending.isEmpty()) {
        m_attachmentBar->hide();
        return;
    }
    for (const AiAttachment &attachment : std::as_const(m_pending))
        addAttachmentRow(attachment);
    fitAttachmentList();
    m_attachmentBar->show();
}

// The list is as high as its rows, up to a few of them, then it scrolls. Only the rows up to
// that height are measured (new rows show with the next turn of the event loop, so their own
// sizes count, not the layout's).
void AiAssistantPanel::fitAttachmentList()
{
    const QMargins margins = m_attachmentLayout->contentsMargins();
    int height = margins.top() + margins.bottom();
    // With margins of 2 + 2, rows of 28 and spacing of 4, one row gives 32 and four give 128. The
    // fifth makes 160, which ends the loop and is capped at 150.
    for (int i = 0; i < m_attachmentLayout->count() && height < kAttachmentBarHeight; ++i) {
        if (const QWidget *row = m_attachmentLayout->itemAt(i)->widget())
            height += row->sizeHint().height() + (i > 0 ? m_attachmentLayout->spacing() : 0);
    }
    m_attachmentList->setFixedHeight(qMin(height, kAttachmentBarHeight));
}

void AiAssistantPanel::addAttachmentRow(const AiAttachment &attachment)
{
    // Builds the widget only; adding to m_pending is up to the caller. The parent is the widget
    // inside the scroll area, so the row scrolls with the list.
    auto *row = new QWidget(m_attachmentLayout->parentWidget());
    row->setObjectName(QStringLiteral("aiAttachmentRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(6, 2, 4, 2);
    rowLayout->setSpacing(6);
    rowLayout->addWidget(plainLabel<SableQt::CaptionLabel>(attachmentLine(attachment), row), 1);
    auto *remove = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Close), row);
    remove->setObjectName(QStringLiteral("aiRemoveAttachmentButton"));
    remove->setFixedSize(20, 20);
    // The bar holds one row per pending attachment, in order: the row's place is the index.
    connect(remove, &QAbstractButton::clicked, this,
            [this, row] { removeAttachment(m_attachmentLayout->indexOf(row)); });
    rowLayout->addWidget(remove);
    // Shown at once with the list's layout off: a row left to show itself with the next turn
    // of the event loop lays the whole list out again, once per row of a drop of many files.
    // The list is laid out once, with the next turn.
    m_attachmentLayout->setEnabled(false);
    m_attachmentLayout->addWidget(row);
    row->show();
    m_attachmentLayout->setEnabled(true);
}

} // namespace vtl
