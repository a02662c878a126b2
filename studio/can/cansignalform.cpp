/*
 * Builds the editor for one CAN signal and turns its controls into binding keys and a signal
 * definition. Edits that affect decoding run checkSignalSample, which rebuilds the definition
 * through checkSignalForm and canSignalFromBinding and refreshes the error line, sample status and
 * bit map; a new data type goes through applyValueTypeLimits first. No parsed result is stored, so
 * checkSignalDefinition reads the controls again for the final check. The mode is set at
 * construction and decides which controls exist: m_prefix is null in inline mode, while m_name,
 * m_unit, m_minimum and m_maximum are null in binding mode.
 */
#include "studio/can/cansignalform.h"

#include "core/binding/bindingobject.h"
#include "core/binding/canbindingfields.h"
#include "core/binding/valueconversion.h"
#include "core/can/caninput.h"
#include "core/can/cansignalset.h"
#include "core/i18n/translator.h"
#include "gui/frame/bitmapview.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/can/canbitmappanel.h"
#include "studio/can/cancaption.h"
#include "studio/studioshared.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace vtl {

namespace {

// These three strings serve as item text, item data and stored "canValueType" value alike, so
// changing one changes what saved bindings match.
const QString kAscii = QStringLiteral("ASCII");
const QString kFloat = QStringLiteral("float");
const QString kDouble = QStringLiteral("double");
// 255 whole bytes. Only ASCII reaches it, since applyValueTypeLimits caps the other types at 64
// bits.
constexpr int kMaxBitLength = 2040;
const int kBitMapLengths[] = {8, 12, 16, 20, 24, 32, 48, 64, 128, 256, 512, 1024, 1785, 2048, 4096};

// The whole text as a finite number.
std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The field must already have its parent, because the label is created under the same one. The
// label is returned for callers that later hide the whole row.
SableQt::BodyLabel *addRow(QFormLayout *form, const QString &text, QWidget *field)
{
    auto *label = new SableQt::BodyLabel(field->parentWidget());
    label->setText(text);
    label->setBuddy(field);
    field->setAccessibleName(text);
    form->addRow(label, field);
    return label;
}

// The layout has no parent until the caller hands it to addLayout, which takes ownership.
QFormLayout *newColumn()
{
    auto *form = new QFormLayout;
    form->setVerticalSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return form;
}

} // namespace

