/*
 * Builds and drives the dialog that lists a source's CAN messages and signals, either to edit its
 * inline signals or to pick a message, one signal or several. The chosen source gives a DBC
 * database and a signal text; applySignalText turns them into the message list, refreshMessages
 * filters that list by the search, and fillSignalRows fills the table for the current message.
 * Each step ends by calling the next, so a change enters at the step it affects. The functions at
 * the end run the dialog modally and return what was picked.
 */
#include "studio/can/cansignaldialog_p.h"

#include "core/i18n/translator.h"

#include "gui/dialoghelpers.h"
#include "gui/frame/bitmapview.h"
#include "gui/tablelook.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/canbitmappanel.h"
#include "studio/can/cancaption.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Content narrower than this puts the bit map above the signal list instead of beside it.
constexpr int kNarrowBody = 850;
constexpr int kColumnCount = 6;
// One width fewer than there are columns: the last column stretches over what is left.
const int kColumnWidths[] = {185, 88, 68, 68, 108};

// A title from the caller wins over the mode, and editing wins over messageMode.
QString modeTitle(bool editable, bool messageMode, const QString &title)
{
    if (!title.isEmpty())
        return title;
    if (editable)
        return translateText("CAN 信号编辑");
    return messageMode ? translateText("选择 CAN 报文") : translateText("选择 CAN 信号");
}

// A title equal to the card id is not repeated. Title "Pump", card "c1" and label "A" give "Pump ·
// c1 · A"; without a title it reads "c1 · A".
QString sourceConnectionText(const CanSignalSource &source)
{
    const QString title = source.properties.value(QLatin1String("title")).toString();
    QString text = title.isEmpty() || title == source.cardId
        ? source.cardId
        : QStringLiteral("%1 \u00B7 %2").arg(title, source.cardId);
    if (!source.label.isEmpty())
        text += QStringLiteral(" \u00B7 ") + source.label;
    return text;
}

// How well a signal matches the wanted text: 2 for its full reference, 1 for its bare name, 0 for
// neither. Callers skip an empty preselect, which would otherwise match an empty name.
int preselectRank(const QString &preselect, const QString &key, const QString &name)
{
    if (preselect == key)
        return 2;
    return preselect == name ? 1 : 0;
}

} // namespace

// The order of the steps matters: the controls come first, the connection box is filled before
// connectReactions so that filling it starts no load, and one explicit load then applies
// currentText. A reaction connected earlier would load with nothing preselected. A maximumPicks of
// 0 or less means a single pick.
CanSignalDialog::CanSignalDialog(const Project *project, QList<CanSignalSource> sources, const DataRoute &route,
                                 const QString &currentText, bool editable, QWidget *parent, int maximumPicks,
                                 bool messageMode, const QString &title)
    : AppDialog(modeTitle(editable, messageMode, title), parent),
      m_project(project),
      m_sources(std::move(sources)),
      m_editable(editable),
      m_maximumPicks(qMax(0, maximumPicks)),
      m_messageMode(messageMode)
{
    setObjectName(editable ? QStringLiteral("canSignalEditor") : QStringLiteral("canSignalPicker"));
    setContentSize(QSize(1080, 620));
    if (editable)
        yesButton()->setText(translateText("保存"));
    else
        yesButton()->setText(messageMode ? translateText("选用报文") : translateText("选用信号"));
    // Editing needs a signal text that parses, several picks need at least one tick, and a single
    // pick needs a current row or message that currentPick accepts.
    setAcceptCheck([this] {
        if (m_editable)
            return m_parseError.isEmpty();
        if (m_maximumPicks > 0)
            return !m_picks.isEmpty();
        return currentPick().has_value();
    });

    buildControls();
    if (m_connection) {
        int current = -1;
        for (int i = 0; i < m_sources.size(); ++i) {
            const CanSignalSource &source = m_sources.at(i);
            m_connection->addItem(sourceConnectionText(source), QIcon(), source.cardId);
            // The first source that matches the route is kept. A route without an endpoint matches
            // on the card alone, so it lands on that card's first source.
            if (current < 0 && source.cardId == route.cardId
                && (route.endpoint.isEmpty() || source.endpoint == route.endpoint)) {
                current = i;
            }
        }
        // A route that matches nothing starts at the first source; with no sources there is no
        // current entry.
        m_connection->setCurrentIndex(current >= 0 ? current : (m_sources.isEmpty() ? -1 : 0));
        m_connection->setEnabled(m_sources.size() > 1);
    }
    connectReactions();
    loadSourceSignals(currentText);
    // Each inline signal starts out mapped to its own reference. This has to follow
    // loadSourceSignals, which fills m_inlineSignals.
    if (m_editable) {
        for (const CanSignalLine &line : std::as_const(m_inlineSignals)) {
            const QString key = canSignalRefText(line.id, line.signal.name);
            m_renameMap.insert(key, key);
        }
    }
}

