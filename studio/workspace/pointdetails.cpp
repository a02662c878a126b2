/*
 * Shows and edits the data points selected in the workspace: an empty page, a form for one point,
 * or a batch form for several. Project data comes in through showSelection, which fills the fields
 * with m_loading set so that the signals this raises are not taken for user input. Input goes the
 * other way as functions passed to m_edits.edit, which change the Project they are given. Edits
 * made per keystroke carry a key naming the point and field, while one-off edits carry an empty
 * key. Switching the mode or type, renaming and batch changes are one-off edits.
 */
#include "studio/workspace/pointdetails.h"

#include "core/binding/valueconversion.h"
#include "core/expr/expressionreferences.h"
#include "core/project/datapoints.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "studio/workspace/devicepointform.h"
#include "studio/workspace/expressiontrial.h"
#include "studio/workspace/logicjson.h"
#include "studio/workspace/pointtablemodel.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QListWidgetItem>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace vtl {

namespace {

// Each reference row stores the kind and key of the object it leads to under these roles;
// showReferences writes them and the click handler in singlePanel reads them.
constexpr int kKindRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;
// 24 * 60 * 60 * 1000 milliseconds, which is one day.
constexpr int kMaxValidityMs = 86400000;

SableQt::EditableComboBox *groupComboBox(QWidget *parent)
{
    auto *box = new SableQt::EditableComboBox(parent);
    box->setPlaceholderText(PointDetails::tr("未分类"));
    return box;
}

// Trimmed text as a JSON string; undefined (which removes the key) when nothing is left.
QJsonValue trimmedTextValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(trimmed);
}

// QLineEdit::setText moves the cursor to the end and drops the undo history. Skipping equal text
// lets a refresh that only echoes the user's typing leave the cursor where it is.
void setTextIfChanged(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// Removes the keys of every mode before adding the one the new mode starts with, so nothing from
// the old mode stays behind. Name, group and unit are not touched. The mode number is a PointKind
// value.
void resetPointForMode(QJsonObject &point, int mode)
{
    for (const char *key : {"initialValue", "expression", "staleAfterMs", "binding"})
        point.remove(QLatin1String(key));
    if (mode == int(PointKind::Device))
        point.insert(QStringLiteral("binding"), QJsonObject());
    else if (mode == int(PointKind::Formula))
        point.insert(QStringLiteral("expression"), QStringLiteral("0"));
    else
        point.insert(QStringLiteral("initialValue"), 0);
}

// The result is an index into the parameter type box: 0 number, 1 boolean, 2 text. Anything that
// is neither a number nor a boolean, a missing value included, counts as text.
int parameterTypeOf(const QJsonValue &value)
{
    if (value.isDouble())
        return 0;
    if (value.isBool())
        return 1;
    return 2;
}

// Rebuilding the list can change the edit text, so the text is saved first and put back last, even
// when it is not among the groups. The empty first entry lets the user pick no group.
void fillGroupBox(SableQt::EditableComboBox *box, const QStringList &groups)
{
    const QString text = box->currentText();
    box->clear();
    box->addItem(QString());
    box->addItems(groups);
    box->setCurrentText(text);
}

} // namespace

