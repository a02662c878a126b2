/*
 * Shows and edits the alarms held in a project's logic, always reading from the snapshot that
 * refresh() last stored. From there fillTable() filters the alarms into rows and showSelection()
 * loads the current row's alarm into the form. Changes travel the other way, as functions passed
 * to the edit callback of ProjectEdits that alter the Project they are given; the snapshot stays
 * as it is, so a result appears only after the next refresh(). m_currentId ties table, form and
 * edits together, and m_updating marks changes made by code so that they are not written back as
 * edits.
 */
#include "studio/logicpages/alarmspage.h"

#include "core/expr/expressionreferences.h"
#include "core/project/datapoints.h"
#include "gui/tablelook.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "studio/workspace/expressiontrial.h"
#include "studio/workspace/logicjson.h"
#include "studio/workspace/pointdialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QSplitter>
#include <QVBoxLayout>

namespace vtl {

namespace {

const QString kAlarms = QStringLiteral("alarms");
const QString kAlarmIdKey = QStringLiteral("id");

// The defaults equal the fallbacks in readAlarm(), so a default AlarmFields and one read from an
// empty object are the same.
struct AlarmFields
{
    QString id;
    QString condition;
    QString text;
    int level = 2;
    bool ackRequired = true;
};

// A missing key or a value of the wrong JSON type gives the fallback: an alarm holding only an id
// reads as level 2, acknowledgement required, with empty condition and text. The level is not
// limited here, so a stored 7 is returned as 7.
AlarmFields readAlarm(const QJsonObject &alarm)
{
    AlarmFields fields;
    fields.id = alarm.value(kAlarmIdKey).toString();
    fields.condition = alarm.value(QLatin1String("condition")).toString();
    fields.text = alarm.value(QLatin1String("text")).toString();
    fields.level = alarm.value(QLatin1String("level")).toInt(2);
    fields.ackRequired = alarm.value(QLatin1String("ackRequired")).toBool(true);
    return fields;
}

// Keeps the stored order and any duplicates; an entry without an id adds an empty string.
QStringList alarmIds(const QJsonArray &alarms)
{
    QStringList ids;
    for (const QJsonValue &value : alarms)
        ids.append(value.toObject().value(kAlarmIdKey).toString());
    return ids;
}

} // namespace

// The widgets get their starting values before any signal is connected, so building the page
// triggers neither filtering nor edits.
AlarmsPage::AlarmsPage(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    setObjectName(QStringLiteral("alarmsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *filters = new QHBoxLayout();
    m_search = new SableQt::LineEdit(this);
    m_search->setObjectName(QStringLiteral("alarmSearch"));
    m_search->setPlaceholderText(tr("搜索报警名称、条件或文字"));
    m_search->setClearButtonEnabled(true);
    m_levelFilter = new SableQt::ComboBox(this);
    m_levelFilter->setObjectName(QStringLiteral("alarmFilterLevel"));
    // The order is part of the filter: fillTable() compares the index with an alarm's level, so
    // index 2 must stay the entry for level 2 and index 0 the one that lets any level through.
    m_levelFilter->addItems({tr("全部级别"), tr("级别 1"), tr("级别 2"), tr("级别 3")});
    m_ackFilter = new SableQt::ComboBox(this);
    m_ackFilter->setObjectName(QStringLiteral("alarmFilterAck"));
    // fillTable() relies on these positions too: 1 keeps alarms that need acknowledgement, 2 those
    // that do not.
    m_ackFilter->addItems({tr("全部确认方式"), tr("需要确认"), tr("无需确认")});
    m_onlyIssues = new SableQt::CheckBox(tr("仅看异常"), this);
    m_onlyIssues->setObjectName(QStringLiteral("alarmsOnlyIssues"));
    const QString padding = QStringLiteral("QCheckBox { padding-right: 10px; }");
    SableQt::setCustomStyleSheet(m_onlyIssues, padding, padding);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_levelFilter);
    filters->addWidget(m_ackFilter);
    filters->addWidget(m_onlyIssues);
    layout->addLayout(filters);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new SableQt::TableWidget(left);
    m_table->setObjectName(QStringLiteral("projectAlarms"));
    setupTableView(m_table, 34);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({tr("名称"), tr("触发条件"), tr("级别"), tr("需要确认"), tr("报警文字")});
    QHeaderView *header = m_table->horizontalHeader();
    // Starting widths of columns 0 to 3, which the user can drag; the alarm text in column 4 takes
    // the remaining space.
    const int widths[] = {140, 240, 68, 88};
    for (int column = 0; column < 4; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        m_table->setColumnWidth(column, widths[column]);
    }
    header->setSectionResizeMode(4, QHeaderView::Stretch);
    leftLayout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout();
    auto *add = new SableQt::PushButton(tr("添加"), left);
    add->setObjectName(QStringLiteral("addAlarm"));
    auto *remove = new SableQt::PushButton(tr("删除所选"), left);
    remove->setObjectName(QStringLiteral("removeAlarm"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    leftLayout->addLayout(buttons);

    auto *scroll = new SableQt::ScrollArea(splitter);
    scroll->enableTransparentBackground(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_form = new QWidget(scroll);
    auto *formBox = new QVBoxLayout(m_form);
    auto *form = new QFormLayout();
    m_name = new SableQt::LineEdit(m_form);
    m_name->setObjectName(QStringLiteral("alarmId"));
    m_condition = new SableQt::LineEdit(m_form);
    m_condition->setObjectName(QStringLiteral("alarmCondition"));
    auto *threshold = new SableQt::PushButton(tr("按阈值生成条件"), m_form);
    m_level = new SableQt::SpinBox(m_form);
    m_level->setObjectName(QStringLiteral("alarmLevel"));
    m_level->setRange(1, 3);
    m_ack = new SableQt::CheckBox(tr("需要确认"), m_form);
    m_text = new SableQt::LineEdit(m_form);
    m_text->setObjectName(QStringLiteral("alarmText"));
    form->addRow(new SableQt::BodyLabel(tr("名称"), m_form), m_name);
    form->addRow(new SableQt::BodyLabel(tr("触发条件"), m_form), m_condition);
    form->addRow(threshold);
    form->addRow(new SableQt::BodyLabel(tr("级别"), m_form), m_level);
    form->addRow(m_ack);
    form->addRow(new SableQt::BodyLabel(tr("报警文字"), m_form), m_text);
    formBox->addLayout(form);
    m_issueLabel = new SableQt::CaptionLabel(m_form);
    m_issueLabel->setObjectName(QStringLiteral("alarmIssues"));
    m_issueLabel->setWordWrap(true);
    // Plain text keeps a character such as < in a message from being read as markup.
    m_issueLabel->setTextFormat(Qt::PlainText);
    formBox->addWidget(m_issueLabel);
    m_trial = new ExpressionTrial(m_form);
    m_trial->setObjectName(QStringLiteral("alarmExpressionTrial"));
    formBox->addWidget(m_trial);
    formBox->addWidget(new SableQt::StrongBodyLabel(tr("引用的数据点"), m_form));
    m_points = new SableQt::ListWidget(m_form);
    formBox->addWidget(m_points, 1);
    scroll->setWidget(m_form);
    splitter->addWidget(left);
    splitter->addWidget(scroll);
    splitter->setSizes({620, 400});
    layout->addWidget(splitter, 1);

    m_sound = new SableQt::CheckBox(tr("活动报警声音提醒（确认或消音后停止）"), this);
    m_sound->setObjectName(QStringLiteral("alarmSound"));
    layout->addWidget(m_sound);

    connect(m_search, &QLineEdit::textChanged, this, &AlarmsPage::fillTable);
    connect(m_levelFilter, &SableQt::ComboBox::currentIndexChanged, this, &AlarmsPage::fillTable);
    connect(m_ackFilter, &SableQt::ComboBox::currentIndexChanged, this, &AlarmsPage::fillTable);
    connect(m_onlyIssues, &QCheckBox::toggled, this, &AlarmsPage::fillTable);
    // fillTable() moves the selection several times while it works and calls showSelection()
    // itself at the end, so selection changes made under m_updating are skipped here.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_updating)
            showSelection();
    });
    connect(add, &QAbstractButton::clicked, this, &AlarmsPage::addAlarm);
    connect(remove, &QAbstractButton::clicked, this, &AlarmsPage::removeAlarm);
    // The name is taken only when editing finishes, because it is the key by which edits find the
    // alarm; storing each keystroke would rename the alarm to half-typed and possibly duplicate
    // names.
    connect(m_name, &QLineEdit::editingFinished, this, &AlarmsPage::checkName);
    connect(m_condition, &QLineEdit::textChanged, this,
            [this](const QString &text) { write(QStringLiteral("condition"), text, true); });
    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString &text) { write(QStringLiteral("text"), text, true); });
    connect(m_level, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int level) { write(QStringLiteral("level"), level, true); });
    // A toggle is complete in itself, so unlike the typed fields it passes no merge key.
    connect(m_ack, &QCheckBox::toggled, this,
            [this](bool checked) { write(QStringLiteral("ackRequired"), checked, false); });
    connect(threshold, &QAbstractButton::clicked, this, &AlarmsPage::buildThreshold);
    connect(m_sound, &QCheckBox::toggled, this, [this](bool checked) {
        // refresh() sets this box from the project; without the check that would come back as a
        // new edit.
        if (m_updating || !m_edits.edit)
            return;
        m_edits.edit(
            [checked](Project &project) { project.logic.insert(QStringLiteral("soundEnabled"), checked); },
            QString());
    });
    // An item's text is the referenced name itself, so it can be passed on as the key.
    auto request = [this](QListWidgetItem *item) {
        if (item)
            Q_EMIT pointRequested(item->text());
    };
    connect(m_points, &QListWidget::itemClicked, this, request);
    connect(m_points, &QListWidget::itemActivated, this, request);