CanSignalDialog::~CanSignalDialog() = default;

// Creates the controls without connecting the ones that feed the lists. Some exist in one mode
// alone: the connection box when picking, the add, edit and remove buttons when editing, so code
// shared by the modes has to test m_connection before using it.
void CanSignalDialog::buildControls()
{
    QWidget *content = widget();
    QVBoxLayout *layout = viewLayout();

    auto *top = new QHBoxLayout;
    if (!m_editable) {
        top->addWidget(new SableQt::BodyLabel(translateText("来源连接"), content));
        m_connection = new SableQt::ComboBox(content);
        m_connection->setObjectName(QStringLiteral("canSignalConnection"));
        m_connection->setAccessibleName(translateText("来源连接"));
        top->addWidget(m_connection, 1);
    }
    top->addWidget(new SableQt::BodyLabel(translateText("报文 ID"), content));
    m_messageIds = new SableQt::ComboBox(content);
    m_messageIds->setObjectName(QStringLiteral("canSignalId"));
    m_messageIds->setAccessibleName(translateText("报文 ID"));
    top->addWidget(m_messageIds, 1);
    m_search = new SableQt::SearchLineEdit(content);
    m_search->setObjectName(QStringLiteral("canSignalSearch"));
    m_search->setPlaceholderText(translateText("搜索报文 ID / 名称 / 信号"));
    m_search->setClearButtonEnabled(true);
    top->addWidget(m_search, 1);
    if (m_editable) {
        auto *editText = new SableQt::TransparentPushButton(content);
        editText->setObjectName(QStringLiteral("canSignalEditText"));
        editText->setText(translateText("编辑文本…"));
        connect(editText, &QPushButton::clicked, this, [this] { this->editText(); });
        top->addWidget(editText);
    }
    layout->addLayout(top);

    if (m_maximumPicks > 0) {
        auto *hint = newCanCaption(content);
        hint->setObjectName(QStringLiteral("canSignalPickHint"));
        hint->setText(translateText("勾选要添加的信号，可切换连接或报文 ID 继续选择。最多添加 %1 路。").arg(m_maximumPicks));
        layout->addWidget(hint);
    }

    // Starts hidden; showCanCaption shows it once there is a text to report.
    m_status = newCanCaption(content);
    m_status->setObjectName(QStringLiteral("canSignalStatus"));
    m_status->hide();
    layout->addWidget(m_status);

    auto *sampleRow = new QHBoxLayout;
    auto *sampleLabel = new SableQt::BodyLabel(translateText("样例报文"), content);
    m_sample = new SableQt::LineEdit(content);
    m_sample->setObjectName(QStringLiteral("canSignalSample"));
    m_sample->setAccessibleName(sampleLabel->text());
    m_sample->setPlaceholderText(translateText("HEX 数据或带 ID 的报文，如 01 20 或 201#0120"));
    m_sample->setClearButtonEnabled(true);
    sampleLabel->setBuddy(m_sample);
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(m_sample, 1);
    layout->addLayout(sampleRow);

    m_sampleStatus = newCanCaption(content);
    m_sampleStatus->setObjectName(QStringLiteral("canSignalSampleStatus"));
    m_sampleStatus->hide();
    layout->addWidget(m_sampleStatus);

    // resizeEvent turns this layout between a row and a column. Side by side, the bit map and the
    // list share the width 5 to 6.
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    m_body->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    auto *bitsTitle = new SableQt::StrongBodyLabel(translateText("CAN 报文位图"), content);
    bitsTitle->setMinimumHeight(32);
    left->addWidget(bitsTitle);
    m_bitMap = canSignalBitMapPanel(content);
    left->addWidget(m_bitMap, 1);
    m_body->addLayout(left, 5);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *rowsTitle = new SableQt::StrongBodyLabel(translateText("信号列表"), content);
    rowsTitle->setMinimumHeight(32);
    header->addWidget(rowsTitle, 1);
    if (m_editable) {
        const auto button = [content, header](const QString &text, const QString &name) {
            auto *b = new SableQt::PushButton(content);
            b->setText(text);
            b->setObjectName(name);
            header->addWidget(b);
            return b;
        };
        m_add = button(translateText("添加信号"), QStringLiteral("canSignalAdd"));
        m_edit = button(translateText("编辑信号"), QStringLiteral("canSignalEdit"));
        m_remove = button(translateText("删除信号"), QStringLiteral("canSignalRemove"));
    }
    right->addLayout(header);

    m_table = new SableQt::TableWidget(content);
    m_table->setObjectName(QStringLiteral("canSignalRows"));
    m_table->setAccessibleName(translateText("信号列表"));
    setupTableView(m_table, 30);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setColumnCount(kColumnCount);
    m_table->setHorizontalHeaderLabels({translateText("信号"), translateText("定义来源"), translateText("起始位"),
                                        translateText("位长度"), translateText("字节序"), translateText("解析值")});
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setMinimumSectionSize(52);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c)
        setColumnWidthFittingHeader(m_table, c, kColumnWidths[c]);
    enableHorizontalWheel(m_table);
    right->addWidget(m_table, 1);

    m_details = newCanCaption(content);
    m_details->setObjectName(QStringLiteral("canSignalDetails"));
    m_details->hide();
    right->addWidget(m_details);
    m_body->addLayout(right, 6);
    layout->addLayout(m_body, 1);
}

