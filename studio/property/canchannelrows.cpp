// A CAN card's channel row (a preset of one, two or four channels and the channel list
// dialog) and that dialog: a working copy of the list, edited through buttons and a
// parameter dialog per channel, checked before it closes and committed as one route change.
#include "studio/property/propertyeditor.h"

#include "comm/can/cansettings.h"
#include "core/binding/bindingobject.h"
#include "core/can/canadaptercaps.h"
#include "core/can/canchannel.h"
#include "core/catalog/propdef.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/can/canchannelform.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertywidgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <memory>

namespace vtl {

namespace {

// Takes just the adapter and model from the card; the remaining settings keep their defaults here
// and are resolved per channel by canChannelSettings.
CanSettings cardCanSettings(const CanvasItem &card)
{
    CanSettings settings;
    settings.adapter = jsonValueText(card.property(QStringLiteral("defaultAdapter")));
    settings.model = jsonValueText(card.property(QStringLiteral("zlgModel")));
    return settings;
}

// The working state of one channel list dialog.
struct ChannelDialogState
{
    // A working copy: buttons change this list, and the card is untouched until the dialog has
    // been accepted.
    QList<CanChannel> channels;
    CanSettings settings;
    // The card's properties as they were on opening, used both to resolve settings and to check
    // the list.
    QJsonObject card;
    QString folder;
    int limit = kMaxCanChannels;
    // These four widgets belong to the dialog and die with it. The state outlives them, so after
    // the dialog is deleted just the plain data may be used.
    QTableWidget *table = nullptr;
    QPushButton *add = nullptr;
    QPushButton *edit = nullptr;
    QPushButton *remove = nullptr;
    // Set by adding, removing or an accepted parameter edit. It decides whether a stored list that
    // could not be read may be replaced.
    bool edited = false;

    // Needs the table and all three buttons to be set. The limit on channels is enforced here, by
    // disabling the add button, and not in addChannel.
    void updateButtons() const
    {
        add->setEnabled(channels.size() < limit);
        edit->setEnabled(table->currentRow() >= 0);
        remove->setEnabled(table->currentRow() >= 0);
    }

    // Refills the whole table from the list and selects the row asked for, or the nearest one that
    // exists.
    void refresh(int select)
    {
        table->setRowCount(int(channels.size()));
        for (int i = 0; i < channels.size(); ++i) {
            const CanChannel &channel = channels.at(i);
            // The physical channel column shows the settings resolved for this channel, while the
            // bit rate column shows the channel's own value, where empty means it follows the
            // card.
            const CanSettings effective = canChannelSettings(settings, card, channel, i, {});
            const QStringList texts{canChannelLabel(channel), canPhysicalChannelText(effective),
                                    channel.bitrate.isEmpty() ? translateText("跟随卡片") : channel.bitrate,
                                    channel.dbcFile};
            for (int column = 0; column < texts.size(); ++column) {
                auto *cell = new QTableWidgetItem(texts.at(column));
                cell->setToolTip(texts.at(column));
                // The table takes ownership of the cell and deletes the one it replaces.
                table->setItem(i, column, cell);
            }
        }
        // Deleting the last of four rows asks for row 3, which is clamped to 2. The empty list is
        // skipped because the upper bound would be -1, below the lower one.
        if (!channels.isEmpty())
            table->setCurrentCell(std::clamp(select, 0, int(channels.size()) - 1), 0);
        // The table emits no change when the current cell stays the same, so the buttons are
        // updated explicitly after the list has changed.
        updateButtons();
    }

