#include "studio/assistant/aiassistantpanel.h"

#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "kit/components/basic/label.h"
#include "studio/designer/canvasitem.h"

#include <QVBoxLayout>

namespace vtl {

AiAssistantPanel::AiAssistantPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aiAssistantPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_context = new SableQt::CaptionLabel(this);
    m_context->setObjectName(QStringLiteral("aiContextLabel"));
    m_context->setTextFormat(Qt::PlainText);
    m_context->setWordWrap(true);
    layout->addWidget(m_context);
    auto *note = new SableQt::BodyLabel(tr("此版本尚不含 AI 助手的对话功能"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    updateContextLabel({});
}

AiAssistantPanel::~AiAssistantPanel() = default;

void AiAssistantPanel::setProjectProvider(std::function<Project()> provider)
{
    m_provider = std::move(provider);
}

void AiAssistantPanel::clearConversation()
{
    // No conversation is kept in this build.
}

Project AiAssistantPanel::currentProject() const
{
    return m_provider ? m_provider() : Project();
}

void AiAssistantPanel::updateContextLabel(const QList<CanvasItem *> &items)
{
    m_selectedIds.clear();
    m_selectedLabels.clear();
    for (const CanvasItem *item : items) {
        if (!item)
            continue;
        m_selectedIds << item->id();
        const QString type = item->meta() ? translateString(item->meta()->displayName) : item->typeName();
        m_selectedLabels << QStringLiteral("%1 (%2)").arg(item->id(), type);
    }
    if (m_selectedIds.isEmpty())
        m_context->setText(tr("上下文：全工程（未选中控件）"));
    else if (m_selectedIds.size() == 1)
        m_context->setText(tr("当前选中：%1").arg(m_selectedLabels.constFirst()));
    else
        m_context->setText(
            tr("当前选中：%1 个控件 (%2)")
                .arg(QString::number(m_selectedIds.size()), m_selectedIds.join(QStringLiteral(", "))));
}

QString AiAssistantPanel::contextText() const
{
    return m_context->text();
}

} // namespace vtl