// Runs once the connection box is filled. Each reaction starts at the earliest step its change
// affects: a new connection reloads everything, a search filters the messages again, and a new
// message ID refills the rows alone.
void CanSignalDialog::connectReactions()
{
    // No key is given, so the current message stays selected as long as the search still lists it.
    connect(m_search, &QLineEdit::textChanged, this, [this] { refreshMessages(std::nullopt, QString()); });
    if (m_connection) {
        // The sample is applied again after the load because its text stays while the signals it
        // is read with change.
        connect(m_connection, &SableQt::ComboBox::currentIndexChanged, this, [this] {
            loadSourceSignals(QString());
            applySampleText();
        });
    }
    connect(m_messageIds, &SableQt::ComboBox::currentIndexChanged, this, [this] { fillSignalRows(QString()); });
    connect(m_sample, &QLineEdit::textChanged, this, [this] { applySampleText(); });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { refreshSignalDetails(true); });
    // Connected for several picks alone, as the check boxes exist in no other mode. fillSignalRows
    // blocks the table's signals, so ticks it restores do not count as the user's.
    if (m_maximumPicks > 0)
        connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { togglePick(item); });
    // When editing, a double click opens inline rows only; a DBC row has line -1 and stays
    // read-only. For a single pick it presses the accept button, so the accept check still
    // applies. With several picks it does nothing.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (m_editable) {
            if (row >= 0 && row < m_rows.size() && m_rows.at(row).line >= 0)
                editSignal(row);
        } else if (m_maximumPicks == 0 && yesButton()->isEnabled()) {
            yesButton()->click();
        }
    });
    connect(m_bitMap, &BitMapView::bitClicked, this, [this](int bit) { selectSignalAtBit(bit); });
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            [this] { refreshSignalDetails(false); });
    if (m_editable) {
        // Row -1 asks for a new signal, while the edit button passes the current row.
        connect(m_add, &QPushButton::clicked, this, [this] { editSignal(-1); });
        connect(m_edit, &QPushButton::clicked, this, [this] { editSignal(m_table->currentRow()); });
        connect(m_remove, &QPushButton::clicked, this, [this] { removeSignal(); });
    }
}