// Null means that the text does not fit the type, and callers must not store it. For type 0,
// "12.5" gives 12.5 and "abc" gives null. Text of type 2 is taken as it is, so it never yields
// null.
QJsonValue parseParameterValue(int type, const QString &text)
{
    if (type == 0) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    if (type == 1) {
        const std::optional<bool> flag = variantToBool(text);
        return flag ? QJsonValue(*flag) : QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(text);
}

PointDetails::PointDetails(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    setObjectName(QStringLiteral("pointDetails"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    m_title = new SableQt::StrongBodyLabel(this);
    layout->addWidget(m_title);
    m_pages = new QStackedWidget(this);
    // The page order is fixed by showSelection, which uses the number of selected points, capped
    // at 2, as the index: empty, single, batch.
    m_pages->addWidget(new QWidget(m_pages));
    m_pages->addWidget(singlePanel());
    m_pages->addWidget(batchPanel());
    layout->addWidget(m_pages, 1);
    m_title->setText(tr("选择数据点以查看详情"));
}

PointDetails::~PointDetails() = default;

// Builds the form for one point. The field signals are connected at the end, so index changes
// caused by filling the combo boxes during construction do not reach the slots that edit the
// project.
QWidget *PointDetails::singlePanel()
{
    auto *page = new QWidget(m_pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout();
    m_name = new SableQt::LineEdit(page);
    m_name->setObjectName(QStringLiteral("pointName"));
    m_group = groupComboBox(page);
    m_group->setObjectName(QStringLiteral("pointGroup"));
    m_unit = new SableQt::LineEdit(page);
    m_unit->setObjectName(QStringLiteral("pointUnit"));
    m_mode = new SableQt::ComboBox(page);
    m_mode->setObjectName(QStringLiteral("pointMode"));
    // The item order has to follow the numeric values of PointKind, because fillSingle uses the
    // kind as an index and switchMode takes the index as a kind. The pages of m_modes are added in
    // the same order for the same reason.
    for (PointKind kind : {PointKind::Device, PointKind::Formula, PointKind::Parameter})
        m_mode->addItem(pointKindText(kind));
    form->addRow(tr("名称"), m_name);
    form->addRow(tr("分类"), m_group);
    form->addRow(tr("单位"), m_unit);
    form->addRow(tr("取值方式"), m_mode);
    column->addLayout(form);
    m_hint = new SableQt::CaptionLabel(page);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    auto *scroll = new SableQt::ScrollArea(page);
    scroll->enableTransparentBackground();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 5, 0);
    m_modes = new QStackedWidget(inner);

    m_deviceForm = new DevicePointForm(m_modes);
    m_deviceForm->setMinimumHeight(290);
    connect(m_deviceForm, &DevicePointForm::workspaceRequested, this, &PointDetails::workspaceRequested);
    m_deviceForm->relayWorkspaceRequests();
    m_modes->addWidget(m_deviceForm);

    auto *expressionPage = new QWidget(m_modes);
    auto *expressionLayout = new QVBoxLayout(expressionPage);
    expressionLayout->setContentsMargins(0, 0, 0, 0);
    expressionLayout->addWidget(new SableQt::BodyLabel(tr("计算表达式"), expressionPage));
    m_expression = new SableQt::LineEdit(expressionPage);
    m_expression->setObjectName(QStringLiteral("pointExpression"));
    expressionLayout->addWidget(m_expression);
    m_trial = new ExpressionTrial(expressionPage);
    m_trial->setObjectName(QStringLiteral("pointExpressionTrial"));
    expressionLayout->addWidget(m_trial);
    expressionLayout->addStretch(1);
    m_modes->addWidget(expressionPage);

    auto *parameterPage = new QWidget(m_modes);
    auto *parameterForm = new QFormLayout(parameterPage);
    m_parameterType = new SableQt::ComboBox(parameterPage);
    m_parameterType->setObjectName(QStringLiteral("parameterType"));
    // These positions are the type numbers that parameterTypeOf returns and parseParameterValue
    // and switchParameterType expect.
    m_parameterType->addItems({tr("数值"), tr("布尔"), tr("文本")});
    m_parameterInitial = new SableQt::LineEdit(parameterPage);
    m_parameterInitial->setObjectName(QStringLiteral("parameterInitial"));
    parameterForm->addRow(tr("数据类型"), m_parameterType);
    parameterForm->addRow(tr("初始值"), m_parameterInitial);
    m_modes->addWidget(parameterPage);

    innerLayout->addWidget(m_modes, 1);
    innerLayout->addWidget(new SableQt::StrongBodyLabel(tr("上下游引用"), inner));
    m_references = new SableQt::ListWidget(inner);
    m_references->setObjectName(QStringLiteral("pointReferences"));
    m_references->setWordWrap(true);
    m_references->setMinimumHeight(80);
    innerLayout->addWidget(m_references);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    connect(m_name, &QLineEdit::editingFinished, this, &PointDetails::rename);
    // The group is written when editing ends or an entry is picked, not per keystroke; otherwise
    // every partly typed name would be passed to addDataPointGroup.
    const auto writeGroup = [this] {
        write(QStringLiteral("group"), trimmedTextValue(m_group->currentText()), false);
    };
    connect(m_group, &QLineEdit::editingFinished, this, writeGroup);
    connect(m_group, &SableQt::EditableComboBox::activated, this, writeGroup);
    // The unit is stored untrimmed while it is typed. With trimming, typing "m " would store "m",
    // and the next refresh would take the space away under the cursor.
    connect(m_unit, &QLineEdit::textChanged, this, [this](const QString &text) {
        write(QStringLiteral("unit"), text.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(text), true);
    });
    connect(m_expression, &QLineEdit::textChanged, this,
            [this](const QString &text) { write(QStringLiteral("expression"), text, true); });
    connect(m_mode, &SableQt::ComboBox::currentIndexChanged, this, &PointDetails::switchMode);
    connect(m_parameterType, &SableQt::ComboBox::currentIndexChanged, this, &PointDetails::switchParameterType);
    connect(m_parameterInitial, &QLineEdit::textChanged, this, &PointDetails::editInitialValue);
    // The form reports the project before and after its own change, and the pair is merged into
    // the project handed to the edit. Both are captured by value, so the function does not depend
    // on the lifetime of the signal's arguments. An empty field name leaves the key empty.
    connect(m_deviceForm, &DevicePointForm::edited, this,
            [this](const Project &before, const Project &after, const QString &field) {
                if (m_loading || m_selection.size() != 1)
                    return;
                const QString key = field.isEmpty() ? QString()
                                                    : QStringLiteral("device/%1/%2").arg(m_selection.first(), field);
                m_edits.edit([before, after](Project &project) { project.mergeChanges(before, after); }, key);
            });
    const auto follow = [this](QListWidgetItem *item) {
        if (item)
            Q_EMIT navigate(ProjectOwnerKind(item->data(kKindRole).toUInt()), item->data(kKeyRole).toString(), QString());
    };
    connect(m_references, &QListWidget::itemClicked, this, follow);
    connect(m_references, &QListWidget::itemActivated, this, follow);
    return page;
}

// Builds the form for several points. A ticked box means that its field will be applied; changing
// a field ticks its box, except while the panel is loading.
QWidget *PointDetails::batchPanel()
{
    auto *page = new QWidget(m_pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *form = new QFormLayout();
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_batchGroupCheck = new SableQt::CheckBox(tr("分类"), page);
    m_batchUnitCheck = new SableQt::CheckBox(tr("单位"), page);
    m_batchStaleCheck = new SableQt::CheckBox(tr("数据有效时间(ms)"), page);
    m_batchGroup = groupComboBox(page);
    m_batchGroup->setObjectName(QStringLiteral("batchGroup"));
    m_batchUnit = new SableQt::LineEdit(page);
    m_batchUnit->setObjectName(QStringLiteral("batchUnit"));
    m_batchStale = new SableQt::SpinBox(page);
    m_batchStale->setObjectName(QStringLiteral("batchStaleAfterMs"));
    // The minimum, -1, is not a time: the spin box shows the special text there to mark mixed
    // values, and applyBatch skips negative numbers.
    m_batchStale->setRange(-1, kMaxValidityMs);
    m_batchStale->setSpecialValueText(tr("混合值"));
    form->addRow(m_batchGroupCheck, m_batchGroup);
    form->addRow(m_batchUnitCheck, m_batchUnit);
    form->addRow(m_batchStaleCheck, m_batchStale);
    column->addLayout(form);
    auto *apply = new SableQt::PushButton(tr("应用到所选数据点"), page);
    apply->setObjectName(QStringLiteral("applyPointBatch"));
    m_batchRoutes = new SableQt::PushButton(tr("修改来源连接 / 子通道…"), page);
    m_batchRoutes->setObjectName(QStringLiteral("batchPointRoutes"));
    column->addWidget(apply);
    column->addWidget(m_batchRoutes);
    column->addStretch(1);

    connect(m_batchRoutes, &QAbstractButton::clicked, this, &PointDetails::migrateRequested);
    connect(apply, &QAbstractButton::clicked, this, &PointDetails::applyBatch);
    // Both change signals of the group box are handled. Ticking a box that is already ticked has
    // no further effect, so it does not matter if both fire for one change.
    connect(m_batchGroup, &SableQt::EditableComboBox::currentTextChanged, this, [this] {
        if (!m_loading)
            m_batchGroupCheck->setChecked(true);
    });
    connect(m_batchGroup, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_batchGroupCheck->setChecked(true);
    });
    connect(m_batchUnit, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_batchUnitCheck->setChecked(true);
    });
    connect(m_batchStale, &QSpinBox::valueChanged, this, [this] {
        if (!m_loading)
            m_batchStaleCheck->setChecked(true);
    });
    return page;
}

// Serves both a new selection and a refresh after a project change; comparing names with the
// previous selection tells them apart. On a refresh, the fill methods leave unfinished input
// alone.
void PointDetails::showSelection(const Project &project, const QStringList &names,
                                 const QList<PointReference> &references)
{
    // The previous value is restored at the end instead of false, so a nested call cannot lift the
    // guard while an outer one is still filling fields.
    const bool wasLoading = m_loading;
    m_loading = true;
    const bool selectionChanged = names != m_selection;
    m_selection = names;
    const QStringList groups = dataPointGroupNames(project.logic);
    // The lists are rebuilt only when the group names differ, which spares an ordinary refresh
    // from clearing boxes that may be in use.
    if (groups != m_groupNames) {
        m_groupNames = groups;
        fillGroupBox(m_group, groups);
        fillGroupBox(m_batchGroup, groups);
    }
    // No names give page 0, one name gives page 1, and five names give page 2.
    m_pages->setCurrentIndex(int(std::min<qsizetype>(names.size(), 2)));
    if (names.isEmpty())
        m_title->setText(tr("选择数据点以查看详情"));
    else if (names.size() == 1)
        m_title->setText(tr("数据点详情"));
    else
        m_title->setText(tr("批量编辑（已选 %1 项）").arg(names.size()));
    if (names.size() == 1)
        fillSingle(project, selectionChanged, references);
    else if (names.size() > 1)
        fillBatch(project, selectionChanged);
    m_loading = wasLoading;
}

// Name and group are stored only when editing ends, so while one of them has the focus a refresh
// must not overwrite it. Unit and expression are stored per keystroke and normally equal the
// project's value already, so comparing the text is enough for them.
void PointDetails::fillSingle(const Project &project, bool selectionChanged, const QList<PointReference> &references)
{
    const QString name = m_selection.first();
    const QJsonObject point = findDataPoint(project.logic, name);
    if (selectionChanged || !m_name->hasFocus())
        setTextIfChanged(m_name, name);
    if (selectionChanged || !m_group->hasFocus()) {
        m_group->setCurrentText(dataPointGroup(point));
        // The hint is cleared for a new selection only, so a message about a refused name or value
        // survives a refresh of the same point.
        if (selectionChanged)
            m_hint->clear();
    }
    setTextIfChanged(m_unit, point.value(QLatin1String("unit")).toString());
    const int mode = int(pointKind(point));
    // Setting the index emits currentIndexChanged, and switchMode would then reset the point's
    // value keys if m_loading were not set.
    m_mode->setCurrentIndex(mode);
    m_modes->setCurrentIndex(mode);
    if (mode == int(PointKind::Device)) {
        m_deviceForm->setPoint(project, point);
    } else if (mode == int(PointKind::Formula)) {
        setTextIfChanged(m_expression, point.value(QLatin1String("expression")).toString());
        m_trial->setExpression(m_expression->text(), project.logic);
    } else {
        const QJsonValue initial = point.value(QLatin1String("initialValue"));
        // The type has to be set before the check below, which parses the typed text according to
        // it.
        m_parameterType->setCurrentIndex(parameterTypeOf(initial));
        // Typed text stays while it still means the stored value: "1.50" parses to 1.5, equal to
        // the stored 1.5, so it is not rewritten in another form during typing. A value changed
        // elsewhere, by undo for instance, no longer matches and replaces the text.
        const bool keepTyped = !selectionChanged && m_parameterInitial->hasFocus()
                            && parseParameterValue(m_parameterType->currentIndex(), m_parameterInitial->text()) == initial;
        if (!keepTyped)
            setTextIfChanged(m_parameterInitial, valueToText(initial.toVariant()));
    }
    showReferences(project, point, references);
}

// Shows what the selected points have in common. Fields with a ticked box hold input that is not
// applied yet, so only unticked ones are filled; a new selection unticks them all first.
void PointDetails::fillBatch(const Project &project, bool selectionChanged)
{
    if (selectionChanged) {
        m_batchGroupCheck->setChecked(false);
        m_batchUnitCheck->setChecked(false);
        m_batchStaleCheck->setChecked(false);
    }
    const QSet<QString> wanted(m_selection.cbegin(), m_selection.cend());
    QStringList units;
    QStringList groups;
    QList<int> times;
    bool anyDevice = false;
    // Collects the distinct values of each field. Units "V", "V" and "A" leave two entries, so the
    // unit field stays empty with the mixed placeholder; a single entry is shown as the common
    // value.
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        if (!wanted.contains(point.value(QLatin1String("name")).toString()))
            continue;
        const QString unit = point.value(QLatin1String("unit")).toString();
        if (!units.contains(unit))
            units << unit;
        const QString group = dataPointGroup(point);
        if (!groups.contains(group))
            groups << group;
        if (pointKind(point) == PointKind::Device) {
            anyDevice = true;
            // A missing time reads as 0, so points without the key share one value. Points of
            // other kinds are left out, as the setting is applied to device points only.
            const int time = point.value(QLatin1String("staleAfterMs")).toInt();
            if (!times.contains(time))
                times << time;
        }
    }
    if (!m_batchGroupCheck->isChecked()) {
        // When every point has no group, the one entry is the empty text, and the placeholder then
        // reads as ungrouped and not as mixed.
        m_batchGroup->setCurrentText(groups.size() == 1 ? groups.first() : QString());
        m_batchGroup->setPlaceholderText(groups.size() > 1 ? tr("混合值") : tr("未分类"));
    }
    if (!m_batchUnitCheck->isChecked()) {
        m_batchUnit->setText(units.size() == 1 ? units.first() : QString());
        m_batchUnit->setPlaceholderText(units.size() > 1 ? tr("混合值") : QString());
    }
    m_batchRoutes->setVisible(anyDevice);
    m_batchStale->setEnabled(anyDevice);
    m_batchStaleCheck->setEnabled(anyDevice);
    // -1 also covers a selection without device points, where the list of times is empty.
    if (!m_batchStaleCheck->isChecked())
        m_batchStale->setValue(times.size() == 1 ? times.first() : -1);
}

// Stores one key of the selected point; an undefined value removes the key. It does nothing while
// loading or unless exactly one point is selected, so callers need not check the selection
// themselves.
void PointDetails::write(const QString &key, const QJsonValue &value, bool keyed)
{
    if (m_loading || m_selection.size() != 1)
        return;
    const QString name = m_selection.first();
    // For the unit of a point named "Temp" the key is "point/Temp/unit", the same for each
    // keystroke in that field.
    const QString mergeKey = keyed ? QStringLiteral("point/%1/%2").arg(name, key) : QString();
    // Name, key and value are captured by value, so the function needs nothing from the panel. The
    // inner function may capture by reference because updateLogicItem calls it before returning.
    m_edits.edit(
        [name, key, value](Project &project) {
            if (key == QLatin1String("group"))
                addDataPointGroup(project, value.toString());
            updateLogicItem(project, QStringLiteral("points"), QStringLiteral("name"), name, [&](QJsonObject &point) {
                if (value.isUndefined())
                    point.remove(key);
                else
                    point.insert(key, value);
            });
        },
        mergeKey);
}

// The reset and the new starting value form a single edit, so the project is not left with a point
// between two modes.
void PointDetails::switchMode(int mode)
{
    if (m_loading || m_selection.size() != 1)
        return;
    const QString name = m_selection.first();
    m_edits.edit(
        [name, mode](Project &project) {
            updateLogicItem(project, QStringLiteral("points"), QStringLiteral("name"), name,
                            [mode](QJsonObject &point) { resetPointForMode(point, mode); });
        },
        QString());
}

// A number starts at 0 and a boolean at false, since the old text may not fit the new type. Text
// takes over what the field shows, so 42 becomes "42".
void PointDetails::switchParameterType(int type)
{
    if (m_loading)
        return;
    QJsonValue value;
    if (type == 0)
        value = 0;
    else if (type == 1)
        value = false;
    else
        value = m_parameterInitial->text();
    write(QStringLiteral("initialValue"), value, false);
}

// Runs on each change of the text. Input that does not parse, such as "-" on the way to "-5", only
// sets the hint, and the project keeps the last value that fitted.
void PointDetails::editInitialValue()
{
    if (m_loading)
        return;
    const QJsonValue value = parseParameterValue(m_parameterType->currentIndex(), m_parameterInitial->text());
    if (value.isNull()) {
        m_hint->setText(tr("初始值与所选类型不匹配"));
        return;
    }
    m_hint->clear();
    write(QStringLiteral("initialValue"), value, true);
}

// Runs when editing of the name ends. A refused name puts the old one back in the field and
// explains why in the hint.
void PointDetails::rename()
{
    if (m_loading || m_selection.size() != 1)
        return;
    const QString oldName = m_selection.first();
    const QString newName = m_name->text().trimmed();
    // This has to come before the duplicate check, which would find the point's own name in the
    // project and refuse it.
    if (newName == oldName)
        return;
    const Project current = m_edits.current ? m_edits.current() : Project();
    if (newName.isEmpty() || dataPointNames(current.logic, false).contains(newName)) {
        m_name->setText(oldName);
        m_hint->setText(tr("数据点名称不能为空或重复"));
        return;
    }
    m_edits.edit([oldName, newName](Project &project) { project.renameDataPoint(oldName, newName); }, QString());
    // Sent after the edit, and only for a name that was accepted, so receivers hear of the new
    // name once the edit call has returned.
    Q_EMIT renamed(newName);
}

// Applies the ticked fields to all selected points in one edit. Ticks and values are read
// beforehand, so the function passed to edit does not depend on widgets that a refresh may refill.
void PointDetails::applyBatch()
{
    const QSet<QString> wanted(m_selection.cbegin(), m_selection.cend());
    const bool group = m_batchGroupCheck->isChecked();
    const bool unit = m_batchUnitCheck->isChecked();
    // A tick can remain on a box that fillBatch has since disabled for lack of device points, so
    // the enabled state is checked too.
    const bool stale = m_batchStaleCheck->isChecked() && m_batchStaleCheck->isEnabled();
    const QJsonValue groupValue = trimmedTextValue(m_batchGroup->currentText());
    const QJsonValue unitValue = trimmedTextValue(m_batchUnit->text());
    const int staleValue = m_batchStale->value();
    m_edits.edit(
        [=](Project &project) {
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            if (group)
                addDataPointGroup(project, groupValue.toString());
            for (int i = 0; i < points.size(); ++i) {
                QJsonObject point = points.at(i).toObject();
                if (!wanted.contains(point.value(QLatin1String("name")).toString()))
                    continue;
                // Undefined removes the key, so an empty group or unit field that is ticked clears
                // that setting on the selected points.
                const auto put = [&point](const char *key, const QJsonValue &value) {
                    if (value.isUndefined())
                        point.remove(QLatin1String(key));
                    else
                        point.insert(QLatin1String(key), value);
                };
                if (group)
                    put("group", groupValue);
                if (unit)
                    put("unit", unitValue);
                // -1 leaves each point's own time alone, 0 removes the key, and 5000 is stored as
                // it is. Points that are not device points are skipped even in a mixed selection.
                if (stale && staleValue >= 0 && pointKind(point) == PointKind::Device)
                    put("staleAfterMs", staleValue > 0 ? QJsonValue(staleValue) : QJsonValue(QJsonValue::Undefined));
                points.replace(i, point);
            }
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
    // Unticked after the edit, so that later refreshes fill these fields from the project again.
    m_batchGroupCheck->setChecked(false);
    m_batchUnitCheck->setChecked(false);
    m_batchStaleCheck->setChecked(false);
}

// Lists what the point depends on first, namely its source widget and the names in its expression,
// and then the places that use it. References to other points are filtered out by name.
void PointDetails::showReferences(const Project &project, const QJsonObject &point,
                                  const QList<PointReference> &references)
{
    struct Entry
    {
        QString text;
        int kind;
        QString key;
    };
    QList<Entry> entries;
    if (pointKind(point) == PointKind::Device) {
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        QPair<QString, QString> route;
        // Called here for the route it reports. The route only fills gaps: a connection or
        // endpoint named in the binding itself takes precedence.
        checkPointSource(binding, project.widgets, project.serialParseMode(), true, &route);
        QString connection = binding.value(QLatin1String("sourceCardId")).toString();
        QString endpoint = binding.value(QLatin1String("sourceEndpoint")).toString();
        if (connection.isEmpty())
            connection = route.first;
        if (endpoint.isEmpty())
            endpoint = route.second;
        if (!connection.isEmpty()) {
            // Connection "card1" with endpoint "2" is shown as "card1 / 2", but the row's key is
            // the connection alone, since navigation goes to the widget.
            const QString where = endpoint.isEmpty() ? connection : connection + QStringLiteral(" / ") + endpoint;
            entries.append({tr("上游 · %1").arg(where), int(ProjectIssue::Widget), connection});
        }
    }
    for (const QString &name : expressionReferences(point.value(QLatin1String("expression")).toString()))
        entries.append({tr("上游 · %1").arg(name), int(ProjectIssue::DataPoint), name});
    const QString name = m_selection.value(0);
    for (const PointReference &reference : references) {
        if (reference.point == name)
            entries.append({tr("下游 · %1").arg(reference.label), reference.ownerKind, reference.owner});
    }
    // Rows are reused in place; clearing the list on every refresh would lose the current row and
    // the scroll position.
    for (int i = 0; i < entries.size(); ++i) {
        QListWidgetItem *item = m_references->item(i);
        if (!item) {
            item = new QListWidgetItem;
            m_references->addItem(item);
        }
        item->setText(entries.at(i).text);
        item->setData(kKindRole, uint(entries.at(i).kind));
        item->setData(kKeyRole, entries.at(i).key);
        item->setToolTip(entries.at(i).text);
    }
    // takeItem hands ownership to the caller, so the item must be deleted here. With five old rows
    // and three entries, the last two rows go, from the end.
    while (m_references->count() > entries.size())
        delete m_references->takeItem(m_references->count() - 1);
}

// Keys beginning with "binding" and the validity time belong to the device form, and a key not
// known here falls back to the name field. No page is switched, so showSelection has to have shown
// the point first.
void PointDetails::focusField(const QString &key)
{
    if (key == QLatin1String("staleAfterMs") || key.startsWith(QLatin1String("binding"))) {
        m_deviceForm->focusField(key);
        return;
    }
    QLineEdit *edit = m_name;
    if (key == QLatin1String("expression"))
        edit = m_expression;
    else if (key == QLatin1String("initialValue"))
        edit = m_parameterInitial;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

} // namespace vtl
