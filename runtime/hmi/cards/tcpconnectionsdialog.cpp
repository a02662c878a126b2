/*
 * Lists a TCP card's targets, one table row each, and connects, disconnects and re-addresses the
 * rows the user picks. The card holds the targets and their connection state; the dialog works by
 * row number and reads the card again at each refresh, so row N must stay target N. Buttons call
 * card methods, the card answers with connectionChanged, and that signal rewrites one row and
 * recomputes the buttons. Address editing opens a second, non-blocking dialog whose accept check
 * hands the edits to the card. A guarded card pointer and a closing flag turn away calls that
 * arrive after the card is gone or closing has begun.
 */
#include "runtime/hmi/cards/tcpconnectionsdialog.h"

#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "gui/tablelook.h"
#include "kit/common/sableicon.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/cards/tcpcard.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

class ConnectionsDialog : public AppDialog
{
public:
    ConnectionsDialog(TcpConfigCardWidget *card, QWidget *parent);
    ~ConnectionsDialog() override;

    void refreshRows(int row);
    void updateButtons();
    void editAddresses();
    bool applyAddresses();
    void done(int result) override;

private:
    QList<int> selectedRows() const;
    void forEachRow(const QList<int> &rows, void (TcpConfigCardWidget::*action)(int));

    // Becomes null by itself when the card is destroyed, which may happen while this dialog is
    // still open.
    QPointer<TcpConfigCardWidget> m_card;
    QWidget *m_buttonBar = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::PrimaryPushButton *m_connectAll = nullptr;
    SableQt::PushButton *m_connectSelected = nullptr;
    SableQt::PushButton *m_disconnectSelected = nullptr;
    SableQt::PushButton *m_editAddresses = nullptr;
    // Non-null while an address dialog is open, which also keeps a second one from being opened.
    QPointer<AppDialog> m_addressDialog;
    // Widgets of the open address dialog (valid while it is).
    QList<int> m_editRows;
    // Host, port and map edits exist only when one row is edited, the multi-line edit only for
    // several. applyAddresses tells the two forms apart by which pointers are set.
    QPointer<SableQt::LineEdit> m_hostEdit;
    QPointer<SableQt::SpinBox> m_portSpin;
    QPointer<SableQt::LineEdit> m_mapEdit;
    QPointer<SableQt::PlainTextEdit> m_linesEdit;
    QPointer<SableQt::CaptionLabel> m_errorLabel;
    // Set by done() and never cleared; handlers that may still run once closing has begun return
    // early on it.
    bool m_closing = false;
};