// The editor has no connection box and works on the first source. An index out of range gives an
// empty source, static so that the returned reference stays valid; a reference into m_sources
// lasts while that list is unchanged.
const CanSignalSource &CanSignalDialog::currentSource() const
{
    static const CanSignalSource none;
    const int index = m_connection ? m_connection->currentIndex() : 0;
    return index >= 0 && index < m_sources.size() ? m_sources.at(index) : none;
}

// The box lists the messages that pass the search, so its index counts in m_shownKeys and not in
// m_messageKeys. The two must be refilled together.
std::optional<CanId> CanSignalDialog::currentKey() const
{
    const int index = m_messageIds->currentIndex();
    if (index < 0 || index >= m_shownKeys.size())
        return std::nullopt;
    return m_shownKeys.at(index);
}

// Passes no key on, so the message comes from preselect. If that matches nothing, refreshMessages
// falls back to the message current until now, which keeps the same ID selected across a change of
// connection when the new source lists it too.
void CanSignalDialog::loadSourceSignals(const QString &preselect)
{
    const CanSignalSource &source = currentSource();
    // An error of the previous connection must not outlast the switch: currentPick and the check
    // boxes both require this to be empty.
    m_dbcError.clear();
    m_database = loadCanDatabase(m_project, source.properties.value(QLatin1String("dbcFile")).toString(), &m_dbcError);
    applySignalText(source.properties.value(QLatin1String("canSignals")).toString(), std::nullopt, preselect);
}

// Rebuilds everything that depends on the signal text, then chooses the message to select. A text
// that does not parse leaves no inline signals but keeps the DBC messages listed, with the error
// held in m_parseError to stop the dialog from being accepted.
void CanSignalDialog::applySignalText(const QString &text, std::optional<CanId> key, const QString &preselect)
{
    m_signalText = text;
    m_parseError.clear();
    std::optional<QList<CanSignalLine>> lines = parseCanSignalLines(text, &m_parseError);
    m_inlineSignals = lines ? *lines : QList<CanSignalLine>();
    // Holds positions in m_inlineSignals grouped by message ID, so it is rebuilt whenever that
    // list is replaced.
    m_inlineById.clear();
    for (int i = 0; i < m_inlineSignals.size(); ++i)
        m_inlineById[m_inlineSignals.at(i).id].append(i);
    m_signalSet = loadCanSignalSet(m_database, text, &m_parseError);
    // The second load passes no error pointer, so the reason the first one failed stays in
    // m_parseError.
    if (!m_signalSet)
        m_signalSet = loadCanSignalSet(m_database, QString());

    m_messageKeys.clear();
    m_messageLabels.clear();
    m_listedKeys.clear();
    // A match for preselect replaces the given key. Only a higher rank replaces an earlier match:
    // for "Speed", A.Speed and B.Speed both rank 1 and message A stays selected; for "B.Speed",
    // the second ranks 2 and selects message B.
    std::optional<CanId> selected = key;
    int best = 0;
    if (m_database) {
        for (const CanMessageDef &message : m_database->messages) {
            const CanId id{message.id, message.extended};
            addMessageEntry(id, message.name);
            if (m_messageMode && preselect == message.name)
                selected = id;
            if (preselect.isEmpty())
                continue;
            for (const CanSignalDef &signal : message.signals) {
                const int rank = preselectRank(preselect, message.name + QLatin1Char('.') + signal.name, signal.name);
                if (rank > best) {
                    selected = id;
                    best = rank;
                }
            }
        }
    }
    // Comes after the database so that an ID known there is listed with its message name; an
    // inline line for the same ID adds no second entry. The ranking carries on from the DBC
    // signals, so at equal rank the DBC match stays.
    for (const CanSignalLine &line : std::as_const(m_inlineSignals)) {
        addMessageEntry(line.id, QString());
        if (preselect.isEmpty())
            continue;
        const int rank = preselectRank(preselect, canSignalRefText(line.id, line.signal.name), line.signal.name);
        if (rank > best) {
            selected = line.id;
            best = rank;
        }
    }
    // A text that reads as a CAN ID names the message directly and overrides a match by name.
    if (m_messageMode) {
        if (const std::optional<CanId> id = parseCanId(preselect))
            selected = id;
    }
    refreshMessages(selected, preselect);
}