// Controls are filled before any signal is connected, so no handler runs while some of the
// pointers are still null. The closing applyValueTypeLimits call makes the first check.
CanSignalForm::CanSignalForm(const QJsonObject &formJson, QWidget *parent, const CanSignalSet *signalSet,
                             bool canFd, const CanSignalDef *inlineDefinition)
    : QWidget(parent),
      m_signalSet(signalSet),
      m_canFd(canFd),
      m_inline(inlineDefinition != nullptr)
{
    setObjectName(QStringLiteral("canSignalForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    QFormLayout *left = newColumn();
    QFormLayout *right = newColumn();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    const auto lineEdit = [this](const QString &objectName, const QString &text) {
        auto *edit = new SableQt::LineEdit(this);
        edit->setObjectName(objectName);
        edit->setText(text);
        return edit;
    };

    // An id stored as a JSON number would come out empty from toString, hence jsonValueText.
    m_frameId = lineEdit(QStringLiteral("canSignalFrameId"), jsonValueText(formJson.value(QLatin1String("canId"))).trimmed());
    m_frameId->setPlaceholderText(translateText("如 18FF50E5"));
    addRow(left, translateText("报文 ID"), m_frameId);

    if (m_inline) {
        m_name = lineEdit(QStringLiteral("canInlineName"), inlineDefinition->name);
        m_name->setPlaceholderText(QStringLiteral("ready"));
        addRow(left, translateText("信号名称"), m_name);
    } else {
        m_prefix = lineEdit(QStringLiteral("canSignalPrefix"), formJson.value(QLatin1String("canPrefix")).toString().trimmed());
        m_prefix->setPlaceholderText(translateText("可选，如 62 F1 90（同 ID 多 DID 区分）"));
        addRow(left, translateText("匹配前缀(HEX)"), m_prefix);
    }

    m_startBit = new SableQt::SpinBox(this);
    m_startBit->setObjectName(QStringLiteral("canSignalStartBit"));
    m_startBit->setRange(0, kMaxStartBit);
    m_startBit->setValue(formJson.value(QLatin1String("canStartBit")).toInt(0));
    addRow(left, translateText("起始位"), m_startBit);

    m_bitLength = new SableQt::SpinBox(this);
    m_bitLength->setObjectName(QStringLiteral("canSignalBitLength"));
    m_bitLength->setRange(1, kMaxBitLength);
    // The wide range is needed here because the type box does not exist yet: a range of 1 to 64
    // would cut a stored 128-bit ASCII signal. applyValueTypeLimits narrows it at the end.
    m_bitLength->setValue(formJson.value(QLatin1String("canBitLength")).toInt(8));
    addRow(left, translateText("位长度"), m_bitLength);

    QFormLayout *orderColumn = m_inline ? left : right;
    m_byteOrder = new SableQt::ComboBox(this);
    m_byteOrder->setObjectName(QStringLiteral("canSignalByteOrder"));
    QStringList orders{QStringLiteral("Intel"), QStringLiteral("Motorola MSB")};
    if (!m_inline)
        orders << QStringLiteral("Motorola LSB");
    for (const QString &order : std::as_const(orders))
        m_byteOrder->addItem(order, QIcon(), order);
    const int orderIndex = m_byteOrder->findData(formJson.value(QLatin1String("canByteOrder")).toString());
    // A missing or unlisted byte order falls back to the first item, Intel.
    m_byteOrder->setCurrentIndex(orderIndex >= 0 ? orderIndex : 0);
    addRow(orderColumn, translateText("字节序"), m_byteOrder);

    m_valueType = new SableQt::ComboBox(this);
    m_valueType->setObjectName(QStringLiteral("canSignalValueType"));
    // The two integer items carry no data, so currentData() gives an empty type for both and only
    // the index tells them apart. Signed must stay at index 1, which checkSignalForm tests.
    m_valueType->addItem(translateText("无符号"));
    m_valueType->addItem(translateText("有符号"));
    for (const QString &type : {kAscii, kFloat, kDouble})
        m_valueType->addItem(type, QIcon(), type);
    const QString valueType = formJson.value(QLatin1String("canValueType")).toString();
    // Without a known type name the sign flag decides: {"canSigned": true} alone selects index 1,
    // and a binding with neither key selects unsigned.
    const int typeIndex = valueType.isEmpty() ? -1 : m_valueType->findData(valueType);
    if (typeIndex >= 0)
        m_valueType->setCurrentIndex(typeIndex);
    else
        m_valueType->setCurrentIndex(formJson.value(QLatin1String("canSigned")).toBool(false) ? 1 : 0);
    addRow(orderColumn, translateText("数据类型"), m_valueType);

    // A missing factor reads as 1 and a missing offset as 0, the same neutral values
    // checkSignalForm writes for ASCII.
    m_factor = lineEdit(QStringLiteral("canSignalFactor"),
                        shortestNumberText(formJson.value(QLatin1String("canFactor")).toDouble(1.0)));
    addRow(right, translateText("比例"), m_factor);
    m_offset = lineEdit(QStringLiteral("canSignalOffset"),
                        shortestNumberText(formJson.value(QLatin1String("canOffset")).toDouble(0.0)));
    addRow(right, translateText("偏移"), m_offset);

    if (m_inline) {
        m_unit = lineEdit(QStringLiteral("canInlineUnit"), inlineDefinition->unit);
        addRow(right, translateText("单位"), m_unit);
        m_minimum = lineEdit(QStringLiteral("canInlineMinimum"), shortestNumberText(inlineDefinition->minimum));
        addRow(right, translateText("最小值"), m_minimum);
        m_maximum = lineEdit(QStringLiteral("canInlineMaximum"), shortestNumberText(inlineDefinition->maximum));
        addRow(right, translateText("最大值"), m_maximum);
    }

    m_bitMapLength = new SableQt::ComboBox(this);
    m_bitMapLength->setObjectName(QStringLiteral("canBitMapLength"));
    // Data 0 marks the automatic choice; checkSignalSample then takes the length from the message
    // or the default.
    m_bitMapLength->addItem(translateText("自动"), QIcon(), 0);
    for (int bytes : kBitMapLengths)
        m_bitMapLength->addItem(QString::number(bytes), QIcon(), bytes);
    m_bitMapLengthLabel = addRow(m_inline ? right : left, translateText("位图字节数"), m_bitMapLength);

    auto *sampleForm = new QFormLayout;
    sampleForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_sample = lineEdit(QStringLiteral("canSignalSample"), QString());
    m_sample->setPlaceholderText(translateText("HEX 数据或带 ID 的报文，如 01 20 或 201#0120"));
    m_sample->setClearButtonEnabled(true);
    addRow(sampleForm, translateText("样例报文"), m_sample);
    layout->addLayout(sampleForm);

    m_sampleStatus = newCanCaption(this);
    m_sampleStatus->setObjectName(QStringLiteral("canSignalSampleStatus"));
    m_sampleStatus->hide();
    layout->addWidget(m_sampleStatus);
    auto *hint = newCanCaption(this);
    hint->setText(translateText("点击位图设置起始位"));
    layout->addWidget(hint);
    m_bitMap = canSignalBitMapPanel(this);
    layout->addWidget(m_bitMap, 1);
    m_error = newCanCaption(this);
    m_error->setObjectName(QStringLiteral("canSignalFormError"));
    showCanCaption(m_error, QString(), true);
    layout->addWidget(m_error);

    // m_prefix is null in inline mode, hence the test in the loop. Name, unit and range are left
    // unconnected because they do not change decoding; checkSignalDefinition reads them.
    for (SableQt::LineEdit *edit : {m_frameId, m_factor, m_offset, m_sample, m_prefix}) {
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, &CanSignalForm::checkSignalSample);
    }
    connect(m_startBit, qOverload<int>(&QSpinBox::valueChanged), this, &CanSignalForm::checkSignalSample);
    connect(m_bitLength, qOverload<int>(&QSpinBox::valueChanged), this, &CanSignalForm::checkSignalSample);
    connect(m_byteOrder, &SableQt::ComboBox::currentIndexChanged, this, &CanSignalForm::checkSignalSample);
    connect(m_bitMapLength, &SableQt::ComboBox::currentIndexChanged, this, &CanSignalForm::checkSignalSample);
    connect(m_valueType, &SableQt::ComboBox::currentIndexChanged, this, &CanSignalForm::applyValueTypeLimits);
    // A click only moves the spin box. Its valueChanged signal then runs the check, so clicking
    // the current start bit does nothing.
    connect(m_bitMap, &BitMapView::bitClicked, this, [this](int bit) { m_startBit->setValue(bit); });
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            &CanSignalForm::checkSignalSample);

    // Needs every control above, since it ends in checkSignalSample, which writes to the captions,
    // the size box and the bit map.
    applyValueTypeLimits();
    (m_inline ? m_name : m_frameId)->setFocus(Qt::OtherFocusReason);
}