// Rows are created once, here. Later refreshes rewrite address, state and reason but never the
// name or the number of rows.
ConnectionsDialog::ConnectionsDialog(TcpConfigCardWidget *card, QWidget *parent)
    : AppDialog(translateText("TCP 连接管理"), parent)
    , m_card(card)
{
    setObjectName(QStringLiteral("tcpConnectionsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setContentSize(QSize(790, 650));
    hideCancelButton();
    yesButton()->setText(translateText("关闭"));

    QWidget *view = widget();
    m_buttonBar = new QWidget(view);
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_connectAll = new SableQt::PrimaryPushButton(m_buttonBar);
    m_connectAll->setText(translateText("连接全部"));
    m_connectAll->setObjectName(QStringLiteral("tcpConnectAll"));
    m_connectSelected = new SableQt::PushButton(m_buttonBar);
    m_connectSelected->setText(translateText("连接所选"));
    m_connectSelected->setObjectName(QStringLiteral("tcpConnectSelected"));
    m_disconnectSelected = new SableQt::PushButton(m_buttonBar);
    m_disconnectSelected->setText(translateText("断开所选"));
    m_disconnectSelected->setObjectName(QStringLiteral("tcpDisconnectSelected"));
    m_editAddresses = new SableQt::PushButton(m_buttonBar);
    m_editAddresses->setText(translateText("修改地址…"));
    m_editAddresses->setObjectName(QStringLiteral("tcpEditAddresses"));
    setHintToolTip(m_editAddresses, translateText("断开后可修改地址和端口"));
    auto *selectAll = new SableQt::PushButton(m_buttonBar);
    selectAll->setText(translateText("全选"));
    // The buttons are of different classes, so the list's element type has to be spelled out; it
    // could not be deduced.
    for (QWidget *button : std::initializer_list<QWidget *>{m_connectAll, m_connectSelected, m_disconnectSelected,
                                                            m_editAddresses, selectAll}) {
        bar->addWidget(button);
    }
    bar->addStretch();
    bar->addWidget(addFieldHelpButton(HelpTopic::TcpTargets, m_buttonBar));
    viewLayout()->addWidget(m_buttonBar);

    m_table = new SableQt::TableWidget(view);
    m_table->setObjectName(QStringLiteral("tcpConnectionRows"));
    setupTableView(m_table, 32);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With in-place editing off, a double click on the address column is free to open the address
    // dialog.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels(
        {translateText("设备名称"), translateText("地址"), translateText("状态"), translateText("失败原因")});
    enableHorizontalWheel(m_table);
    QHeaderView *header = m_table->horizontalHeader();
    // This call covers all columns, so it must come before the one that makes the last column
    // stretch; in the other order it would undo it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 140);
    m_table->setColumnWidth(1, 172);
    m_table->setColumnWidth(2, 150);
    viewLayout()->addWidget(m_table, 1);

    // Without a card the table is simply empty, and updateButtons then disables the actions.
    const QList<TcpTarget> targets = card ? card->targets() : QList<TcpTarget>();
    m_table->setRowCount(int(targets.size()));
    for (int row = 0; row < targets.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(targets.at(row).name));
        // refreshRows writes to these items without testing for null, so they must exist before it
        // is called for the row.
        for (int column = 1; column < 4; ++column)
            m_table->setItem(row, column, new QTableWidgetItem);
        refreshRows(row);
    }

    if (card) {
        connect(card, &TcpConfigCardWidget::connectionChanged, this, [this](int row) {
            refreshRows(row);
            updateButtons();
        });
    }
    // State colours are stored in the items as fixed values and do not follow a theme change, so
    // each row is coloured again.
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this, [this] {
        for (int row = 0; row < m_table->rowCount(); ++row)
            refreshRows(row);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
    connect(selectAll, &QAbstractButton::clicked, this, [this] {
        if (!m_closing)
            m_table->selectAll();
    });
    // Every row is passed, whatever its state, so connectTarget is also called for rows that are
    // already connecting or connected.
    connect(m_connectAll, &QAbstractButton::clicked, this, [this] {
        QList<int> rows;
        for (int row = 0; row < m_table->rowCount(); ++row)
            rows.append(row);
        forEachRow(rows, &TcpConfigCardWidget::connectTarget);
    });
    connect(m_connectSelected, &QAbstractButton::clicked, this,
            [this] { forEachRow(selectedRows(), &TcpConfigCardWidget::connectTarget); });
    connect(m_disconnectSelected, &QAbstractButton::clicked, this,
            [this] { forEachRow(selectedRows(), &TcpConfigCardWidget::closeTarget); });
    connect(m_editAddresses, &QAbstractButton::clicked, this, [this] { editAddresses(); });
    // Testing the button keeps the rule for when editing is allowed in one place, updateButtons.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 1 && m_editAddresses->isEnabled())
            editAddresses();
    });

    // Making the first cell current also selects it, so the buttons have a row to act on from the
    // start.
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    // An empty table emits no selection change, so the first button state has to be set
    // explicitly.
    updateButtons();
}

// The address dialog's handlers use members of this object. Left to the QObject child clean-up, it
// would be destroyed only after those members were gone, so it is deleted here while they still
// exist.
ConnectionsDialog::~ConnectionsDialog()
{
    if (AppDialog *dialog = m_addressDialog.data()) {
        dialog->hide();
        delete dialog;
    }
}

QList<int> ConnectionsDialog::selectedRows() const
{
    return selectedRowNumbers(m_table);
}

// Runs one card method, given as a member pointer, over a list of rows. The list was taken before
// the loop, so a selection that changes while the actions run does not alter which rows are
// handled.
void ConnectionsDialog::forEachRow(const QList<int> &rows, void (TcpConfigCardWidget::*action)(int))
{
    for (int row : rows) {
        // A connection attempt may fail at once and take the card's page with it.
        if (!m_card || m_closing)
            return;
        (m_card.data()->*action)(row);
    }
}