    // With the snapshot still empty this disables the form until an alarm is selected.
    showSelection();
}

// findChildren() searches the whole tree by default, so the fields nested in the splitter and
// scroll area are covered as well as the direct children.
AlarmsPage::~AlarmsPage()
{
    // Children still signal while they go (a focused field finishes its editing); by then
    // this object is gone, so their connections to it end first.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Issues and snapshot are both replaced before fillTable() runs, since the rows, their tooltips
// and the issue filter draw on the two together.
void AlarmsPage::refresh(const Project &project, const ProjectIssues &issues)
{
    m_issues.clear();
    // Messages are grouped under the alarm id they name, in the order they arrive, so one alarm
    // can carry several.
    for (const ProjectIssue &issue : issues) {
        if (issue.subjectKind == ProjectIssue::Alarm)
            m_issues[issue.subject].append(issue.message);
    }
    m_snapshot = project;
    // The previous value is put back afterwards instead of false, so a call made while an outer
    // update is running leaves that guard in force.
    const bool wasUpdating = m_updating;
    m_updating = true;
    m_sound->setChecked(m_snapshot.logic.value(QLatin1String("soundEnabled")).toBool(false));
    m_updating = wasUpdating;
    fillTable();
}

// Existing rows and items are reused and only their text changes; the selection is found again by
// id, since an alarm's row depends on the filters.
void AlarmsPage::fillTable()
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    const QString search = m_search->text();
    const int levelFilter = m_levelFilter->currentIndex();
    const int ackFilter = m_ackFilter->currentIndex();
    const bool onlyIssues = m_onlyIssues->isChecked();
    int row = 0;
    int currentRow = -1;
    const QJsonArray alarms = m_snapshot.logic.value(kAlarms).toArray();
    for (const QJsonValue &value : alarms) {
        const AlarmFields alarm = readAlarm(value.toObject());
        const QStringList issues = m_issues.value(alarm.id);
        if (onlyIssues && issues.isEmpty())
            continue;
        if (levelFilter > 0 && levelFilter != alarm.level)
            continue;
        if ((ackFilter == 1 && !alarm.ackRequired) || (ackFilter == 2 && alarm.ackRequired))
            continue;
        // The line breaks stop a search from matching across two fields: with the name Pump1 and
        // the condition 0 > x, a search for 10 finds nothing. An empty search matches any alarm.
        const QString haystack = alarm.id + QLatin1Char('\n') + alarm.condition + QLatin1Char('\n') + alarm.text;
        if (!haystack.contains(search, Qt::CaseInsensitive))
            continue;
        // A row is added only when no earlier fill left one at this position.
        if (m_table->rowCount() == row)
            m_table->insertRow(row);
        const QString cells[] = {alarm.id, alarm.condition, QString::number(alarm.level),
                                 alarm.ackRequired ? tr("是") : tr("否"), alarm.text};
        const QString tip = issues.join(QLatin1Char('\n'));
        for (int column = 0; column < 5; ++column) {
            QTableWidgetItem *item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem();
                m_table->setItem(row, column, item);
            }
            item->setText(cells[column]);
            item->setToolTip(tip);
        }
        // Of several alarms with the same id the first shown is selected. An empty m_currentId
        // means no selection, so it must not match an alarm without a name.
        if (!m_currentId.isEmpty() && alarm.id == m_currentId && currentRow < 0)
            currentRow = row;
        ++row;
    }
    // Cuts rows left from a longer fill: with five rows before and three matches now, row is 3 and
    // the last two go.
    m_table->setRowCount(row);
    // When the filters hide the current alarm the selection is dropped, and showSelection() then
    // clears m_currentId and disables the form.
    if (currentRow >= 0)
        m_table->setCurrentCell(currentRow, 0);
    else
        m_table->setCurrentCell(-1, -1);
    m_updating = wasUpdating;
    showSelection();
}

