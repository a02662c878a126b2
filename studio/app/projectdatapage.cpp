#include "studio/app/projectdatapage.h"

#include "kit/components/basic/label.h"
#include "studio/designer/designerpage.h"

#include <QVBoxLayout>

namespace vtl {

ProjectDataPage::ProjectDataPage(QWidget *parent)
    : QWidget(parent)
{
}

ProjectDataPage::~ProjectDataPage() = default;

StandInDataPage::StandInDataPage(DesignerPage *designer, QWidget *parent)
    : ProjectDataPage(parent)
{
    // The designer's Save, Undo and Redo work here as on the design page.
    if (designer)
        designer->addEditActions(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 16, 36, 24);
    layout->addWidget(new SableQt::TitleLabel(tr("工程数据"), this));
    layout->addStretch(1);
}

void StandInDataPage::showLogic(const QString &, const QString &)
{
    Q_EMIT showDataRequested();
}

} // namespace vtl