void CanSignalForm::applyValueTypeLimits()
{
    const QString type = m_valueType->currentData().toString();
    {
        // setRange can clamp the value and emit valueChanged, which would run the check with the
        // limits half set. With the signal blocked, the one call at the end covers everything.
        // Going from 8-bit unsigned to float forces 32, and going back keeps 32 because it lies
        // within 1 to 64.
        const QSignalBlocker blocker(m_bitLength);
        if (type == kAscii)
            m_bitLength->setRange(8, kMaxBitLength);
        else if (type == kFloat)
            m_bitLength->setRange(32, 32);
        else if (type == kDouble)
            m_bitLength->setRange(64, 64);
        else
            m_bitLength->setRange(1, 64);
        m_bitLength->setSingleStep(type == kAscii ? 8 : 1);
        m_factor->setEnabled(type != kAscii);
        m_offset->setEnabled(type != kAscii);
        checkSignalSample();
    }
}

// Only the two number fields are checked here. The id and prefix go out as trimmed text, to be
// judged by the parsers the callers run next.
std::optional<QJsonObject> CanSignalForm::checkSignalForm(QString *error) const
{
    const QString type = m_valueType->currentData().toString();
    double factor = 1.0;
    double offset = 0.0;
    // Both fields are disabled for ASCII, so unreadable text left in them must not block the form.
    if (type != kAscii) {
        const std::optional<double> f = finiteNumber(m_factor->text());
        const std::optional<double> o = finiteNumber(m_offset->text());
        if (!f || !o) {
            if (error)
                *error = translateText("比例和偏移须为有效数字");
            return std::nullopt;
        }
        factor = *f;
        offset = *o;
    }
    // Since "canSigned" comes from index 1 alone, it is false for ASCII, float and double.
    QJsonObject json{{QStringLiteral("canId"), m_frameId->text().trimmed()},
                     {QStringLiteral("canStartBit"), m_startBit->value()},
                     {QStringLiteral("canBitLength"), m_bitLength->value()},
                     {QStringLiteral("canByteOrder"), m_byteOrder->currentData().toString()},
                     {QStringLiteral("canSigned"), m_valueType->currentIndex() == 1},
                     {QStringLiteral("canValueType"), type},
                     {QStringLiteral("canFactor"), factor},
                     {QStringLiteral("canOffset"), offset}};
    if (!m_inline)
        json.insert(QStringLiteral("canPrefix"), m_prefix->text().trimmed());
    return json;
}