    // Uses the lowest free id but appends at the end: a list of CAN0 and CAN2 becomes CAN0, CAN2,
    // CAN1. When every id is taken the list stays as it is.
    void addChannel()
    {
        for (int i = 0; i < kMaxCanChannels; ++i) {
            const QString id = QStringLiteral("CAN%1").arg(i);
            const bool taken = std::any_of(channels.cbegin(), channels.cend(),
                                           [&id](const CanChannel &channel) { return channel.id == id; });
            if (!taken) {
                CanChannel channel;
                channel.id = id;
                channels.append(channel);
                return;
            }
        }
    }
};

} // namespace

// A ZLG adapter is identified by its channel index, so a device name is ignored there. For others
// a named device wins over the loopback or automatic text.
QString canPhysicalChannelText(const CanSettings &effective)
{
    if (effective.adapter == kAdapterZlg)
        return QString::number(effective.channelIndex);
    if (!effective.device.isEmpty())
        return effective.device;
    return effective.adapter == kAdapterVirtual ? translateText("回环") : translateText("自动");
}

void PropertyEditor::addCanChannelRows(QFormLayout *layout, const PropDef &definition)
{
    auto *box = new QWidget(form);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *preset = new SableQt::ComboBox(box);
    preset->setObjectName(QStringLiteral("canChannelPreset"));
    // The item data is the number of channels as text, which setCanChannelCount turns back into a
    // number. Single channel is 0, an empty list, not 1.
    preset->addItem(tr("单通道"), QIcon(), QStringLiteral("0"));
    preset->addItem(tr("双通道 (CAN0–1)"), QIcon(), QStringLiteral("2"));
    preset->addItem(tr("四通道 (CAN0–3)"), QIcon(), QStringLiteral("4"));
    preset->addItem(tr("自定义"), QIcon(), QStringLiteral("-1"));
    // The custom entry can be displayed but not picked by the user; custom lists are made in the
    // dialog.
    preset->setItemEnabled(3, false);
    column->addWidget(preset);
    auto *button = new SableQt::PushButton(tr("配置通道…"), box);
    button->setObjectName(QStringLiteral("editCanChannelsButton"));
    column->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, &PropertyEditor::editCanChannels);
    // Connected after the entries are added, so filling the box does not trigger a channel change.
    connect(preset, &SableQt::ComboBox::currentIndexChanged, this, &PropertyEditor::setCanChannelCount);
    addRow(layout, definition.key, translateString(definition.label), box, definition.helpTopic);
    addRow(layout, QStringLiteral("canChannelsProblem"), QString(), new ProblemLabel(form));
}

void PropertyEditor::setCanChannelCount()
{
    // Index changes made while the form is being filled are not user edits and must not write to
    // the card.
    if (building || !item)
        return;
    auto *preset = form ? form->findChild<SableQt::ComboBox *>(QStringLiteral("canChannelPreset")) : nullptr;
    if (!preset)
        return;
    EditGuard guard(this);
    const int n = comboCurrentValue(preset).toInt();
    const QJsonValue old = item->properties().value(QStringLiteral("canChannels"));
    const QList<CanChannel> current = parseCanChannels(old, nullptr, item->properties());
    QList<CanChannel> next;
    // Channels are matched by id so their parameters survive. Going from CAN0 and CAN1 to four
    // keeps both and adds blank CAN2 and CAN3; going back to two drops the last pair, as well as
    // any id outside the preset.
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("CAN%1").arg(i);
        const auto found = std::find_if(current.cbegin(), current.cend(),
                                        [&id](const CanChannel &channel) { return channel.id == id; });
        if (found != current.cend()) {
            next.append(*found);
        } else {
            CanChannel channel;
            channel.id = id;
            next.append(channel);
        }
    }
    // The new list is checked before anything is written, so a refused preset leaves the card
    // unchanged.
    const QString problem = checkCanChannels(next, item->properties());
    if (problem.isEmpty()) {
        commitCardRoutes(QStringLiteral("canChannels"), canChannelsToJson(next), old);
        return;
    }
    SableQt::InfoBar::warning(tr("多通道配置"), problem, Qt::Horizontal, true, 4000, SableQt::InfoBarPosition::TopRight,
                              window());
    // The box already shows the refused choice, so the rows are updated to match the card again.
    updateRows();
}

