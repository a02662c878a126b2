/*
 * Builds a non-blocking table window over a CAN card's active channels, with buttons that connect,
 * disconnect and edit them. The buttons call the card's methods row by row; its channelsChanged
 * signal leads back to fillRows(), which ends in updateButtons(), so no channel state is cached
 * here. A row number doubles as the card's channel index, and the row count is fixed when the
 * window is built. Editing opens a second dialog, during which the table and the button bar are
 * disabled. Closing goes through done(), which sets m_closing first so that late signals find
 * nothing left to do.
 */
#include "runtime/hmi/cards/canchannelsdialog.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/cansettings.h"
#include "core/can/canadaptercaps.h"
#include "core/can/canchannel.h"
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "gui/tablelook.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/can/canchannelform.h"
#include "runtime/hmi/cards/cancard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

// What column 1 names as the channel the settings open.
QString physicalChannelText(const CanSettings &settings)
{
    if (settings.adapter == kAdapterZlg)
        return translateText("CAN%1").arg(settings.channelIndex);
    if (settings.adapter == kAdapterVirtual) {
        // An empty virtual device name and "loopback" in any letter case are shown alike as 回环; a
        // device named "bus1" is shown as it is.
        if (settings.device.isEmpty() || settings.device.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0)
            return translateText("回环");
        return settings.device;
    }
    return settings.device.isEmpty() ? translateText("自动") : settings.device;
}

class CanChannelsDialog : public AppDialog
{
public:
    CanChannelsDialog(CanConfigCardWidget *card, QWidget *parent);
    ~CanChannelsDialog() override;

    void fillRows();
    void updateButtons();
    void editChannel();
    void done(int result) override;

private:
    QList<int> selectedRows() const;
    void forEachRow(const QList<int> &rows, void (CanConfigCardWidget::*action)(int));

    // Guarded because the window does not own the card and can briefly outlive it; the methods
    // test the pointer before they use it.
    QPointer<CanConfigCardWidget> m_card;
    // Disabled as a whole while a parameter dialog is open. In Qt a child of a disabled widget
    // stays disabled, so updateButtons() can run meanwhile without making a button usable.
    QWidget *m_buttonBar = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::PrimaryPushButton *m_connectAll = nullptr;
    SableQt::PushButton *m_connectSelected = nullptr;
    SableQt::PushButton *m_disconnectSelected = nullptr;
    SableQt::PushButton *m_editChannel = nullptr;
    QPointer<AppDialog> m_paramDialog;
    bool m_closing = false;
};

CanChannelsDialog::CanChannelsDialog(CanConfigCardWidget *card, QWidget *parent)
    : AppDialog(translateText("CAN 通道管理"), parent)
    , m_card(card)
{
    setObjectName(QStringLiteral("canChannelsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setContentSize(QSize(860, 520));
    hideCancelButton();
    yesButton()->setText(translateText("关闭"));

    QWidget *view = widget();
    m_buttonBar = new QWidget(view);
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_connectAll = new SableQt::PrimaryPushButton(m_buttonBar);
    m_connectAll->setText(translateText("连接全部"));
    m_connectAll->setObjectName(QStringLiteral("canConnectAll"));
    m_connectSelected = new SableQt::PushButton(m_buttonBar);
    m_connectSelected->setText(translateText("连接所选"));
    m_connectSelected->setObjectName(QStringLiteral("canConnectSelected"));
    m_disconnectSelected = new SableQt::PushButton(m_buttonBar);
    m_disconnectSelected->setText(translateText("断开所选"));
    m_disconnectSelected->setObjectName(QStringLiteral("canDisconnectSelected"));
    m_editChannel = new SableQt::PushButton(m_buttonBar);
    m_editChannel->setText(translateText("修改参数…"));
    m_editChannel->setObjectName(QStringLiteral("canEditChannel"));
    for (QWidget *button :
         std::initializer_list<QWidget *>{m_connectAll, m_connectSelected, m_disconnectSelected, m_editChannel})
        bar->addWidget(button);
    bar->addStretch();
    bar->addWidget(addFieldHelpButton(HelpTopic::CanMultichannel, m_buttonBar));
    viewLayout()->addWidget(m_buttonBar);

    m_table = new SableQt::TableWidget(view);
    m_table->setObjectName(QStringLiteral("canChannelRows"));
    setupTableView(m_table, 32);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels(
        {translateText("通道"), translateText("物理通道 / 速率"), translateText("状态"), translateText("失败原因 / 说明")});
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 180);
    m_table->setColumnWidth(1, 250);
    m_table->setColumnWidth(2, 185);
    enableHorizontalWheel(m_table);
    viewLayout()->addWidget(m_table, 1);

    const int rows = card ? int(card->activeChannels().size()) : 0;
    // The items are created once here. fillRows() later changes their text in place and relies on
    // item() being non-null for these cells.
    m_table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 4; ++column)
            m_table->setItem(row, column, new QTableWidgetItem);
    }

    if (card) {
        connect(card, &CanConfigCardWidget::channelsChanged, this, [this] { fillRows(); });
        // QObject clears guarded pointers before it emits destroyed, so m_card is already null
        // here. The close path touches just the dialog's own widgets and needs no card.
        connect(card, &QObject::destroyed, this, [this] { reject(); });
    }
    // The state colours are resolved for the current theme and stored in the items, so a theme
    // change has to write them again.
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            [this] { fillRows(); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
    connect(m_connectAll, &QAbstractButton::clicked, this, [this] {
        QList<int> rows;
        for (int row = 0; row < m_table->rowCount(); ++row)
            rows.append(row);
        forEachRow(rows, &CanConfigCardWidget::connectChannel);
    });
    connect(m_connectSelected, &QAbstractButton::clicked, this,
            [this] { forEachRow(selectedRows(), &CanConfigCardWidget::connectChannel); });
    connect(m_disconnectSelected, &QAbstractButton::clicked, this,
            [this] { forEachRow(selectedRows(), &CanConfigCardWidget::disconnectChannel); });
    connect(m_editChannel, &QAbstractButton::clicked, this, [this] { editChannel(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 1)
            editChannel();
    });

    // Gives the buttons that work on the selection a row to act on from the start. It has to
    // follow the connections above, as the selection change triggers updateButtons().
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    fillRows();
}