void CanSignalForm::setErrorText(const QString &text)
{
    showCanCaption(m_error, text, true);
}

// The message lasts until the next checkSignalSample run, which rewrites the same line.
void CanSignalForm::showError(const QString &text)
{
    setErrorText(text);
}

// Bad input does not stop the run: a missing definition or a rejected sample is passed on as null,
// and the bit map is still drawn with what remains.
void CanSignalForm::checkSignalSample()
{
    QString error;
    const std::optional<QJsonObject> json = checkSignalForm(&error);
    std::optional<CanSignalDef> definition;
    if (json)
        definition = canSignalFromBinding(*json, &error);
    setErrorText(definition ? QString() : error);

    const QString text = m_sample->text().trimmed();
    const CanSampleFrame sample = text.isEmpty() ? CanSampleFrame() : parseCanSampleFrame(text);
    const std::optional<CanId> key = parseCanId(m_frameId->text());

    // A sample such as 201#0120 fills a blank id field. setText runs this method again from the
    // start, this time with an id, so the branch is not taken twice.
    if (sample.id && sample.error.isEmpty() && m_frameId->text().trimmed().isEmpty()) {
        // The change of the id starts the next run.
        m_frameId->setText(formatCanId(*sample.id));
        // The key above was read while the field was blank; going on would overwrite the nested
        // run's output with stale results.
        return;
    }

    QString status = sample.error;
    bool decoded = false;
    // A sample without an id is taken for whatever message is being edited. One with an id must
    // equal the form's id, and an unreadable form id counts as a mismatch.
    if (status.isEmpty() && sample.id && (!key || *key != *sample.id))
        status = translateText("样例 ID %1 与当前报文不匹配").arg(formatCanId(*sample.id));
    const bool accepted = !text.isEmpty() && status.isEmpty();
    if (accepted && definition) {
        // A prefix that does not parse is treated here as none, so the sample is decoded without
        // the comparison.
        const QByteArray prefix = json ? parseCanPrefix(*json).value_or(QByteArray()) : QByteArray();
        if (!prefix.isEmpty() && !sample.data.startsWith(prefix)) {
            status = translateText("样例报文与匹配前缀不符");
        } else {
            const QVariant value = definition->decode(sample.data);
            // An invalid value means the sample does not yield the signal, which is reported as a
            // sample that is too short.
            decoded = value.isValid();
            status = decoded ? translateText("解析值 %1").arg(valueToText(value)) : translateText("样例过短");
        }
    }
    showCanCaption(m_sampleStatus, status, !decoded);

    std::optional<CanSignalSet::MessageView> found;
    if (m_signalSet && key)
        found = m_signalSet->findMessage(formatCanId(*key));
    const int need = definition ? definition->bytesNeeded() : 0;
    // A message with a name fixes its own length, so the size box stays hidden for it even on an
    // FD channel.
    const bool named = found && !found->name.isEmpty();
    const bool offerSize = !named && (m_canFd || sample.fd || need > 8 || (found && found->fd));
    m_bitMapLength->setVisible(offerSize);
    m_bitMapLengthLabel->setVisible(offerSize);
    const int chosen = m_bitMapLength->currentData().toInt();
    // A chosen size counts only while the box is offered; otherwise the known message length
    // applies, then 8. The map then grows to fit the signal and the sample: length 8, a signal
    // needing 10 bytes and a 12-byte sample give 12.
    const int length = offerSize && chosen != 0 ? chosen : found ? found->length : 8;
    const int sampleBytes = accepted ? int(sample.data.size()) : 0;
    m_bitMap->showMessage(qMax(qMax(length, need), sampleBytes), accepted ? &sample.data : nullptr,
                          definition ? &*definition : nullptr, m_startBit->value());
}