// Takes the id from the first cell of the current row and looks the alarm up in the snapshot, not
// in the table's texts. Without a row or a match the fields show the defaults of an empty alarm.
void AlarmsPage::showSelection()
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    const int row = m_table->currentRow();
    const QTableWidgetItem *idItem = row >= 0 ? m_table->item(row, 0) : nullptr;
    const QString id = idItem ? idItem->text() : QString();
    // Must be worked out before m_currentId is overwritten; the name field below depends on it.
    const bool changed = id != m_currentId;
    m_currentId = id;
    m_form->setEnabled(!id.isEmpty());

    const QJsonArray alarms = m_snapshot.logic.value(kAlarms).toArray();
    const int index = id.isEmpty() ? -1 : indexOfItem(alarms, kAlarmIdKey, id);
    const AlarmFields alarm = readAlarm(index >= 0 ? alarms.at(index).toObject() : QJsonObject());
    // A name being typed is not stored until editing finishes, so a refresh of the same alarm must
    // not replace it while the field has focus. Moving to another alarm does replace it.
    if ((changed || !m_name->hasFocus()) && m_name->text() != alarm.id)
        m_name->setText(alarm.id);
    // setText() moves the cursor to the end, so equal text is left alone; otherwise a refresh
    // after a keystroke would pull the cursor away from the middle of the text.
    if (m_condition->text() != alarm.condition)
        m_condition->setText(alarm.condition);
    if (m_text->text() != alarm.text)
        m_text->setText(alarm.text);
    // The spin box limits the value to its range of 1 to 3, so a stored 7 shows as 3 here and as 7
    // in the table. m_updating keeps the limited value from being written to the project.
    m_level->setValue(alarm.level);
    m_ack->setChecked(alarm.ackRequired);
    m_issueLabel->setText(m_issues.value(id).join(QLatin1Char('\n')));
    m_trial->setExpression(m_condition->text(), m_snapshot.logic);

    const QStringList names = expressionReferences(m_condition->text());
    for (int i = 0; i < names.size(); ++i) {
        if (i < m_points->count())
            m_points->item(i)->setText(names.at(i));
        else
            m_points->addItem(names.at(i));
    }
    // takeItem() hands the item over to the caller, so it has to be deleted here. With three items
    // and two names, two are retitled and the last is deleted.
    while (m_points->count() > names.size())
        delete m_points->takeItem(m_points->count() - 1);
    m_updating = wasUpdating;
}