// Copies one target's address, state and error from the card into its row. A row outside the table
// or the card's list is ignored, so the signal may carry any number.
void ConnectionsDialog::refreshRows(int row)
{
    if (m_closing || !m_card || row < 0 || row >= m_table->rowCount())
        return;
    const QList<TcpTarget> targets = m_card->targets();
    const QList<TcpTarget> project = m_card->projectTargets();
    if (row >= targets.size())
        return;
    const QString address = targets.at(row).endpointText();
    // A row with no project entry falls back to its own address, so it counts as unchanged and
    // gets the plain tool tip.
    const QString projectAddress = row < project.size() ? project.at(row).endpointText() : address;
    QTableWidgetItem *addressItem = m_table->item(row, 1);
    addressItem->setText(address);
    // Both texts go into a single arg() call, so a percent sign followed by a digit inside an
    // address is not taken for a placeholder.
    addressItem->setToolTip(address == projectAddress
                                ? address
                                : translateText("%1\n工程地址 %2").arg(address, projectAddress));

    const int state = m_card->targetState(row);
    QTableWidgetItem *stateItem = m_table->item(row, 2);
    QTableWidgetItem *reasonItem = m_table->item(row, 3);
    // Stays empty in every state but Failed, so the old error disappears as soon as a new attempt
    // starts.
    QString reason;
    switch (state) {
    case TcpConfigCardWidget::Connecting:
        stateItem->setText(translateText("连接中..."));
        stateItem->setForeground(SableQt::systemColor(SableQt::SystemColor::Caution));
        break;
    case TcpConfigCardWidget::Connected:
        stateItem->setText(translateText("已连接"));
        stateItem->setForeground(SableQt::systemColor(SableQt::SystemColor::Success));
        break;
    case TcpConfigCardWidget::Failed:
        stateItem->setText(translateText("连接失败"));
        stateItem->setForeground(SableQt::systemColor(SableQt::SystemColor::Critical));
        reason = m_card->targetError(row);
        break;
    default:
        stateItem->setText(translateText("未连接"));
        // Removing the colour, rather than setting one, returns the cell to the table's normal
        // text colour; otherwise the colour of the previous state would remain.
        stateItem->setData(Qt::ForegroundRole, QVariant());
        break;
    }
    reasonItem->setText(reason);
    reasonItem->setToolTip(reason);
}

// Derives all four button states from the card's current state and the selection, so it must run
// after either changes.
void ConnectionsDialog::updateButtons()
{
    if (m_closing)
        return;
    const QList<int> rows = selectedRows();
    int busy = 0;
    bool anyIdle = false;
    if (m_card) {
        for (int row : rows) {
            const int state = m_card->targetState(row);
            if (state == TcpConfigCardWidget::Connecting || state == TcpConfigCardWidget::Connected)
                ++busy;
        }
        // Connecting everything ignores the selection, so this looks at all rows and asks whether
        // at least one is not connected or has failed.
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const int state = m_card->targetState(row);
            anyIdle = anyIdle || state == TcpConfigCardWidget::NotConnected || state == TcpConfigCardWidget::Failed;
        }
    }
    const bool card = !m_card.isNull();
    // Example: with three rows selected and one connected, busy is 1, so connect (1 < 3) and
    // disconnect (1 > 0) are enabled and editing is not. With nothing selected, 0 < 0 and 0 > 0
    // both fail and all three are off.
    m_connectSelected->setEnabled(card && busy < rows.size());
    m_disconnectSelected->setEnabled(card && busy > 0);
    m_editAddresses->setEnabled(card && !rows.isEmpty() && busy == 0);
    m_connectAll->setEnabled(card && anyIdle);
}

