// The editor of one generic property row: a key-specific chooser where the key needs one,
// else the editor of the definition's kind. Every edit reaches the row's commit function as
// one JSON value of the type the property stores.
#include "studio/property/propertyeditor.h"

#include "comm/link/seriallink.h"
#include "core/binding/bindingobject.h"
#include "core/catalog/industrialcatalog.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/writepoints.h"
#include "gui/dialoghelpers.h"
#include "gui/sharedkeys.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vtl {

namespace {

using Commit = std::function<void(const QJsonValue &)>;

// A decimal spin box without trailing zero decimals: 1.500 shows as 1.5, 2.000 as 2.
class CompactDoubleSpinBox : public SableQt::DoubleSpinBox
{
public:
    explicit CompactDoubleSpinBox(QWidget *parent = nullptr)
        : SableQt::DoubleSpinBox(parent)
    {
    }
    ~CompactDoubleSpinBox() override = default;

    // Trims the text the base class produced, so rounding and locale stay its own. With three
    // decimals 1.5 arrives as "1.500" and leaves as "1.5".
    QString textFromValue(double value) const override
    {
        QString text = SableQt::DoubleSpinBox::textFromValue(value);
        const QLocale shown = locale();
        const QString point = shown.decimalPoint();
        // Without a decimal point the zeros are significant: a box with 0 decimals must keep "100"
        // and not shorten it to "1".
        if (!text.contains(point))
            return text;
        // Zero digit and decimal point come from the box's locale, because those are the
        // characters the base class wrote.
        const QString zero = shown.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        // After "2.000" loses its zeros the bare "2." remains, so the point goes too.
        if (text.endsWith(point))
            text.chop(point.size());
        return text;
    }
};

QString storedText(const QJsonValue &value)
{
    return jsonValueText(value);
}

// Converting a double outside the int range is undefined in C++, so the value is limited first:
// 3e9 becomes 2147483647. NaN becomes 0, and a fraction is cut, 2.9 giving 2.
int clampedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Whether the line edit's validator takes its whole text as it stands.
bool acceptable(const QLineEdit *edit)
{
    const QValidator *validator = edit->validator();
    if (!validator)
        return true;
    // validate may alter the text and position it is given, so it works on copies. An unfinished
    // text such as "-" is only intermediate and counts as not acceptable.
    QString text = edit->text();
    int position = int(text.size());
    return validator->validate(text, position) == QValidator::Acceptable;
}

// Puts an editor and its button into one row widget, which becomes the parent of both. Callers
// return the box as the row's editor, so code that needs the line edit has to look inside it.
QWidget *withButton(QWidget *parent, QLineEdit *edit, QToolButton *button)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    edit->setParent(box);
    button->setParent(box);
    layout->addWidget(edit, 1);
    layout->addWidget(button, 0);
    squareToolButton(button, edit);
    return box;
}

// Shows the first entry when the stored value is not listed. Callers use it before commitData, so
// that fallback is only displayed and is not written until the user picks something.
void selectDataOrFirst(SableQt::ComboBox *combo, const QString &value)
{
    if (!selectComboValue(combo, value) && combo->count() > 0)
        combo->setCurrentIndex(0);
}

void commitData(SableQt::ComboBox *combo, const Commit &commit)
{
    // The combo is also the context object, so the connection ends with it. The value is read when
    // the signal arrives, and the commit function is held by copy.
    QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, combo,
                     [combo, commit] { commit(comboCurrentValue(combo)); });
}

// For properties that store a position: the entry's index is committed and its data is ignored.
void commitIndex(SableQt::ComboBox *combo, const Commit &commit)
{
    QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, combo,
                     [commit](int index) { commit(index); });
}