// Stores one value of the selected alarm through the edit callback. It does nothing while code is
// filling the form, without a selection, or without a callback.
void AlarmsPage::write(const QString &key, const QJsonValue &value, bool merge)
{
    if (m_updating || m_currentId.isEmpty() || !m_edits.edit)
        return;
    const QString id = m_currentId;
    // For example alarm/Alarm1/text: a key made of both id and field separates typing in another
    // field or another alarm. Passing both to a single arg() call keeps a %2 inside an id from
    // being replaced.
    const QString mergeKey = merge ? QStringLiteral("alarm/%1/%2").arg(id, key) : QString();
    m_edits.edit(
        [id, key, value](Project &project) {
            // The alarm is addressed by id in the project being edited, so filters and row
            // positions play no part.
            updateLogicItem(project, kAlarms, kAlarmIdKey, id, [&](QJsonObject &alarm) { alarm.insert(key, value); });
        },
        mergeKey);
}

// Surrounding spaces do not count: " Pump " is stored as "Pump", and adding only spaces to the
// current name writes nothing.
void AlarmsPage::checkName()
{
    if (m_updating || m_currentId.isEmpty())
        return;
    const QString name = m_name->text().trimmed();
    if (name == m_currentId)
        return;
    // The alarm's own id is in this list too, but an unchanged name has already returned above, so
    // a hit means a name that is taken.
    const QStringList ids = alarmIds(m_snapshot.logic.value(kAlarms).toArray());
    // A refused name is replaced by the current one, and the message stays until showSelection()
    // next rewrites the label.
    if (name.isEmpty() || ids.contains(name)) {
        const bool wasUpdating = m_updating;
        m_updating = true;
        m_name->setText(m_currentId);
        m_updating = wasUpdating;
        m_issueLabel->setText(tr("报警名称不能为空或重复"));
        return;
    }
    // The write has to come first, as it finds the alarm by the old name still in m_currentId. The
    // selection then looks for the new name, which the table holds only once it has been filled
    // from the edited project.
    write(kAlarmIdKey, name, false);
    selectAlarm(name, QString());
}