// The first entry for an ID wins. Keys and labels are appended together, since keyMatchesSearch
// and refreshMessages use one index for both.
void CanSignalDialog::addMessageEntry(const CanId &id, const QString &name)
{
    if (m_listedKeys.contains(id))
        return;
    m_listedKeys.insert(id);
    m_messageKeys.append(id);
    const QString idText = formatCanId(id);
    m_messageLabels.append(name.isEmpty() ? idText : QString(idText + QStringLiteral(" \u00B7 ") + name));
}

// A message is listed when its label or the name of one of its DBC or inline signals contains the
// search, whatever the case. An empty search lists them all.
bool CanSignalDialog::keyMatchesSearch(int index, const QString &search) const
{
    if (search.isEmpty() || m_messageLabels.at(index).contains(search, Qt::CaseInsensitive))
        return true;
    const CanId &id = m_messageKeys.at(index);
    if (m_database) {
        if (const CanMessageDef *message = m_database->messageByExactId(id)) {
            for (const CanSignalDef &signal : message->signals) {
                if (signal.name.contains(search, Qt::CaseInsensitive))
                    return true;
            }
        }
    }
    for (int i : m_inlineById.value(id)) {
        if (m_inlineSignals.at(i).signal.name.contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Lists the messages that pass the search and selects key, or the current message without one, or
// the first listed if neither is there. With A and B listed and B current, a search that hides B
// moves the selection to A.
void CanSignalDialog::refreshMessages(std::optional<CanId> key, const QString &preselect)
{
    const QString search = m_search->text().trimmed();
    // Has to be read before m_shownKeys is cleared, because currentKey looks the box's index up in
    // it.
    if (!key)
        key = currentKey();
    m_shownKeys.clear();
    QStringList labels;
    for (int i = 0; i < m_messageKeys.size(); ++i) {
        if (keyMatchesSearch(i, search)) {
            m_shownKeys.append(m_messageKeys.at(i));
            labels.append(m_messageLabels.at(i));
        }
    }
    {
        // Clearing and filling the box changes its index, and each change would fill the table
        // from a half-built list. The rows are filled once, at the end.
        const QSignalBlocker blocker(m_messageIds);
        m_messageIds->clear();
        for (const QString &label : std::as_const(labels))
            m_messageIds->addItem(label);
        const int position = key ? int(m_shownKeys.indexOf(*key)) : -1;
        m_messageIds->setCurrentIndex(position >= 0 ? position : (m_shownKeys.isEmpty() ? -1 : 0));
        m_messageIds->setEnabled(m_messageIds->count() > 0);
    }

    // An error in the signal text comes before one from the DBC file, and both before the hints
    // about an empty list, which are not shown as problems.
    if (!m_parseError.isEmpty())
        showCanCaption(m_status, m_parseError, true);
    else if (!m_dbcError.isEmpty())
        showCanCaption(m_status, m_dbcError, true);
    else if (m_messageKeys.isEmpty())
        showCanCaption(m_status, translateText("请先加载 DBC 或定义 CAN 信号"), false);
    else if (m_shownKeys.isEmpty())
        showCanCaption(m_status, translateText("没有匹配的报文或信号"), false);
    else
        showCanCaption(m_status, QString(), false);

    fillSignalRows(preselect);
}

// Lists the current message's DBC signals, then its inline ones. A DBC row gets line -1, which
// marks it read-only; an inline row keeps its line from the signal text.
void CanSignalDialog::fillSignalRows(const QString &preselect)
{
    m_rows.clear();
    const std::optional<CanId> key = currentKey();
    const QString search = m_search->text().trimmed();
    // A search that matches the message itself lists all its signals; otherwise only matching
    // names are listed. For a message labelled "Engine", "engine" keeps every row, while "rpm"
    // keeps just the signals with rpm in their name.
    const bool everySignal = search.isEmpty() || m_messageIds->currentText().contains(search, Qt::CaseInsensitive);
    const auto listed = [&](const QString &name) { return everySignal || name.contains(search, Qt::CaseInsensitive); };
    if (key) {
        if (const CanMessageDef *message = m_database ? m_database->messageByExactId(*key) : nullptr) {
            for (const CanSignalDef &signal : message->signals) {
                if (listed(signal.name))
                    m_rows.append({signal, message->name + QLatin1Char('.') + signal.name, -1});
            }
        }
        for (int i : m_inlineById.value(*key)) {
            const CanSignalLine &line = m_inlineSignals.at(i);
            if (listed(line.signal.name))
                m_rows.append({line.signal, canSignalRefText(line.id, line.signal.name), line.line});
        }
    }

    // Holds to the end of the function, so neither the ticks set below nor the new current cell
    // set off togglePick or a refresh halfway. The two refreshes at the end stand in for the
    // blocked signals.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_rows.size()));
    // While the signal text or the DBC file has an error nothing can be ticked, in line with
    // currentPick, which then gives nothing.
    const bool checkable = m_maximumPicks > 0 && m_parseError.isEmpty() && m_dbcError.isEmpty();
    const QString dbcText = m_editable ? translateText("DBC · 只读") : QStringLiteral("DBC");
    for (int r = 0; r < m_rows.size(); ++r) {
        const CanSignalRow &row = m_rows.at(r);
        const QString texts[kColumnCount] = {row.signal.name,
                                             row.line >= 0 ? translateText("内联") : dbcText,
                                             QString::number(row.signal.startBit),
                                             QString::number(row.signal.bitLength),
                                             row.signal.motorola ? QStringLiteral("Motorola") : QStringLiteral("Intel"),
                                             QString()};
        for (int c = 0; c < kColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Items are user-checkable by default; only the first column gets that back, and only
            // when picks are allowed.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            m_table->setItem(r, c, item);
        }
        if (checkable) {
            QTableWidgetItem *first = m_table->item(r, 0);
            first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
            // Rows are rebuilt for every message and search, so the tick is restored from the
            // picks made so far.
            first->setCheckState(pickIndex(row.key) >= 0 ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Starts at the first row and looks for preselect. A full reference beats a bare name, and
    // among rows that share the name the last one wins: with "Speed" at rows 0 and 3, preselect
    // "Speed" selects row 3, while the full reference of row 0 selects row 0. The loop body runs
    // only with rows present, so current is a valid index there.
    int current = m_rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).key == preselect)
            current = r;
        else if (m_rows.at(r).signal.name == preselect && m_rows.at(current).key != preselect)
            current = r;
    }
    if (current >= 0)
        m_table->setCurrentCell(current, 0);
    refreshSampleStatus();
    refreshSignalDetails(true);
}

// Gives nothing while an error stands, and nothing in the editor, which has no connection box. In
// messageMode the pick holds the message ID and its label, so no signal row is needed; otherwise
// it holds the current row's reference and name.
std::optional<CanSignalPick> CanSignalDialog::currentPick() const
{
    if (!m_parseError.isEmpty() || !m_dbcError.isEmpty() || !m_connection || m_connection->currentIndex() < 0)
        return std::nullopt;
    const CanSignalSource &source = currentSource();
    if (m_messageMode) {
        const std::optional<CanId> key = currentKey();
        if (!key)
            return std::nullopt;
        return CanSignalPick{source.cardId, formatCanId(*key), m_messageIds->currentText(), source.endpoint};
    }
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return CanSignalPick{source.cardId, m_rows.at(row).key, m_rows.at(row).signal.name, source.endpoint};
}

void CanSignalDialog::resizeEvent(QResizeEvent *event)
{
    AppDialog::resizeEvent(event);
    // The constructor sets the content size before buildControls creates the layout, so a resize
    // may arrive without one. At 849 the parts are stacked, at 850 they are side by side.
    if (m_body)
        m_body->setDirection(widget()->width() < kNarrowBody ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Entry points.

namespace {

// Runs the dialog for one pick and gives nothing when it is cancelled. The 0 passed as
// maximumPicks selects single picking.
std::optional<CanSignalPick> runSinglePick(const Project *project, QList<CanSignalSource> sources,
                                           const DataRoute &route, const QString &currentText, QWidget *parent,
                                           bool messageMode, const QString &title)
{
    QPointer<CanSignalDialog> dialog = new CanSignalDialog(project, std::move(sources), route, currentText, false,
                                                           dialogParentWindow(parent), 0, messageMode, title);
    std::optional<CanSignalPick> pick;
    // The second test comes after exec because the dialog may be destroyed while its event loop
    // runs. The pick must be read before the delete below.
    if (dialog->exec() == QDialog::Accepted && dialog)
        pick = dialog->currentPick();
    delete dialog; // a parent gone during the nested loop has taken it already
    return pick;
}

// Without onlyRoute the sources are collected for an empty route. The dialog still gets the
// caller's route and starts at the source that matches it.
QList<CanSignalSource> pickerSources(const QJsonArray &widgets, const DataRoute &route, bool onlyRoute)
{
    return collectCanSignalSources(widgets, onlyRoute ? route : DataRoute());
}

} // namespace

// currentText may be a message ID or a message name; the dialog tries both to find the message to
// start at.
std::optional<CanSignalPick> chooseCanMessage(const Project *project, const QJsonArray &widgets,
                                              const DataRoute &route, const QString &currentText, QWidget *parent,
                                              bool onlyRoute)
{
    return runSinglePick(project, pickerSources(widgets, route, onlyRoute), route, currentText, parent, true,
                         QString());
}

// currentText may be a full signal reference or a bare signal name, the reference being the
// stronger match.
std::optional<CanSignalPick> chooseCanSignal(const Project *project, const QJsonArray &widgets,
                                             const DataRoute &route, const QString &currentText, QWidget *parent,
                                             bool onlyRoute)
{
    return runSinglePick(project, pickerSources(widgets, route, onlyRoute), route, currentText, parent, false,
                         QString());
}

QList<CanSignalPick> chooseCanSignals(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                                      int maximumPicks, QWidget *parent)
{
    // The route decides only which connection is current at the start; the sources are collected
    // without it, so picks can come from several connections. With no current text, no signal is
    // preselected.
    QPointer<CanSignalDialog> dialog =
        new CanSignalDialog(project, collectCanSignalSources(widgets, DataRoute()), route, QString(), false,
                            dialogParentWindow(parent), maximumPicks, false, QString());
    QList<CanSignalPick> picks;
    if (dialog->exec() == QDialog::Accepted && dialog)
        picks = dialog->picks();
    delete dialog;
    return picks;
}

// Offers the sources of one card alone, by wrapping it in a list of its own.
std::optional<CanSignalPick> pickCanMappingReference(const Project *project, const QJsonObject &cardWidget,
                                                     const QString &cardId, const QTableWidget *table,
                                                     QWidget *parent, bool messageMode, int column,
                                                     const QString &currentText)
{
    // With the endpoint left empty, the dialog starts at the card's first source, whatever its
    // endpoint.
    const DataRoute route{cardId, QString()};
    // The column's header text becomes the dialog's title. Without a table or a header item the
    // title is empty and the dialog uses the one for its mode.
    const QTableWidgetItem *header = table ? table->horizontalHeaderItem(column) : nullptr;
    return runSinglePick(project, collectCanSignalSources(QJsonArray{cardWidget}, route), route, currentText,
                         parent, messageMode, header ? header->text() : QString());
}

} // namespace vtl
