/*
 * Builds the modal dialogs that list affected references before an edit goes ahead. Both dialogs
 * let fillImpactTable size them and add the message and table, then run a nested event loop with
 * exec() and delete the dialog once the answer has been taken from it. confirmPointDeletion adds a
 * choice of replacement point and a third button, so its answer has three forms instead of two.
 */
#include "studio/review/impactreview.h"

#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/view/itemviews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kImpactWidth = 760;
constexpr int kImpactMinHeight = 340;
constexpr int kImpactRowHeight = 34;
constexpr int kImpactBaseHeight = 250;
constexpr int kImpactRowsShown = 10;

} // namespace

QString referenceLabel(const QJsonObject &widget)
{
    const QJsonValue idValue = widget.value(QLatin1String("id"));
    const QString id = idValue.isString() ? idValue.toString() : QString();
    const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
    QString caption;
    const QJsonValue title = properties.value(QLatin1String("title"));
    const QJsonValue text = properties.value(QLatin1String("text"));
    if (title.isString())
        caption = title.toString();
    else if (text.isString())
        caption = text.toString();
    caption = caption.trimmed();
    if (!caption.isEmpty() && caption != id)
        return QStringLiteral("%1 · %2").arg(id, caption);
    return id;
}

void fillImpactTable(AppDialog *dialog, const QString &message, const QList<ReferenceRow> &rows,
                     const QString &name)
{
    // Rows beyond the tenth are reached by scrolling and add no height: 2 rows need 318 and get
    // the minimum of 340, 3 rows get 352, and 10 or more get 590.
    const int shown = int(qMin<qsizetype>(rows.size(), kImpactRowsShown));
    dialog->setContentSize(
        QSize(kImpactWidth, qMax(kImpactMinHeight, shown * kImpactRowHeight + kImpactBaseHeight)));

    auto *label = new SableQt::BodyLabel(dialog);
    // Plain text keeps names that contain markup characters readable as typed; automatic detection
    // could render them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(message);
    dialog->viewLayout()->addWidget(label, 0);

    auto *table = new SableQt::TableWidget(dialog);
    table->setObjectName(name + QStringLiteral("References"));
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({translateText("类别"), translateText("字段或引用"), translateText("变更或用途")});
    setupTableView(table, kImpactRowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(64);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, 120);
    table->setColumnWidth(1, 240);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows must exist before the items are set, as QTableWidget has no place for an item
    // outside its range. The table then owns the items.
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ReferenceRow &row = rows.at(r);
        table->setItem(r, 0, new QTableWidgetItem(row.category));
        table->setItem(r, 1, new QTableWidgetItem(row.reference));
        table->setItem(r, 2, new QTableWidgetItem(row.change));
    }
    dialog->viewLayout()->addWidget(table, 1);
}

bool showImpactDialog(QWidget *parent, const QString &title, const QString &message, const QList<ReferenceRow> &rows,
                      const QString &confirmText, const QString &cancelText, const QString &name)
{
    // The parent window may be destroyed while exec() runs and take the dialog with it. QPointer
    // turns null in that case, and deleting null does nothing.
    QPointer<AppDialog> dialog = new AppDialog(title, dialogParentWindow(parent));
    dialog->setObjectName(name);
    dialog->yesButton()->setText(confirmText);
    dialog->cancelButton()->setText(cancelText);
    fillImpactTable(dialog, message, rows, name);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

std::optional<QString> confirmPointDeletion(QWidget *parent, const QList<ReferenceRow> &rows,
                                            const QStringList &candidates)
{
    QPointer<AppDialog> dialog = new AppDialog(translateText("删除所选数据点"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("pointDeletionImpact"));
    fillImpactTable(dialog,
                    translateText("以下引用将受影响。请选择替代数据点，或保留引用以便稍后修复。"), rows,
                    QStringLiteral("pointDeletionImpact"));

    auto *replacement = new SableQt::ComboBox(dialog);
    replacement->setObjectName(QStringLiteral("replacementPoint"));
    replacement->addItems(candidates);
    // Without candidates nothing is selected and the replace button is disabled below, leaving
    // deletion with kept references or cancelling.
    replacement->setCurrentIndex(candidates.isEmpty() ? -1 : 0);
    dialog->viewLayout()->addWidget(replacement, 0);

    dialog->yesButton()->setText(translateText("替换为其他数据点并删除"));
    dialog->yesButton()->setEnabled(!candidates.isEmpty());

    bool keepReferences = false;
    auto *keep = new SableQt::PushButton(translateText("仍要删除（保留待修复引用）"), dialog->buttonGroup());
    keep->setObjectName(QStringLiteral("deleteKeepReferences"));
    dialog->buttonLayout()->insertWidget(1, keep, 1, Qt::AlignVCenter);
    AppDialog *raw = dialog.data();
    // Capturing the local flag by reference works because exec() blocks this function, and the
    // dialog is deleted before the flag goes out of scope.
    QObject::connect(keep, &QPushButton::clicked, raw, [raw, &keepReferences] {
        // A click that arrives while the dialog is already closing must not change the answer
        // given.
        if (raw->isClosing())
            return;
        keepReferences = true;
        raw->accept();
    });

    std::optional<QString> result;
    // The combo box is a child of the dialog, so its text is read before the delete and just while
    // the dialog still exists.
    if (dialog->exec() == QDialog::Accepted && dialog)
        result = keepReferences ? QString() : replacement->currentText();
    delete dialog.data();
    return result;
}

} // namespace vtl