// Checks run in the order id, numbers, signal, inline fields, and the first failure is the one
// shown.
std::optional<SignalFormResult> CanSignalForm::checkSignalDefinition()
{
    const auto fail = [this](const QString &message) {
        setErrorText(message);
        return std::optional<SignalFormResult>();
    };
    QString error;
    const std::optional<CanId> key = parseCanId(m_frameId->text(), &error);
    if (!key)
        return fail(error);
    const std::optional<QJsonObject> json = checkSignalForm(&error);
    if (!json)
        return fail(error);
    std::optional<CanSignalDef> definition = canSignalFromBinding(*json, &error);
    if (!definition)
        return fail(error);

    if (m_inline) {
        // Compiled once and kept. "ready_2" passes, while "2ready" and an empty name fail.
        static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        const QString name = m_name->text().trimmed();
        if (!namePattern.match(name).hasMatch())
            return fail(translateText("信号名称须以字母或下划线开头，只能包含字母、数字和下划线"));
        const std::optional<double> minimum = finiteNumber(m_minimum->text());
        const std::optional<double> maximum = minimum ? finiteNumber(m_maximum->text()) : std::nullopt;
        if (!minimum || !maximum)
            return fail(translateText("比例、偏移和范围须为有效数字"));
        if (m_signalSet) {
            const std::optional<CanSignalSet::MessageView> message = m_signalSet->findMessage(formatCanId(*key));
            // Only a named message limits the signal. A 16-bit Intel signal at bit 56 ends at bit
            // 71, in the ninth byte, so an 8-byte message refuses it.
            if (message && !message->name.isEmpty() && !definition->fitsPayload(message->length))
                return fail(translateText("信号超出 DBC 报文的 %1 字节").arg(message->length));
        }
        // These four go into the definition only; the returned JSON holds just the binding keys.
        definition->name = name;
        definition->unit = m_unit->text();
        definition->minimum = *minimum;
        definition->maximum = *maximum;
    }
    return SignalFormResult{*json, *key, *definition};
}

} // namespace vtl