CanChannelsDialog::~CanChannelsDialog()
{
    // The kit may have parented the parameter dialog to the window: it goes with this one.
    if (AppDialog *dialog = m_paramDialog.data()) {
        // The pointer is still set here if the parameter dialog never reported finished, for
        // example when the parent window is deleted without done() running. Deleting it now
        // happens while the members its callbacks use still exist.
        dialog->hide();
        delete dialog;
    }
}

QList<int> CanChannelsDialog::selectedRows() const
{
    return selectedRowNumbers(m_table);
}

// Calls the given card method for one row after another without filtering by state. The guards are
// tested before each call: with rows 0, 1 and 2, an action on row 0 that closes the window leaves
// rows 1 and 2 untouched.
void CanChannelsDialog::forEachRow(const QList<int> &rows, void (CanConfigCardWidget::*action)(int))
{
    for (int row : rows) {
        // An open that fails at once may take the card's page with it.
        if (!m_card || m_closing)
            return;
        (m_card.data()->*action)(row);
    }
}

void CanChannelsDialog::fillRows()
{
    if (!m_card || m_closing)
        return;
    const QList<CanChannel> channels = m_card->activeChannels();
    // The card's list only changes with its links, which closes this dialog; never trust a
    // shorter list anyway.
    const int rows = std::min(m_table->rowCount(), int(channels.size()));
    for (int row = 0; row < rows; ++row) {
        const CanSettings settings = m_card->channelSettings(row);
        const int state = m_card->channelState(row);
        QString note = m_card->channelError(row);
        if (note.isEmpty() && settings.adapter == kAdapterSocketCan)
            note = socketCanSetupCommand(settings.device, settings);
        const QString texts[4] = {
            canChannelLabel(channels.at(row)),
            physicalChannelText(settings) + QStringLiteral(" / ") + canChannelRateText(settings),
            m_card->channelStatusText(row, true),
            note,
        };
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem *item = m_table->item(row, column);
            item->setText(texts[column]);
            item->setToolTip(texts[column]);
        }
        QTableWidgetItem *stateItem = m_table->item(row, 2);
        switch (state) {
        case CanConfigCardWidget::ChannelConnecting:
        case CanConfigCardWidget::ChannelDisconnecting:
            stateItem->setForeground(SableQt::systemColor(SableQt::SystemColor::Caution));
            break;
        case CanConfigCardWidget::ChannelConnected:
            stateItem->setForeground(SableQt::systemColor(SableQt::SystemColor::Success));
            break;
        case CanConfigCardWidget::ChannelFailed:
            stateItem->setForeground(SableQt::systemColor(SableQt::SystemColor::Critical));
            break;
        default:
            // An invalid QVariant clears the role, so a row that was shown as failed returns to
            // the view's own text colour. Without this the previous state's colour would stay.
            stateItem->setData(Qt::ForegroundRole, QVariant());
            break;
        }
    }
    updateButtons();
}