// Opens the address dialog for the selected rows and returns at once; the result arrives later
// through applyAddresses. One row gets host, port and map file fields, several rows get a text box
// with one host per line.
void ConnectionsDialog::editAddresses()
{
    if (!m_card || m_closing || m_addressDialog || !m_editAddresses->isEnabled())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QList<TcpTarget> targets = m_card->targets();
    // Kept for applyAddresses, which matches line i of the input to entry i of this list.
    m_editRows = rows;

    auto *dialog = new AppDialog(translateText("修改地址"), this);
    dialog->setObjectName(QStringLiteral("tcpEditAddressesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(rows.size() == 1 ? QSize(540, 380) : QSize(488, 530));
    m_addressDialog = dialog;
    // The table and buttons stay locked while the addresses are being edited, so no connection can
    // be started from here on a row under edit.
    m_buttonBar->setEnabled(false);
    m_table->setEnabled(false);
    connect(dialog, &QDialog::finished, this, [this] {
        // The dialog is deleted only later, so the guarded pointer would still be set here;
        // clearing it by hand lets the next edit open.
        m_addressDialog = nullptr;
        if (m_closing)
            return;
        m_table->setEnabled(true);
        m_buttonBar->setEnabled(true);
        updateButtons();
    });

    QWidget *view = dialog->widget();
    auto *note = new SableQt::BodyLabel(translateText("修改仅用于本次运行。"), view);
    note->setWordWrap(true);
    dialog->viewLayout()->addWidget(note);
    // Widgets of an earlier address dialog may still await deletion. A leftover host edit would
    // make applyAddresses read the wrong form.
    m_hostEdit = nullptr;
    m_portSpin = nullptr;
    m_mapEdit = nullptr;
    m_linesEdit = nullptr;
    if (rows.size() > 1) {
        auto *hint = new SableQt::BodyLabel(
            translateText("按表格顺序填写所选 %1 台设备的地址，每行一个。端口沿用当前设置。").arg(rows.size()), view);
        hint->setWordWrap(true);
        dialog->viewLayout()->addWidget(hint);
        m_linesEdit = new SableQt::PlainTextEdit(view);
        m_linesEdit->setObjectName(QStringLiteral("tcpEditAddressLines"));
        m_linesEdit->setAccessibleName(translateText("地址"));
        QStringList hosts;
        // A row without a target still adds an empty line, so lines and rows keep the same count
        // and order.
        for (int row : rows)
            hosts.append(row < targets.size() ? targets.at(row).host : QString());
        m_linesEdit->setPlainText(hosts.join(QLatin1Char('\n')));
        dialog->viewLayout()->addWidget(m_linesEdit, 1);
    } else {
        const TcpTarget target = rows.first() < targets.size() ? targets.at(rows.first()) : TcpTarget();
        auto *form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setSpacing(12);
        m_hostEdit = new SableQt::LineEdit(view);
        m_hostEdit->setObjectName(QStringLiteral("tcpEditAddress"));
        m_hostEdit->setText(target.host);
        m_portSpin = new SableQt::SpinBox(view);
        m_portSpin->setObjectName(QStringLiteral("tcpEditPort"));
        // The range comes before the value because setValue clamps to it; a stored port of 0 would
        // show as 1.
        m_portSpin->setRange(1, 65535);
        m_portSpin->setValue(target.port);
        auto *mapRow = new QWidget(view);
        auto *mapLayout = new QHBoxLayout(mapRow);
        mapLayout->setContentsMargins(0, 0, 0, 0);
        mapLayout->setSpacing(6);
        m_mapEdit = new SableQt::LineEdit(mapRow);
        m_mapEdit->setObjectName(QStringLiteral("tcpEditModbusMapFile"));
        m_mapEdit->setClearButtonEnabled(true);
        m_mapEdit->setText(target.modbusMapFile);
        m_mapEdit->setPlaceholderText(translateText("跟随卡片"));
        auto *browse = new SableQt::ToolButton(mapRow);
        browse->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Folder));
        squareToolButton(browse, m_mapEdit);
        mapLayout->addWidget(m_mapEdit, 1);
        mapLayout->addWidget(browse, 0);
        form->addRow(translateText("地址"), m_hostEdit);
        form->addRow(translateText("端口"), m_portSpin);
        form->addRow(translateText("Modbus 点表"), mapRow);
        dialog->viewLayout()->addLayout(form);

        const QString folder = m_card->baseDirectory();
        // The handler keeps its own guarded pointer instead of reading m_mapEdit, which would
        // point at another field if a new address dialog had been opened in the meantime.
        const QPointer<SableQt::LineEdit> mapEdit = m_mapEdit;
        connect(browse, &QAbstractButton::clicked, this, [mapEdit, folder] {
            if (!mapEdit)
                return;
            const QString typed = mapEdit->text().trimmed();
            QString start = folder;
            // A relative entry is resolved against the card's folder: with folder /proj,
            // maps/a.json starts at /proj/maps/a.json. An absolute entry is kept as it is.
            if (!typed.isEmpty())
                start = folder.isEmpty() ? typed : QDir(folder).absoluteFilePath(typed);
            const QString file = QFileDialog::getOpenFileName(dialogParentWindow(mapEdit), translateText("选择点表文件…"),
                                                              start, translateText("JSON 点表 (*.mbmap.json *.json)"));
            // The dialog may have closed while the file dialog was open.
            if (file.isEmpty() || !mapEdit)
                return;
            // The reverse of the step above: /proj/maps/a.json is stored as maps/a.json, so the
            // entry does not depend on where the folder lies. Without a folder the full path is
            // stored.
            mapEdit->setText(folder.isEmpty() ? QFileInfo(file).absoluteFilePath() : QDir(folder).relativeFilePath(file));
        });
    }
    m_errorLabel = new SableQt::CaptionLabel(view);
    m_errorLabel->setObjectName(QStringLiteral("tcpEditAddressError"));
    m_errorLabel->setWordWrap(true);
    // Error text is shown literally, so characters that look like markup are not interpreted.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->hide();
    dialog->viewLayout()->addWidget(m_errorLabel);

    dialog->setAcceptCheck([this] { return applyAddresses(); });
    dialog->open();
    if (m_hostEdit) {
        m_hostEdit->setFocus();
        m_hostEdit->selectAll();
    } else if (m_linesEdit) {
        m_linesEdit->setFocus();
    }
}