void PropertyEditor::editCanChannels()
{
    if (!item)
        return;
    EditGuard guard(this);
    // The dialog runs its own event loop, during which the widget may be deleted or another one
    // selected. This pointer is compared with the current item before the commit.
    const QPointer<CanvasItem> shown(item);
    // Shared ownership, because the handlers below each hold the state and it is read again after
    // the dialog is deleted.
    auto state = std::make_shared<ChannelDialogState>();
    state->card = item->properties();
    const QJsonValue opened = state->card.value(QStringLiteral("canChannels"));
    QString parseError;
    state->channels = parseCanChannels(opened, &parseError, state->card);
    state->settings = cardCanSettings(*item);
    const int count = canAdapterCaps(state->settings.adapter, state->settings.model).channelCount;
    // A count below 1 gives no usable limit, so the general maximum applies.
    state->limit = count < 1 ? kMaxCanChannels : count;
    state->folder = project ? project->baseDirectory() : QString();
    // A stored list that does not read is shown with its error and replaced only by an edit.
    if (state->channels.isEmpty() && parseError.isEmpty()) {
        // An empty list is offered with up to two channels: CAN0 and CAN1, or just CAN0 on an
        // adapter with one. They do not count as an edit, yet accepting the dialog still commits
        // them.
        for (int i = 0; i < std::min(state->limit, 2); ++i)
            state->addChannel();
    }

    QPointer<AppDialog> dialog = new AppDialog(tr("多通道配置"), window());
    dialog->setObjectName(QStringLiteral("canChannelsEditor"));
    dialog->setContentSize(QSize(760, 520));
    QWidget *content = dialog->widget();
    auto *buttons = new QHBoxLayout();
    state->add = new SableQt::PushButton(tr("添加通道"), content);
    state->add->setObjectName(QStringLiteral("addCanChannel"));
    state->edit = new SableQt::PushButton(tr("修改参数…"), content);
    state->edit->setObjectName(QStringLiteral("editCanChannelParameters"));
    state->remove = new SableQt::PushButton(tr("删除所选"), content);
    state->remove->setObjectName(QStringLiteral("removeCanChannel"));
    buttons->addWidget(state->add);
    buttons->addWidget(state->edit);
    buttons->addWidget(state->remove);
    buttons->addStretch(1);
    dialog->viewLayout()->addLayout(buttons);

    auto *table = new SableQt::TableWidget(content);
    table->setObjectName(QStringLiteral("canChannelConfigurationRows"));
    setupTableView(table, 32);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({tr("通道"), tr("物理通道"), tr("波特率"), tr("DBC 文件")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 154);
    table->setColumnWidth(1, 144);
    table->setColumnWidth(2, 100);
    state->table = table;
    dialog->viewLayout()->addWidget(table, 1);
    auto *problem = new ProblemLabel(content);
    problem->setObjectName(QStringLiteral("canChannelsProblem"));
    problem->setProblemText(parseError);
    problem->setVisible(!parseError.isEmpty());
    dialog->viewLayout()->addWidget(problem);

    // Comes after the table and buttons are stored in the state, since refresh uses them all.
    state->refresh(0);
    connect(table, &QTableWidget::currentCellChanged, dialog, [state] { state->updateButtons(); });
    connect(state->add, &QAbstractButton::clicked, dialog, [state] {
        state->addChannel();
        state->edited = true;
        state->refresh(int(state->channels.size()) - 1);
    });
    connect(state->remove, &QAbstractButton::clicked, dialog, [state] {
        const int row = state->table->currentRow();
        if (row < 0 || row >= state->channels.size())
            return;
        state->channels.removeAt(row);
        state->edited = true;
        // The same row number now holds the channel that followed the deleted one, so repeated
        // deletes work down the list.
        state->refresh(row);
    });
    // Edits one channel in a nested dialog and writes the result back only when it is accepted.
    // The button and a double click on a row share it.
    const auto editRow = [state, parent = dialog.data()](int row) {
        if (row < 0 || row >= state->channels.size())
            return;
        QPointer<AppDialog> editor =
            new AppDialog(translateText("修改参数…") + QStringLiteral(" · ") + state->channels.at(row).id, parent);
        editor->setObjectName(QStringLiteral("canChannelParametersEditor"));
        editor->setContentSize(QSize(530, 570));
        auto *scroll = new SableQt::ScrollArea(editor->widget());
        scroll->enableTransparentBackground(true);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *fields = new QWidget(scroll);
        auto *formLayout = new QFormLayout(fields);
        formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        formLayout->setVerticalSpacing(8);
        const CanChannelReader read = addCanChannelFields(formLayout, state->settings, state->channels.at(row),
                                                          CanChannelEditMode::Project, {}, state->folder);
        scroll->setWidget(fields);
        editor->viewLayout()->addWidget(scroll, 1);
        // The second test covers an editor destroyed while exec was running, for instance together
        // with its parent dialog.
        const bool accepted = editor->exec() == QDialog::Accepted && editor;
        // The fields must be read before the editor is deleted, because the reader takes its
        // values from them.
        const std::optional<CanChannel> edited = accepted ? std::optional<CanChannel>(read()) : std::nullopt;
        delete editor;
        // The row is tested again since the nested event loop may have let the list change.
        if (!edited || row >= state->channels.size())
            return;
        state->channels[row] = *edited;
        state->edited = true;
        state->refresh(row);
    };
    connect(state->edit, &QAbstractButton::clicked, dialog, [state, editRow] { editRow(state->table->currentRow()); });
    connect(table, &QTableWidget::cellDoubleClicked, dialog, [editRow](int row) { editRow(row); });
    // Runs when the user accepts. A problem text is shown below the table and keeps the dialog
    // open, so the list can be corrected without losing the work.
    dialog->setAcceptCheck([state, problem] {
        QList<CanChannel> checked = state->channels;
        const QString text = checkCanChannels(checked, state->card);
        problem->setProblemText(text);
        problem->setVisible(!text.isEmpty());
        return text.isEmpty();
    });

    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog;
    // Nothing is committed if the dialog was cancelled or the selected widget is gone or has
    // changed. A stored list that could not be read also stays as it was when the user accepts
    // without editing.
    if (!accepted || !shown || shown != item || (!parseError.isEmpty() && !state->edited))
        return;
    // The value read on opening goes along as the old one, next to the new list.
    commitCardRoutes(QStringLiteral("canChannels"), canChannelsToJson(state->channels), opened);
}

} // namespace vtl
