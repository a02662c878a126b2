/*
 * Supplies the shared pieces of the preview dialogs: the packet dialog shell, its table, a
 * scrollable receive preview and the button that saves a field as a data point. Callers create the
 * shell, add their content, attach the save button and then open the dialog. The button takes its
 * field from the table's or the preview's current selection.
 */
#include "gui/preview/parsepreview.h"

#include "core/common/datasource.h"
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/preview/receivepreview.h"
#include "gui/tablelook.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace vtl {

namespace {

constexpr int kPacketRowHeight = 30;
constexpr int kShortPacketText = 77;

SableQt::PushButton *addSaveButton(AppDialog *dialog)
{
    auto *button = new SableQt::PushButton(translateText("将所选字段保存为数据点"), dialog->buttonGroup());
    button->setObjectName(QStringLiteral("saveReceivedField"));
    dialog->buttonLayout()->insertWidget(0, button, 0, Qt::AlignVCenter);
    return button;
}

// Accepts -1, the current row of a table without a selection. Only column 0 is examined, so a
// binding stored on another column goes unnoticed.
bool rowHasBinding(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = row >= 0 ? table->item(row, 0) : nullptr;
    return item && item->data(Qt::UserRole).isValid();
}

} // namespace

void showTextParsePreview(const QJsonObject &parserConfig, QWidget *parent, const QString &sample,
                          FieldSaveCallback onSave)
{
    auto *dialog = new AppDialog(translateText("文本与 JSON 解析预览"), parent);
    dialog->setObjectName(QStringLiteral("receiveTextPreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(740, 610));
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translateText("关闭"));
    ReceivePreview *preview = addReceivePreview(dialog, false);
    // The settings go in before the sample, so the check set off by the new text already uses this
    // parser config.
    preview->setSettings(parserConfig, std::nullopt, false, false);
    preview->setSampleText(sample);
    saveFieldAsPoint(dialog, preview, std::move(onSave));
    dialog->open();
}

ReceivePreview *addReceivePreview(AppDialog *dialog, bool hexFrame)
{
    auto *area = new SableQt::ScrollArea(dialog->view());
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->enableTransparentBackground();
    // Created without a parent because setWidget hands its ownership to the scroll area.
    auto *preview = new ReceivePreview(hexFrame);
    area->setWidget(preview);
    dialog->viewLayout()->addWidget(area, 1);
    return preview;
}

// Returns the dialog unopened, with the caption and packet text already in the layout, so whatever
// the caller adds appears below them. The dialog deletes itself on closing; callers must not keep
// the pointer beyond that.
AppDialog *makePacketDialog(const QString &title, const QString &packetText, const DataSource &source,
                            QWidget *parent)
{
    auto *dialog = new AppDialog(title, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(960, 560));
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translateText("关闭"));

    QString origin = source.cardId;
    if (!source.subchannel.isEmpty())
        origin += QStringLiteral(" · ") + source.subchannel;
    auto *caption = new SableQt::CaptionLabel(dialog->view());
    // Plain text keeps markup characters in a card or channel id from being rendered.
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setText(origin);
    dialog->viewLayout()->addWidget(caption);

    auto *text = new SableQt::PlainTextEdit(dialog->view());
    text->setObjectName(QStringLiteral("packetText"));
    text->setAccessibleName(translateText("样例报文"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(packetText);
    // 76 characters still get the 40-pixel box; from 77 on it is 64 pixels high and leaves room
    // for wrapped text.
    text->setFixedHeight(packetText.size() < kShortPacketText ? 40 : 64);
    dialog->viewLayout()->addWidget(text);
    return dialog;
}

QTableWidget *makePacketTable(const QStringList &columns, QWidget *parent)
{
    auto *table = new SableQt::TableWidget(parent);
    setupTableView(table, kPacketRowHeight);
    table->setColumnCount(int(columns.size()));
    table->setHorizontalHeaderLabels(columns);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setMinimumSectionSize(52);
    table->horizontalHeader()->setStretchLastSection(true);
    enableHorizontalWheel(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Call this after the table is filled: the rows are scanned once, and bindings set later would not
// bring up a button. The binding is read from Qt::UserRole of column 0, the name from that cell's
// text.
void saveFieldAsPoint(AppDialog *dialog, QTableWidget *table, PacketSaveCallback onSave)
{
    if (!onSave)
        return;
    bool anyBinding = false;
    for (int row = 0; row < table->rowCount() && !anyBinding; ++row)
        anyBinding = rowHasBinding(table, row);
    if (!anyBinding)
        return;
    SableQt::PushButton *button = addSaveButton(dialog);
    button->setEnabled(rowHasBinding(table, table->currentRow()));
    QObject::connect(table, &QTableWidget::currentCellChanged, button,
                     [button, table](int row, int, int, int) { button->setEnabled(rowHasBinding(table, row)); });
    // The click lambda cannot modify its own captures, so the callback sits in a shared holder.
    // Emptying it there makes a second click return early.
    auto callback = std::make_shared<PacketSaveCallback>(std::move(onSave));
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, table, callback] {
        const int row = table->currentRow();
        if (!rowHasBinding(table, row) || !*callback)
            return;
        const QTableWidgetItem *item = table->item(row, 0);
        // Binding and name are copied out now, so the callback does not depend on the table once
        // the dialog is accepted.
        const QJsonObject binding = item->data(Qt::UserRole).toJsonObject();
        const QString name = item->text();
        // The dialog closes first; the callback runs once, after the acceptance.
        PacketSaveCallback run = std::move(*callback);
        *callback = nullptr;
        QObject::connect(dialog, &QDialog::accepted, dialog, [run, binding, name] { run(binding, name); },
                         Qt::SingleShotConnection);
        dialog->accept();
    });
}

// Unlike the table version, this adds the button even when nothing can be saved yet, since a later
// sample may bring fields. The callback is kept and runs on each click that finds a current field.
void saveFieldAsPoint(AppDialog *dialog, ReceivePreview *preview, FieldSaveCallback onSave)
{
    if (!onSave)
        return;
    SableQt::PushButton *button = addSaveButton(dialog);
    button->setEnabled(preview->currentField().has_value());
    QObject::connect(preview, &ReceivePreview::selectionChanged, button,
                     [button, preview] { button->setEnabled(preview->currentField().has_value()); });
    QObject::connect(button, &QPushButton::clicked, preview, [preview, onSave] {
        if (const std::optional<ReceiveFieldChoice> field = preview->currentField())
            onSave(field->key, field->isPath);
    });
}

} // namespace vtl