// Turns the form's input into edited targets and passes them to the card. Returns true only if no
// error text came back; otherwise the text is shown in the dialog.
bool ConnectionsDialog::applyAddresses()
{
    if (!m_card || m_closing || !m_addressDialog)
        return false;
    QStringList lines;
    if (m_hostEdit)
        lines.append(m_hostEdit->text());
    else if (m_linesEdit)
        lines = m_linesEdit->toPlainText().split(QLatin1Char('\n'));
    // Only surplus blank lines at the end are dropped. For three rows, three hosts and a final
    // line break split into four lines, and the empty fourth goes. A blank line within the first
    // three stays and reaches the card as an empty host.
    while (lines.size() > m_editRows.size() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    QString error;
    if (lines.size() != m_editRows.size()) {
        error = translateText("请填写 %1 行地址。").arg(m_editRows.size());
    } else {
        // Commits digits that were typed but not yet taken over as the box's value.
        if (m_portSpin)
            m_portSpin->interpretText();
        const QList<TcpTarget> targets = m_card->targets();
        QMap<int, TcpTarget> edits;
        for (int i = 0; i < m_editRows.size(); ++i) {
            const int row = m_editRows.at(i);
            if (row >= targets.size())
                continue;
            // Starting from the current target keeps whatever the form does not offer; with
            // several rows that includes port and map file.
            TcpTarget edited = targets.at(row);
            edited.host = lines.at(i);
            if (m_portSpin)
                edited.port = m_portSpin->value();
            if (m_mapEdit)
                edited.modbusMapFile = m_mapEdit->text().trimmed();
            edits.insert(row, edited);
        }
        // All edits go to the card in one call, and an empty string means they were accepted.
        error = m_card->applyTargetEdits(edits);
    }
    if (m_errorLabel) {
        m_errorLabel->setText(error);
        m_errorLabel->setVisible(!error.isEmpty());
    }
    return error.isEmpty();
}

void ConnectionsDialog::done(int result)
{
    if (m_closing)
        return;
    // Must be set before the address dialog is rejected: that emits finished, whose handler would
    // otherwise enable the table and buttons again. It also makes a second call to done() return
    // at once.
    m_closing = true;
    m_buttonBar->setEnabled(false);
    if (AppDialog *dialog = m_addressDialog.data()) {
        dialog->setEnabled(false);
        dialog->reject();
    }
    AppDialog::done(result);
}

} // namespace

// Returns null without a card. The dialog deletes itself on closing, so a caller that keeps the
// pointer should hold it guarded.
AppDialog *openTcpConnectionsDialog(TcpConfigCardWidget *card)
{
    if (!card)
        return nullptr;
    auto *dialog = new ConnectionsDialog(card, dialogParentWindow(card));
    dialog->open();
    return dialog;
}

} // namespace vtl
