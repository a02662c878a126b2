#include "studio/workspace/devicepointform.h"

#include "core/binding/bindingobject.h"
#include "kit/components/edit/spinbox.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/propertyeditor.h"
#include "studio/studioshared.h"
#include "studio/workspace/logicjson.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace vtl {

namespace {

const QString kBindingKey = QStringLiteral("binding");
const QString kStaleKey = QStringLiteral("staleAfterMs");
constexpr int kValidityMaxMs = 86400000;

QJsonObject pointBinding(const Project &project, const QString &name)
{
    const QJsonArray points = project.logic.value(kPointsKey).toArray();
    const int index = indexOfItem(points, kNameKey, name);
    return index < 0 ? QJsonObject() : points.at(index).toObject().value(kBindingKey).toObject();
}

bool samePointInputs(const Project &a, const Project &b)
{
    return a.widgets == b.widgets && a.serial == b.serial && a.frameTemplates == b.frameTemplates
        && a.filePath == b.filePath && a.logic.value(kPointsKey) == b.logic.value(kPointsKey);
}

} // namespace

DevicePointForm::DevicePointForm(QWidget *parent)
    : QWidget(parent)
{
    m_item = new CanvasItem(QStringLiteral("NumericDisplay"), QJsonObject(), QStringLiteral("data-point"), QString());
    m_item->setParent(this);
    m_editor = new PropertyEditor(this);
    m_validity = new SableQt::SpinBox(this);
    m_validity->setObjectName(QStringLiteral("pointStaleAfterMs"));
    m_validity->setRange(0, kValidityMaxMs);
    m_validity->setSpecialValueText(tr("不限"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout();
    form->addRow(tr("数据有效时间(ms)"), m_validity);
    layout->addLayout(form);
    layout->addWidget(m_editor, 1);

    m_editor->setProject(&m_working);
    m_editor->bindingOnly = true;
    m_editor->setItem(m_item);

    connect(m_validity, &QSpinBox::valueChanged, this, [this] { publish(kStaleKey); });
    connect(m_editor, &PropertyEditor::modified, this, &DevicePointForm::publish);
    connect(m_editor, &PropertyEditor::projectSettingsChanged, this, &DevicePointForm::publish);
}

DevicePointForm::~DevicePointForm() = default;

void DevicePointForm::setPoint(const Project &project, const QJsonObject &point)
{
    const QString name = point.value(kNameKey).toString();
    QJsonObject binding = point.value(kBindingKey).toObject();
    if (binding.isEmpty())
        binding = QJsonObject{{QStringLiteral("parseMode"), kParseModeKeyValue}};
    const bool reload =
        !(name == m_pointName && m_item->binding() == binding && samePointInputs(project, m_working));
    m_pointName = name;
    m_working = project;
    m_snapshot = m_working;

    const bool blocked = m_validity->blockSignals(true);
    m_validity->setValue(point.value(kStaleKey).toInt());
    m_validity->blockSignals(blocked);

    if (reload) {
        const int scroll = m_editor->verticalScrollBar()->value();
        m_item->setBinding(binding);
        m_item->setBaseDirectory(project.baseDirectory());
        m_editor->refresh();
        m_editor->verticalScrollBar()->setValue(scroll);
    }
}

QJsonObject DevicePointForm::binding() const
{
    return m_item->binding();
}

void DevicePointForm::focusField(const QString &key)
{
    if (key == kStaleKey) {
        m_validity->setFocus(Qt::OtherFocusReason);
        m_validity->selectAll();
        return;
    }
    if (key == kBindingKey) {
        m_editor->focusProperty(QStringLiteral("sourceCardId"));
        return;
    }
    m_editor->focusProperty(key.mid(key.lastIndexOf(QLatin1Char('.')) + 1));
}

void DevicePointForm::relayWorkspaceRequests()
{
    if (m_relay)
        return;
    m_relay = connect(m_editor, &PropertyEditor::workspaceRequested, this, &DevicePointForm::workspaceRequested);
}

void DevicePointForm::publish(const QString &field)
{
    const Project before = m_snapshot;
    const QJsonObject old = pointBinding(before, m_pointName);
    const QJsonObject current = pointBinding(m_working, m_pointName);
    QJsonObject merged = m_item->binding();
    // Changes the panel made to the working project's point carry over into the item,
    // unless the item has changed that key itself.
    QStringList keys = old.keys() + current.keys();
    for (const QString &key : std::as_const(keys)) {
        if (old.value(key) == current.value(key) || merged.value(key) != old.value(key))
            continue;
        if (current.contains(key))
            merged.insert(key, current.value(key));
        else
            merged.remove(key);
    }
    m_item->setBinding(merged);

    const int validity = m_validity->value();
    updateLogicItem(m_working, kPointsKey, kNameKey, m_pointName, [&](QJsonObject &point) {
        point.insert(kBindingKey, merged);
        if (validity != 0)
            point.insert(kStaleKey, validity);
        else
            point.remove(kStaleKey);
    });
    m_snapshot = m_working;
    const Project after = m_snapshot;
    Q_EMIT edited(before, after, field);
}

} // namespace vtl