// The most of a text an editor holds whole: a line edit's own limit (the item keeps that much
// of a longer text), and for a text block what its editor lays out in a moment. An edit of a
// longer text would store only what the editor holds.
constexpr qsizetype kLineEditChars = 32767;
// Ties the editor's limit to what the item keeps of a long text. Changing one without the other
// stops the build.
static_assert(kLineEditChars == CanvasItem::kTextHeadChars);
// 1048576 characters.
constexpr qsizetype kTextBlockChars = qsizetype(1) << 20;
// What the read-only view of a longer text shows of it.
constexpr qsizetype kPartShownChars = 2000;

// The beginning of the item's text under key, as much as the definition's editor holds.
std::optional<TextHead> editorTextHead(const PropDef &definition, const CanvasItem &item, const QString &key)
{
    // Both ways return at most what the editor can take and report through cut whether more
    // follows.
    if (definition.kind == PropKind::MultilineText)
        return textHead(item.properties(), key, kTextBlockChars);
    return item.textHeadOf(key);
}

// The beginning of a text too long for its editor, read-only, with a note that says why.
QWidget *partialTextView(QWidget *parent, QString head, bool block)
{
    // The cut falls at the end of a whole character, so a surrogate pair is not split. The
    // ellipsis is added in any case, since the stored text always goes on beyond this part.
    if (head.size() > kPartShownChars)
        head.truncate(wholeCharactersEnd(head, kPartShownChars));
    head += QChar(0x2026);
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("partialText"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (block) {
        auto *edit = new SableQt::PlainTextEdit(box);
        edit->setObjectName(QStringLiteral("partialTextView"));
        edit->setReadOnly(true);
        edit->setPlainText(head);
        edit->setFixedHeight(84);
        layout->addWidget(edit);
    } else {
        auto *edit = new SableQt::LineEdit(box);
        edit->setObjectName(QStringLiteral("partialTextView"));
        edit->setReadOnly(true);
        edit->setText(head);
        // Setting the text leaves the cursor at its end, which would scroll a long line away from
        // its beginning.
        edit->setCursorPosition(0);
        layout->addWidget(edit);
    }
    auto *note = new SableQt::CaptionLabel(
        PropertyEditor::tr("文本过长，无法在此编辑：这里只显示开头，完整文本仍保存在工程中。"), box);
    note->setObjectName(QStringLiteral("partialTextNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    return box;
}

} // namespace

namespace {

// An editor whose whole state is its property's value: a value restored under the same form
// is shown by showPlainValue alone.
constexpr char kPlainValue[] = "vtlPlainValue";

// Returns the editor it was given so that the call can be nested. An editor must be marked before
// showPlainValue, which refuses an unmarked one.
template <typename Editor>
Editor *markPlainValue(Editor *editor)
{
    editor->setProperty(kPlainValue, true);
    return editor;
}

} // namespace

bool editorHoldsWhole(const PropDef &definition, const CanvasItem &item, const QString &key)
{
    // Expects the storage key, not the row key. Where no text head is available nothing can be
    // cut, so the editor counts as holding the whole value.
    const std::optional<TextHead> head = editorTextHead(definition, item, key);
    return !head || !head->cut;
}

bool isPlainValueEditor(const QWidget *editor)
{
    return editor && editor->property(kPlainValue).toBool();
}

// Shows a value in a marked editor and returns false if it cannot. The setters emit their usual
// change signals, so call it before the commit is connected or while commits are being ignored.
bool showPlainValue(QWidget *editor, const QJsonValue &current)
{
    if (!isPlainValueEditor(editor))
        return false;
    if (auto *toggle = qobject_cast<SableQt::SwitchButton *>(editor)) {
        // A number switches on unless it is 0, which covers values stored as 0 or 1.
        toggle->setChecked(current.isBool() ? current.toBool() : propertyNumber(current) != 0);
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(editor)) {
        // Setting the same text again would still reset the cursor and the undo history of the
        // field.
        if (text->toPlainText() != storedText(current))
            text->setPlainText(storedText(current));
    } else if (auto *box = qobject_cast<QSpinBox *>(editor)) {
        // Text is read as a whole number: " 12 " gives 12, and text that is no integer, such as
        // "1.5", gives 0.
        box->setValue(current.isString() ? clampedInt(double(current.toString().trimmed().toLongLong()))
                                         : clampedInt(propertyNumber(current)));
    } else if (auto *decimal = qobject_cast<QDoubleSpinBox *>(editor)) {
        decimal->setValue(propertyNumber(current));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(storedText(current));
        line->setCursorPosition(0);
    } else {
        // A marked widget of some other class cannot be shown this way.
        return false;
    }
    return true;
}

// Sections run from special to general and the first match returns, so a key-specific branch must
// stay ahead of its kind. The editor is a child of the form and is filled before its signal is
// connected, so opening a row commits nothing. It is shaped by the properties of this moment.
QWidget *PropertyEditor::createEditor(const PropDef &definition, const QJsonValue &current, const Commit &commit)
{
    const QString &key = definition.key;
    const QString type = item ? item->typeName() : QString();
    const QJsonObject properties = item ? item->properties() : QJsonObject();
    const auto is = [&key](const char *name) { return key == QLatin1String(name); };

    // A. Curve and option index choosers.
    if (is("currentCurve") || is("currentIndex")) {
        auto *combo = new SableQt::ComboBox(form);
        // Without an item the combo stays empty, but it is still a valid editor for the row.
        if (is("currentCurve") && item) {
            const int count = curveCount(type, properties);
            for (int i = 0; i < count; ++i)
                combo->addItem(curveChoiceLabel(item, i), QIcon(), i);
        } else if (item) {
            const QJsonObject tables = project ? project->enumTables : QJsonObject();
            for (const ComboOption &option :
                 CommandEncoder::comboOptions(properties.value(QStringLiteral("options")).toArray(),
                                              storedText(item->property(QStringLiteral("enumTable"))), tables))
                combo->addItem(option.label, QIcon(), option.value);
        }
        // A stored index of 5 among 3 entries shows the last one, index 2. The count test also
        // guards std::clamp, whose upper bound would otherwise be -1, below its lower one.
        if (combo->count() > 0)
            combo->setCurrentIndex(std::clamp(clampedInt(propertyNumber(current)), 0, combo->count() - 1));
        commitIndex(combo, commit);
        return combo;
    }

    // B. The value a Modbus write sends, shaped by its function code.
    if (is("mbValue")) {
        // When the command names a write point, the resolved command supplies function, type and
        // scaling. If it does not resolve, the item's own settings are used.
        QJsonObject effective = properties;
        if (project && item && !storedText(effective.value(kModbusWritePointKind)).isEmpty()) {
            const WritePointResolution resolved =
                resolveWritePoint(effective, project->logic, currentWidgetArray(project, scene),
                                  project->serialParseMode(), nullptr, type, true);
            if (resolved.ok)
                effective = resolved.command;
        }
        // Prefers the effective command and falls back to the item's property, which also supplies
        // defaults for keys that are not stored.
        const auto own = [&](const QString &name) {
            return effective.contains(name) ? effective.value(name) : (item ? item->property(name) : QJsonValue());
        };
        int code = CommandEncoder::functionCodeFromLabel(storedText(own(QStringLiteral("mbFunc"))));
        if (code == CommandEncoder::kUnknownFunctionCode)
            code = 6;
        const CommandEncoder::FunctionCodeInfo info = CommandEncoder::functionCodeInfo(code);
        const QString stored = storedText(current);
        // Read functions send no value; the field holds how many items to read, from 1 to the
        // function's limit.
        if (code >= 1 && code <= 4) {
            auto *count = new SableQt::SpinBox(form);
            count->setRange(1, info.maxQuantity);
            // Without keyboard tracking, typing 120 commits once at the end and not 1, 12 and 120
            // in turn.
            count->setKeyboardTracking(false);
            count->setValue(clampedInt(propertyNumber(QJsonValue(stored))));
            // Committed as text, because the same property holds free text for the write
            // functions.
            connect(count, qOverload<int>(&QSpinBox::valueChanged), count,
                    [commit](int value) { commit(QString::number(value)); });
            return count;
        }
        if (code == 5) {
            auto *coil = new SableQt::ComboBox(form);
            coil->addItem(tr("关"), QIcon(), QStringLiteral("0"));
            coil->addItem(tr("开"), QIcon(), QStringLiteral("1"));
            // Anything except "0" shows as on. This happens before the connection, so an odd
            // stored text is not rewritten by being shown.
            coil->setCurrentIndex(stored == QLatin1String("0") ? 0 : 1);
            commitData(coil, commit);
            return coil;
        }
        auto *edit = new SableQt::LineEdit(form);
        edit->setText(stored);
        const QString dataType = storedText(own(QStringLiteral("mbDataType")));
        // A scale other than 1 or an offset other than 0 means the entry is not the raw register
        // value, so the limits of the data type do not apply to it.
        const bool scaled = CommandEncoder::numberProperty(effective, QStringLiteral("mbScale"), 1.0) != 1.0
                         || CommandEncoder::numberProperty(effective, QStringLiteral("mbOffset"), 0.0) != 0.0;
        if (scaled) {
            // The user types the engineering value; its range depends on the scaling.
            auto *validator = new QDoubleValidator(edit);
            // The C locale fixes the point as decimal separator, whatever the system language.
            validator->setLocale(QLocale::c());
            edit->setValidator(validator);
        } else if (dataType == QLatin1String("uint64") || dataType == QLatin1String("int64")) {
            // A double holds every integer only up to 2^53, so a double-based check could not tell
            // apart values near the limits of the 64-bit types.
            edit->setValidator(new ModbusIntegerValidator(dataType, edit));
        } else if (const std::optional<CommandEncoder::ModbusDataTypeEntry> entry =
                       CommandEncoder::findModbusDataType(dataType)) {
            const bool isFloat = dataType == QLatin1String("float32") || dataType == QLatin1String("float64");
            // Integers allow no decimals, float32 allows 15, and -1 leaves float64 without a limit
            // on them.
            const int decimals = dataType == QLatin1String("float64") ? -1 : (isFloat ? 15 : 0);
            auto *validator = new QDoubleValidator(entry->minimum, entry->maximum, decimals, edit);
            validator->setLocale(QLocale::c());
            // Standard notation turns away exponents such as "1e3" for integer types. A type not
            // found in the table gets no validator and takes any text.
            if (decimals == 0)
                validator->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(validator);
        }
        // An empty field is not marked when the row opens; once the user edits it to nothing, the
        // handler below does mark it.
        edit->setError(!edit->text().isEmpty() && !acceptable(edit));
        connect(edit, &QLineEdit::textChanged, edit, [edit, commit](const QString &text) {
            // Shown, not blocked: the text is kept so the user can finish it.
            edit->setError(!acceptable(edit));
            commit(text);
        });
        return edit;
    }

    // The named state of an industrial symbol.
    if (is("value") && item && item->meta() && isIndustrialCategory(item->meta()->category)) {
        const IndustrialSpec spec = industrialSpec(type, storedText(item->property(QStringLiteral("feedbackMode"))));
        // A symbol without named states falls through to the editor of the property's kind.
        if (!spec.states.isEmpty()) {
            auto *combo = new SableQt::ComboBox(form);
            for (int i = 0; i < spec.states.size(); ++i)
                combo->addItem(translateString(spec.states.at(i)), QIcon(), i);
            // The state's position is what is stored; the translated name is only its label.
            combo->setCurrentIndex(std::clamp(clampedInt(propertyNumber(current)), 0, combo->count() - 1));
            commitIndex(combo, commit);
            return combo;
        }
    }

    // Receive keys and JSON paths of a chart curve; the row rules fill the suggestions.
    if (is("curveKey") || is("curveJsonPath")) {
        // Suggestions do not restrict the field: any text may be typed, and each change is
        // committed.
        auto *edit = new BindingKeyEdit(form);
        edit->setCurrentText(storedText(current));
        connect(edit, &SableQt::EditableComboBox::currentTextChanged, edit,
                [commit](const QString &text) { commit(text); });
        return edit;
    }

    // C. Connection choosers.
    if (is("commandTargetId") || is("curveSourceCardId") || is("sourceCardId")) {
        const int mode = is("commandTargetId") ? ConnectionSourceEdit::CommandTarget
                         : is("sourceCardId")  ? ConnectionSourceEdit::SourceFilter
                                               : ConnectionSourceEdit::BindingSource;
        auto *chooser = new ConnectionSourceEdit(form, mode);
        // The request describes what the widget needs from a connection, so the list can be
        // limited to matching ones. A command uses its whole command settings, a curve its own
        // parse mode, and other widgets the frame kind of their type.
        RouteRequest request;
        if (is("commandTargetId"))
            request = commandRouteRequest(properties, type);
        else if (is("curveSourceCardId"))
            request.mode = parseModeFormat(storedText(properties.value(storageKey(QStringLiteral("curveParseMode")))));
        else
            request.mode = widgetFrameKind(type);
        chooser->fillConnectionChoices(project, scene, request, storedText(current));
        selectComboValue(chooser, storedText(current));
        commitData(chooser, commit);
        return chooser;
    }

    // D. Serial ports; a port that is not there now stays visible.
    if (is("defaultPortName")) {
        auto *combo = new SableQt::ComboBox(form);
        combo->addItem(tr("运行时选择"), QIcon(), QString());
        for (const QString &port : SerialLink::availablePorts())
            combo->addItem(serialPortLabel(port), QIcon(), port);
        const QString stored = storedText(current);
        // An absent port is appended and selected. Otherwise the combo would rest on another entry
        // and misstate the setting.
        if (!selectComboValue(combo, stored)) {
            combo->addItem(serialPortLabel(stored), QIcon(), stored);
            combo->setCurrentIndex(combo->count() - 1);
        }
        commitData(combo, commit);
        return combo;
    }

    // A text longer than its editor holds is shown in part, read-only: an edit of that part
    // would store the text cut.
    if (item && current.isString()) {
        // Looks under the storage key, since a curve's text is kept under its own entry. The view
        // returned here has no commit connection, so the full text cannot be overwritten from it.
        const std::optional<TextHead> head = editorTextHead(definition, *item, storageKey(key));
        if (head && head->cut)
            return partialTextView(form, head->text, definition.kind == PropKind::MultilineText);
    }

    // E. Data points and parameters.
    const QString stored = storedText(current);
    // Has to come before the general parameterName branch below: a toggle switch takes points of
    // Boolean type only.
    if (is("parameterName") && type == QLatin1String("ToggleSwitch")) {
        SableQt::ComboBox *box =
            createPointChoiceBox(form, project, stored, QJsonValue::Bool, tr("设备反馈与命令"));
        commitData(box, commit);
        return box;
    }
    if (is("curveMbPollPeriodParameter")) {
        SableQt::ComboBox *box = createPointChoiceBox(form, project, stored, QJsonValue::Double, tr("沿用采集周期"));
        setHintToolTip(box, tr("填写 0–60000 毫秒的整数。0 沿用采集周期，无效值会暂停自动读取。"));
        commitData(box, commit);
        return box;
    }
    if (is("curveMbPollEnableParameter")) {
        SableQt::ComboBox *box = createPointChoiceBox(form, project, stored, QJsonValue::Bool, tr("始终自动读取"));
        commitData(box, commit);
        return box;
    }
    if (is("parameterName") || is("recordTriggerPoint")) {
        const bool parameters = is("parameterName");
        auto *box = new PointChoiceBox(form);
        box->addItem(parameters ? tr("独立输入") : tr("任一记录点收到有效值"), QIcon(), QString());
        if (project) {
            for (const QJsonValue &value : project->logic.value(QStringLiteral("points")).toArray()) {
                const QJsonObject point = value.toObject();
                // Parameters are limited to points marked as such, while any project point may
                // trigger a record.
                if (!parameters || isParameterPoint(point))
                    box->addItem(pointChoiceLabel(point), QIcon(), storedText(point.value(QStringLiteral("name"))));
            }
        }
        // A point that was renamed or deleted is kept as an entry of its own, so the stored name
        // stays visible and selected.
        if (!selectComboValue(box, stored)) {
            box->addItem(stored, QIcon(), stored);
            box->setCurrentIndex(box->count() - 1);
        }
        commitData(box, commit);
        return box;
    }

    // F. Pulses per turn: a whole number from 1, committed once the user is done.
    if (is("pulsesPerTurn")) {
        auto *edit = new SableQt::LineEdit(form);
        // Fixed format without decimals avoids exponents for large counts. A missing or non-finite
        // value shows 1024, which is not written until the user finishes an edit.
        edit->setText(current.isDouble() && std::isfinite(current.toDouble()) ? QString::number(current.toDouble(), 'f', 0)
                                                                               : QStringLiteral("1024"));
        // The upper limit is 2^53 - 1, up to which a double holds each whole number exactly.
        auto *validator = new QDoubleValidator(1, 9007199254740991.0, 0, edit);
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setError(!acceptable(edit)); });
        // Only emitted for acceptable input.
        connect(edit, &QLineEdit::editingFinished, edit,
                [edit, commit] { commit(QLocale::c().toDouble(edit->text())); });
        return edit;
    }

    const int kind = int(definition.kind);

    // G. Switch.
    if (kind == int(PropKind::Switch)) {
        auto *toggle = new SableQt::SwitchButton(form);
        toggle->setOnText(tr("开"));
        toggle->setOffText(tr("关"));
        // Marked first, then filled, then connected: showPlainValue needs the mark, and filling
        // must not commit.
        showPlainValue(markPlainValue(toggle), current);
        connect(toggle, &SableQt::SwitchButton::checkedChanged, toggle, [commit](bool on) { commit(on); });
        return toggle;
    }

    // H. Colour text with a swatch button.
    if (kind == int(PropKind::Color)) {
        auto *edit = new SableQt::LineEdit(form);
        edit->setText(stored);
        auto *button = new SableQt::ToolButton(form);
        button->setAccessibleName(tr("选择颜色"));
        setHintToolTip(button, tr("选择颜色"));
        button->setIcon(colorSwatch(stored));
        QWidget *box = withButton(form, edit, button);
        // Each text is committed as typed, even if it is not yet a colour; the swatch follows
        // along.
        connect(edit, &QLineEdit::textChanged, edit, [button, commit](const QString &text) {
            button->setIcon(colorSwatch(text));
            commit(text);
        });
        // The picked colour goes through the text field, so it is committed by the same handler as
        // typing. A cancelled dialog returns an invalid colour and changes nothing.
        connect(button, &QAbstractButton::clicked, edit, [edit, button] {
            const QColor chosen = pickColor(QColor(edit->text().trimmed()), tr("选择颜色"), button);
            if (chosen.isValid())
                edit->setText(chosen.name());
        });
        return box;
    }

    // I. Choice lists.
    if (kind == int(PropKind::Choice)) {
        auto *combo = new SableQt::ComboBox(form);
        const auto add = [combo](const QString &label, const char *value) {
            combo->addItem(label, QIcon(), QString::fromLatin1(value));
        };
        if (is("inputType")) {
            add(tr("文本"), "text");
            add(tr("整数"), "integer");
            add(tr("小数"), "decimal");
        } else if (is("outOfRange")) {
            add(tr("拒绝输入"), "reject");
            add(tr("调整至边界值"), "clamp");
        } else if (is("recordSource")) {
            add(tr("接收报文"), "messages");
            add(tr("工程数据点"), "points");
        } else if (is("curveParseMode")) {
            // CAN modes are left out while the project has no CAN card, except the one already
            // stored. Without that exception the combo would show a different mode from the one in
            // use.
            const bool noCanCard = containsCanCard(currentWidgetArray(project, scene));
            for (const QString &option : definition.options) {
                const bool canMode = option == kBindingModeCanSignal || option == kBindingModeCanSignalName;
                if (canMode && noCanCard && option != stored)
                    continue;
                combo->addItem(option == kBindingModeCanSignal ? tr("CAN 按位取值") : translateString(option), QIcon(),
                               option);
            }
        } else {
            addTranslatedComboItems(combo, definition.options);
            if (is("defaultParser") && project)
                fillModbusProtocolCombo(combo, project->serialParseMode());
        }
        // Selected before commitData connects, so falling back to the first entry leaves the
        // stored value alone.
        selectDataOrFirst(combo, stored);
        commitData(combo, commit);
        return combo;
    }

    // J. Multi-line text; page names only when the user leaves the field.
    if (kind == int(PropKind::MultilineText)) {
        auto *edit = new CommitOnFocusOutEdit(form);
        edit->setPlainText(stored);
        edit->setFixedHeight(84);
        if (is("tabNames")) {
            // Not marked as a plain value: a half-typed list of page names is held by the field
            // and not yet by the property.
            edit->commit = [edit, commit] { commit(edit->toPlainText()); };
        } else {
            markPlainValue(edit);
            connect(edit, &QPlainTextEdit::textChanged, edit, [edit, commit] { commit(edit->toPlainText()); });
        }
        return edit;
    }

    // K. Numbers.
    if (kind == int(PropKind::Integer) || kind == int(PropKind::Decimal)) {
        if (is("curveCanFactor") || is("curveCanOffset")) {
            auto *edit = new SableQt::LineEdit(form);
            // The shortest form that reads back as the same double: 0.1 shows as 0.1 and no
            // precision is lost on a later edit.
            edit->setText(QString::number(propertyNumber(current), 'g', QLocale::FloatingPointShortest));
            edit->setPlaceholderText(QString::number(propertyNumber(definition.defaultValue), 'g', 6));
            edit->setValidator(new QRegularExpressionValidator(numberRegex(), edit));
            connect(edit, &QLineEdit::textChanged, edit, [commit](const QString &text) {
                bool ok = false;
                // Unfinished text leaves the last committed number in place. The value is stored
                // as a number, not as text.
                const double number = QLocale::c().toDouble(text, &ok);
                // Nothing while the text is on its way to a number ("-", "1e").
                if (ok && std::isfinite(number))
                    commit(number);
            });
            return edit;
        }
        // These four settings of a SpinBox widget follow its number mode, not the kind in the
        // catalog, so the same row can be a whole-number box or a decimal one.
        const bool spinBoxSetting = type == QLatin1String("SpinBox")
                                 && (is("minimum") || is("maximum") || is("value") || is("singleStep"));
        const bool decimalSetting =
            spinBoxSetting && storedText(item->property(QStringLiteral("numberMode"))) == QStringLiteral("小数");
        if ((kind == int(PropKind::Integer) && !spinBoxSetting) || (spinBoxSetting && !decimalSetting)) {
            auto *box = new SableQt::SpinBox(form);
            // Rounded inwards for the usual ranges: a minimum of 0.5 becomes 1 and a maximum of
            // 10.9 becomes 10. A missing bound is 999999 either way.
            box->setRange(clampedInt(std::ceil(definition.minimum.value_or(-999999))),
                          clampedInt(std::trunc(definition.maximum.value_or(999999))));
            if (is("curveMbPeriod")) {
                // A spin box shows its special text in place of its lowest value. That is why
                // mbBit gets it only when the minimum is negative; otherwise bit 0, a valid
                // choice, would be labelled as the whole register.
                box->setSpecialValueText(tr("默认周期"));
            } else if ((is("mbBit") && definition.minimum.value_or(0) < 0) || is("curveMbBit")) {
                box->setSpecialValueText(tr("整个寄存器"));
            } else if (is("sendIntervalMs")) {
                box->setSpecialValueText(tr("单次发送"));
                box->setSuffix(QStringLiteral(" ms"));
            } else if (is("canCycle")) {
                box->setSpecialValueText(tr("沿用 DBC 周期"));
            }
            box->setKeyboardTracking(false);
            showPlainValue(markPlainValue(box), current);
            connect(box, qOverload<int>(&QSpinBox::valueChanged), box, [commit](int value) { commit(value); });
            return box;
        }
        auto *box = new CompactDoubleSpinBox(form);
        int decimals = 3;
        // Two decimals when none are stored, held between 0 and 10 so the step below stays
        // meaningful.
        if (decimalSetting)
            decimals = std::clamp(clampedInt(propertyNumber(item->property(QStringLiteral("decimals")), 2)), 0, 10);
        else if (item && item->meta() && isIndustrialCategory(item->meta()->category))
            decimals = 6;
        // Decimals come before range and value, because the box rounds both to the decimals it has
        // at that time.
        box->setDecimals(decimals);
        box->setRange(definition.minimum.value_or(-999999), definition.maximum.value_or(999999));
        if (decimalSetting) {
            // Two decimals give a step of 0.01. The step setting itself may not go below that,
            // since a step of 0 would leave the arrows without effect.
            const double step = std::pow(10.0, -decimals);
            box->setSingleStep(step);
            if (is("singleStep"))
                box->setMinimum(step);
        }
        box->setKeyboardTracking(false);
        showPlainValue(markPlainValue(box), current);
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), box, [commit](double value) { commit(value); });
        return box;
    }

    // L. Text line.
    SableQt::LineEdit *edit =
        is("defaultPassword") ? new SableQt::PasswordLineEdit(form) : new SableQt::LineEdit(form);
    edit->setText(stored);
    if (is("inputMin") || is("inputMax"))
        edit->setPlaceholderText(tr("留空时不限"));
    else if (is("inputHint"))
        edit->setPlaceholderText(tr("可填写允许范围或输入说明"));
    if (is("sendValueExpression")) {
        edit->setObjectName(QStringLiteral("sendValueExpression"));
        edit->setPlaceholderText(tr("如 round(value * 100)"));
        // Checked once by hand, because the text was set before the handler was connected; a
        // faulty stored expression is flagged as soon as the row opens.
        checkSendValueExpression(edit);
        connect(edit, &QLineEdit::textChanged, edit, [edit] { checkSendValueExpression(edit); });
    }
    if (type == QLatin1String("ToggleSwitch") && (is("onValue") || is("offFeedbackValue"))) {
        edit->setValidator(new QRegularExpressionValidator(numberRegex(), edit));
        edit->setPlaceholderText(tr("输入数字"));
    }
    // Replaces the number hint set just above, since for this key an empty field has a meaning of
    // its own.
    if (is("offFeedbackValue"))
        edit->setPlaceholderText(tr("留空时其余值为关"));
    // The validator does not hold back commits: an intermediate text such as "-" is passed on as
    // well.
    connect(edit, &QLineEdit::textChanged, edit, [commit](const QString &text) { commit(text); });
    // The expression field also carries an error state, and the file fields are returned inside a
    // box, so none of them can be refreshed by setting a value alone.
    if (!is("sendValueExpression") && !is("dbcFile") && !is("imagePath") && !is("modbusMapFile"))
        markPlainValue(edit);
    if (is("dbcFile") || is("imagePath") || is("modbusMapFile")) {
        const bool pointMap = is("modbusMapFile");
        if (pointMap) {
            edit->setObjectName(QStringLiteral("modbusMapFile"));
            edit->setClearButtonEnabled(true);
        }
        auto *browse = new SableQt::ToolButton(form);
        browse->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Folder, SableQt::Theme::Auto));
        QWidget *box = withButton(form, edit, browse);
        const bool dbc = is("dbcFile");
        // The handler gets the field itself, so a chosen file can be entered there and take the
        // same commit path as typed text.
        connect(browse, &QAbstractButton::clicked, this, [this, edit, dbc, pointMap] { browseForFile(edit, dbc, pointMap); });
        return box;
    }
    return edit;
}

} // namespace vtl