void AlarmsPage::addAlarm()
{
    if (!m_edits.edit)
        return;
    QString added;
    // The chosen name comes back through the reference, which relies on the function running
    // before edit() returns. If it does not run, added stays empty and nothing is selected.
    m_edits.edit(
        [&added](Project &project) {
            QJsonArray alarms = project.logic.value(kAlarms).toArray();
            // Compared with the ids of the project being edited, not of the snapshot, which may be
            // older.
            added = nextUniqueName(QStringLiteral("Alarm"), alarmIds(alarms));
            // The constant condition False keeps a new alarm inactive until a real condition is
            // entered.
            alarms.append(QJsonObject{{kAlarmIdKey, added},
                                      {QStringLiteral("condition"), QStringLiteral("False")},
                                      {QStringLiteral("level"), 2},
                                      {QStringLiteral("ackRequired"), true}});
            project.logic.insert(kAlarms, alarms);
        },
        QString());
    if (!added.isEmpty())
        selectAlarm(added, kAlarmIdKey);
}

// The position is looked up inside the edit, and an id that is no longer there leaves the logic
// untouched. At the next refresh the removed id has no row, unless a duplicate carries it, so the
// selection is cleared.
void AlarmsPage::removeAlarm()
{
    if (m_currentId.isEmpty() || !m_edits.edit)
        return;
    const QString id = m_currentId;
    m_edits.edit(
        [id](Project &project) {
            QJsonArray alarms = project.logic.value(kAlarms).toArray();
            const int index = indexOfItem(alarms, kAlarmIdKey, id);
            if (index < 0)
                return;
            alarms.removeAt(index);
            project.logic.insert(kAlarms, alarms);
        },
        QString());
}

// An empty result leaves the condition as it is. A generated condition replaces the whole text and
// passes no merge key, so it stays apart from typing.
void AlarmsPage::buildThreshold()
{
    const QString condition = editThresholdCondition(dataPointNames(m_snapshot.logic, false), window());
    if (!condition.isEmpty())
        write(QStringLiteral("condition"), condition, false);
}

// Looks among the rows shown first, so the user's filters are reset only if they hide the alarm.
void AlarmsPage::selectAlarm(const QString &id, const QString &slot)
{
    auto findRow = [this, &id] {
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const QTableWidgetItem *item = m_table->item(row, 0);
            if (item && item->text() == id)
                return row;
        }
        return -1;
    };
    int row = findRow();
    if (row < 0) {
        m_search->clear();
        m_levelFilter->setCurrentIndex(0);
        m_ackFilter->setCurrentIndex(0);
        m_onlyIssues->setChecked(false);
        // Each filter that really changed has run fillTable() through its signal, so the table now
        // lists the whole snapshot; an id still not found is not in it.
        row = findRow();
        if (row < 0)
            return;
    }
    // Selecting comes before focusing: the selection signal runs showSelection(), which enables
    // the form, and a disabled field cannot take focus.
    m_table->setCurrentCell(row, 0);
    // checkName() passes an empty slot after a rename, so that the focus stays where the user
    // moved it.
    if (slot.isEmpty())
        return;
    QWidget *target = m_condition;
    if (slot == kAlarmIdKey)
        target = m_name;
    else if (slot == QLatin1String("level"))
        target = m_level;
    else if (slot == QLatin1String("ackRequired"))
        target = m_ack;
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace vtl
