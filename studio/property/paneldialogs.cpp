#include "studio/property/paneldialogs.h"

#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/canbitbinding.h"

#include <QVBoxLayout>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidgetItem>

namespace vtl {

namespace {

// The widget's own signal text changes; references stay as they are until the review of
// references is in place.
QList<ImpactRow> rewriteOwnSignalText(Project &snapshot, const QString &widgetId, const QString &newText)
{
    std::function<bool(QJsonArray &)> rewrite = [&](QJsonArray &widgets) {
        for (int i = 0; i < widgets.size(); ++i) {
            QJsonObject widget = widgets.at(i).toObject();
            if (widget.value(QLatin1String("id")).toString() == widgetId) {
                QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
                properties.insert(QStringLiteral("canSignals"), newText);
                widget.insert(QStringLiteral("properties"), properties);
                widgets.replace(i, widget);
                return true;
            }
            QJsonArray children = widget.value(QLatin1String("children")).toArray();
            if (!children.isEmpty() && rewrite(children)) {
                widget.insert(QStringLiteral("children"), children);
                widgets.replace(i, widget);
                return true;
            }
        }
        return false;
    };
    rewrite(snapshot.widgets);
    return {};
}

bool showImpactTable(QWidget *parent, const QString &title, const QString &text, const QList<ImpactRow> &rows,
                     const QString &acceptText, const QString &rejectText, const QString &objectName)
{
    QPointer<AppDialog> dialog = new AppDialog(title, dialogParentWindow(parent));
    dialog->setObjectName(objectName);
    dialog->setContentSize(QSize(640, 420));
    auto *note = new SableQt::BodyLabel(dialog->widget());
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setText(text);
    dialog->viewLayout()->addWidget(note);
    auto *table = new SableQt::TableWidget(dialog->widget());
    setupTableView(table, 32);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QCoreApplication::translate("vtl", "字段或引用"),
                                      QCoreApplication::translate("vtl", "变更或用途")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(rows.at(i).reference));
        table->setItem(i, 1, new QTableWidgetItem(rows.at(i).change));
    }
    dialog->viewLayout()->addWidget(table, 1);
    dialog->yesButton()->setText(acceptText);
    dialog->cancelButton()->setText(rejectText);
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog;
    return accepted;
}

} // namespace

PanelDialogs standInPanelDialogs()
{
    PanelDialogs dialogs;
    dialogs.chooseCanSignal = &chooseCanSignal;
    dialogs.chooseCanSignals = &chooseCanSignals;
    dialogs.editCanBitBinding = &editCanBitBinding;
    dialogs.editCanSignalDefinitions = &editCanSignalDefinitions;
    dialogs.reviewCanSignalChange = &rewriteOwnSignalText;
    dialogs.showImpactDialog = &showImpactTable;
    dialogs.editCanInitialOrFilter = [](const Project *, const QJsonObject &, bool, QWidget *) {
        return std::optional<QString>();
    };
    dialogs.editEnumMapping = [](const QString &, const QJsonObject &, const QJsonObject &, bool, QWidget *) {
        return std::optional<EnumMappingResult>();
    };
    dialogs.importModbusPoints = [](const ProjectEdits &, const DataRoute &, QWidget *) { return QStringList(); };
    dialogs.openFileName = [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, start, filter);
    };
    return dialogs;
}

PanelDialogs &panelDialogs()
{
    static PanelDialogs dialogs = standInPanelDialogs();
    return dialogs;
}

} // namespace vtl