// Derives the enabled states afresh from the card. With one connected and one idle row selected,
// disconnecting is enabled, connecting needs canConnectChannel() to be true for either row, and
// editing is off because two rows are selected.
void CanChannelsDialog::updateButtons()
{
    if (!m_card || m_closing)
        return;
    bool anyConnectable = false;
    for (int row = 0; row < m_table->rowCount(); ++row)
        anyConnectable = anyConnectable || m_card->canConnectChannel(row);
    const QList<int> rows = selectedRows();
    bool selectedConnectable = false;
    bool selectedBusy = false;
    for (int row : rows) {
        selectedConnectable = selectedConnectable || m_card->canConnectChannel(row);
        const int state = m_card->channelState(row);
        selectedBusy = selectedBusy || state == CanConfigCardWidget::ChannelConnecting ||
                       state == CanConfigCardWidget::ChannelConnected;
    }
    // -1 stands for no selected row or several, so editing needs exactly one row, and that one
    // idle or failed.
    const int single = rows.size() == 1 ? m_card->channelState(rows.first()) : -1;
    m_connectAll->setEnabled(anyConnectable);
    m_connectSelected->setEnabled(selectedConnectable);
    m_disconnectSelected->setEnabled(selectedBusy);
    m_editChannel->setEnabled(single == CanConfigCardWidget::ChannelIdle ||
                              single == CanConfigCardWidget::ChannelFailed);
}

void CanChannelsDialog::editChannel()
{
    // A double click arrives here without passing the button, so the button's enabled state is
    // tested as the verdict of updateButtons().
    if (!m_card || m_closing || m_paramDialog || !m_editChannel->isEnabled())
        return;
    const QList<int> rows = selectedRows();
    const QList<CanChannel> channels = m_card->activeChannels();
    // The table keeps its row count from construction, so the row is checked against the card's
    // current list before at() uses it.
    if (rows.isEmpty() || rows.first() >= channels.size())
        return;
    const int row = rows.first();
    const CanChannel entry = channels.at(row);

    auto *dialog =
        new AppDialog(translateText("修改参数…") + QStringLiteral(" · ") + canChannelLabel(entry), this);
    dialog->setObjectName(QStringLiteral("canEditChannelDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(462, 356));
    m_paramDialog = dialog;
    m_buttonBar->setEnabled(false);
    m_table->setEnabled(false);
    connect(dialog, &QDialog::finished, this, [this] {
        m_paramDialog = nullptr;
        // When done() rejects this dialog, the handler runs during closing, and the controls must
        // then stay disabled.
        if (m_closing)
            return;
        m_buttonBar->setEnabled(true);
        m_table->setEnabled(true);
        updateButtons();
    });

    QWidget *view = dialog->widget();
    auto *note = new SableQt::BodyLabel(view);
    note->setText(translateText("修改仅用于本次运行。"));
    note->setWordWrap(true);
    dialog->viewLayout()->addWidget(note);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setSpacing(8);
    dialog->viewLayout()->addLayout(form);
    const CanChannelReader read = addCanChannelFields(form, m_card->channelSettings(row), entry,
                                                      CanChannelEditMode::Runtime, m_card->detectedDevices(), QString());
    auto *error = new SableQt::CaptionLabel(view);
    error->setObjectName(QStringLiteral("canEditChannelError"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    error->hide();
    dialog->viewLayout()->addWidget(error);
    dialog->viewLayout()->addStretch(1);

    // changeChannelConfig() answers with an empty string on success. Any other answer is shown
    // under the form and the accept is refused, so the operator can change the entry; a successful
    // retry hides the earlier text. The card is tested again because it can vanish while the form
    // is open.
    dialog->setAcceptCheck([this, read, row, error] {
        if (!m_card || m_closing)
            return false;
        const QString answer = m_card->changeChannelConfig(row, read());
        error->setText(answer);
        error->setVisible(!answer.isEmpty());
        return answer.isEmpty();
    });
    dialog->open();
}

void CanChannelsDialog::done(int result)
{
    // A second close can arrive while the first is under way, for instance from the card's
    // destroyed signal; it must not run AppDialog::done() again.
    if (m_closing)
        return;
    m_closing = true;
    m_buttonBar->setEnabled(false);
    // m_closing has to be set before this reject, because it emits finished, whose handler would
    // otherwise enable the controls again.
    if (AppDialog *dialog = m_paramDialog.data()) {
        dialog->setEnabled(false);
        dialog->reject();
    }
    AppDialog::done(result);
}

} // namespace

AppDialog *openCanChannelsDialog(CanConfigCardWidget *card)
{
    if (!card)
        return nullptr;
    auto *dialog = new CanChannelsDialog(card, dialogParentWindow(card));
    // open() returns at once, so the caller gets a pointer to a live dialog. A caller that keeps
    // it needs a guarded pointer, as closing deletes the object.
    dialog->open();
    return dialog;
}

} // namespace vtl
