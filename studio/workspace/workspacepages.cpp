#include "studio/workspace/workspacepages.h"

#include "kit/components/basic/label.h"

#include <QVBoxLayout>

namespace vtl {

WorkspacePage::WorkspacePage(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    auto *note = new SableQt::BodyLabel(tr("此页面尚在建设中"), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(note);
    layout->addStretch(2);
}

FrameTemplateLibrary::FrameTemplateLibrary(const ProjectEdits &edits, QWidget *parent,
                                           const LinkParser::Format &defaultFormat)
    : WorkspacePage(edits, parent)
    , m_defaultFormat(defaultFormat)
{
    setObjectName(QStringLiteral("frameTemplateLibrary"));
    reload(QString());
}

void FrameTemplateLibrary::reload(const QString &templateId)
{
    if (!templateId.isEmpty())
        m_lastRequest = {templateId};
    if (m_edits.current)
        m_snapshot = m_edits.current();
}

} // namespace vtl
