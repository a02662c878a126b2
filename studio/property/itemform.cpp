// The form of the selected canvas widget: its header, position and size, the property
// sections sorted from the catalog's definitions, and the actions of these rows.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "core/project/writepoints.h"
#include "gui/dialoghelpers.h"
#include "gui/elidedwidgets.h"
#include "gui/sharedkeys.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

#include <QFormLayout>
#include <QGraphicsItem>
#include <QSet>

namespace vtl {

namespace {

// A text button of the transparent look that a narrow panel may make narrower than its text:
// the text then ends in an ellipsis, whole as tool tip, instead of being cut at both ends.
class TransparentElidedButton : public ElidedPushButton
{
public:
    // The text goes straight to the base class, which does the eliding; the constructor adds only
    // the look.
    TransparentElidedButton(const QString &text, QWidget *parent)
        : ElidedPushButton(text, parent)
    {
        setUpButton(QStringLiteral("TransparentPushButton"));
    }
};

// The keys that lead the send section, in this order wherever the catalog defines them. A key that
// the widget type lacks is passed over, so one list can serve types with different send
// properties.
const QStringList &sendKeyOrder()
{
    static const QStringList keys{QStringLiteral("triggerMode"),       QStringLiteral("commandMode"),
                                  QStringLiteral("commandTargetId"),   QStringLiteral("commandEndpoint"),
                                  QStringLiteral("sendIntervalMs"),    QStringLiteral("confirmBeforeSend"),
                                  QStringLiteral("showSendConfirmationDetails")};
    return keys;
}

// The keys that belong to the binding section. buildItemProperties asks this set only after its
// notify and send tests, so a key that also passes one of those stays out of the binding section.
const QSet<QString> &bindingKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set{QStringLiteral("sourceCardId"),    QStringLiteral("sourceEndpoint"),
                          QStringLiteral("canFilter"),       QStringLiteral("onCondition"),
                          QStringLiteral("onValue"),         QStringLiteral("offValue"),
                          QStringLiteral("offFeedbackValue"), QStringLiteral("currentCurve"),
                          QStringLiteral("curveCount")};
        // The curve keys come from the map itself, so a key added there is sorted into the binding
        // section without a second list to keep in step.
        for (auto it = curveKeyMap().constBegin(); it != curveKeyMap().constEnd(); ++it)
            set.insert(it.key());
        return set;
    }();
    return keys;
}

// A whole-number box for one of the four geometry fields. The caller sets the value later, so the
// range has to be in place first: a spin box clamps what it is given.
SableQt::SpinBox *geometryBox(QWidget *parent, int minimum, int maximum)
{
    auto *box = new SableQt::SpinBox(parent);
    box->setRange(minimum, maximum);
    // With tracking off, typing 120 reports one value when the edit is finished, not 1, 12 and 120
    // in turn, each of which would move or resize the item on the canvas.
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

// Builds the form from top to bottom: header, geometry, the sorted property sections, then the bit
// profile and frame format where they apply. The item and its metadata must exist, as both are
// used without a check.
void PropertyEditor::buildItemForm()
{
    const WidgetMeta *meta = item->meta();
    const QString type = item->typeName();

    auto *header = new SableQt::SimpleCardWidget(form);
    auto *headerLayout = new QFormLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    headerLayout->setSpacing(8);
    headerLayout->addRow(new SableQt::SubtitleLabel(translateString(meta->displayName), header));
    auto *idField = new SableQt::LineEdit(header);
    idField->setText(item->id());
    auto *idLabel = new SableQt::BodyLabel(tr("控件 ID"), header);
    headerLayout->addRow(idLabel, idField);
    idField->setAccessibleName(idLabel->text());
    // Remembers which item this field was built for. It turns null when that item is destroyed, so
    // the handler can tell a form that outlived its item from one that is still current.
    const QPointer<CanvasItem> shown(item);
    connect(idField, &QLineEdit::editingFinished, this, [this, idField, shown] {
        // Focus leaving the field while another form is built must not rename another item.
        if (!building && shown && shown == item)
            renameItem(idField);
    });
    formLayout->addWidget(header);

    QFormLayout *geometry = addSection(tr("位置与尺寸"));
    geometryEditors.x = geometryBox(form, -9999, 9999);
    geometryEditors.y = geometryBox(form, -9999, 9999);
    // The minimum is rounded up because the box holds whole numbers: an item that needs at least
    // 40.2 gets a lower bound of 41, while cutting off the fraction would let the user choose 40,
    // below the minimum.
    geometryEditors.width = geometryBox(form, int(std::ceil(item->minimumWidth())), 9999);
    geometryEditors.height = geometryBox(form, int(std::ceil(item->minimumHeight())), 9999);
    // In a vertical layout the width is automatic: the caption says so here, and the box is
    // disabled further down. The height stays editable.
    const bool autoWidth = item->isInVerticalLayout();
    addRow(geometry, QString(), QStringLiteral("X"), geometryEditors.x);
    addRow(geometry, QString(), QStringLiteral("Y"), geometryEditors.y);
    addRow(geometry, QString(), autoWidth ? tr("宽度（自动）") : tr("宽度"), geometryEditors.width);
    addRow(geometry, QString(), tr("高度"), geometryEditors.height);
    // The order of this array is a contract with commitGeometry, which receives the position as
    // its index: 0 is x, 1 is y, 2 is width and 3 is height.
    const SableQt::SpinBox *boxes[] = {geometryEditors.x, geometryEditors.y, geometryEditors.width,
                                       geometryEditors.height};
    for (int index = 0; index < 4; ++index) {
        connect(boxes[index], qOverload<int>(&QSpinBox::valueChanged), this,
                [this, index](int value) { commitGeometry(index, value); });
    }
    updateGeometryFields();
    // Raised again once the geometry fields are filled, so that whatever state the call above
    // leaves, handlers that test the flag do not take the signals of the rows built below for
    // edits by the user.
    building = true;
    // An item that cannot be moved on the canvas cannot be moved from here either; its position is
    // still shown, but greyed out.
    const bool movable = item->flags() & QGraphicsItem::ItemIsMovable;
    geometryEditors.x->setEnabled(movable);
    geometryEditors.y->setEnabled(movable);
    geometryEditors.width->setEnabled(!autoWidth);

    buildItemProperties();
    updateValueRange();

    // addItemProperties gives "bitProfile" no row, so this is where the key gets its form. A
    // timing chart set up per channel goes without it.
    if (meta->findProp(QStringLiteral("bitProfile"))
        && !(type == QLatin1String("DigitalTimingChart") && isPerChannelTiming(item->properties())))
        buildBitProfilesForm();

    // These rows edit the card's own format, so they need a line or hex parser named on the card
    // itself and no receive template. A format inherited from the project gets a preview row
    // instead, chosen by receivePreviewKey.
    if (meta->findProp(QStringLiteral("parserConfig")) && receiveTemplateIds(item->properties()).isEmpty()
        && isLineOrHexParser(jsonValueText(item->property(QStringLiteral("defaultParser"))))) {
        addFrameRows(
            addSection(tr("帧格式")), QStringLiteral("parserConfig."), [this] { return cardParserConfig(); },
            [this](const QJsonObject &config, const QString &mergeKey) {
                // The whole config object is written back under one property, whichever frame row
                // changed; the merge key of that row is passed on unchanged.
                applyProperty(QStringLiteral("parserConfig"), config, mergeKey);
            });
    }
}

// Sorts the definitions into four lists and builds up to three sections from them, since the
// notify list is appended to the send list. Extra rows that have no property definition of their
// own follow the rows of their section.
void PropertyEditor::buildItemProperties()
{
    const WidgetMeta &meta = *item->meta();
    const QString type = meta.type;
    const QJsonObject properties = item->properties();
    const bool timingChart = type == QLatin1String("DigitalTimingChart");
    const bool perChannel = timingChart && isPerChannelTiming(properties);
    // A type counts as sending when it defines the command mode property, whatever value that
    // property has now.
    const bool sending = meta.findProp(kCommandModeKey) != nullptr;
    const auto has = [&meta](const char *key) { return meta.findProp(QLatin1String(key)) != nullptr; };

    QList<const PropDef *> general;
    QList<const PropDef *> send;
    QList<const PropDef *> binding;
    QList<const PropDef *> notify;
    QSet<QString> placed;
    // A copy, because the trigger property of the type is put in front of it; the shared list must
    // stay the same for the next widget type.
    QStringList sendOrder = sendKeyOrder();
    const QString trigger = sendTriggerProperty(type);
    if (!trigger.isEmpty())
        sendOrder.prepend(trigger);
    for (const QString &key : std::as_const(sendOrder)) {
        if (const PropDef *definition = meta.findProp(key)) {
            send << definition;
            // Marks the key as done, so that the pass over all definitions below does not add a
            // second row for it.
            placed.insert(key);
        }
    }
    // Takes the remaining keys in catalog order. The order of the tests matters, since the first
    // one that matches decides the section and whatever matches none ends up in the general one.
    for (const PropDef &definition : meta.props) {
        const QString &key = definition.key;
        if (placed.contains(key) || kReplyKeys.contains(key))
            continue;
        // A timing chart without per-channel setup has no curves to choose, so its curve keys get
        // no row. The next test is the counterpart: with per-channel setup the single "value" is
        // left out.
        if (timingChart && !perChannel
            && (key == QLatin1String("currentCurve") || key == QLatin1String("curveCount")
                || curveKeyMap().contains(key)))
            continue;
        if (perChannel && key == QLatin1String("value"))
            continue;
        // Comes before the send test so that the notify keys gather in a list of their own and can
        // close the section. On a type that does not send, such a key goes on to the tests below.
        if (sending && key.startsWith(QLatin1String("notify"))) {
            notify << &definition;
        } else if ((sending
                    && (allSendKeys().contains(key) || key == QLatin1String("commandInputs")
                        || key == QLatin1String("commands")))
                   || key.startsWith(QLatin1String("canTxInitial"))) {
            // Reached by the send keys of a sending type, but by the "canTxInitial" keys of any
            // type: that prefix is tested without asking whether the type sends.
            send << &definition;
        } else if (bindingKeys().contains(key)) {
            binding << &definition;
        } else {
            general << &definition;
        }
    }
    // The loop above skipped the reply keys so that they can follow the other send keys here, in
    // the order of kReplyKeys and not that of the catalog.
    for (const QString &key : kReplyKeys) {
        if (const PropDef *definition = meta.findProp(key))
            send << definition;
    }
    // The section now reads: trigger, leading send keys, other send keys in catalog order, reply
    // keys, notifications.
    send << notify;

    if (!general.isEmpty()) {
        QFormLayout *section = addSection(tr("常规"));
        addItemProperties(section, general);
        if (type == QLatin1String("LineEdit"))
            addRow(section, QStringLiteral("lineInputProblem"), QString(), new ProblemLabel(form));
        // Offered only with a project, because the new data point has to be stored in one.
        if (type == QLatin1String("CanConfigCard") && project) {
            auto *button = new TransparentElidedButton(tr("从 CAN 信号创建数据点…"), form);
            connect(button, &QAbstractButton::clicked, this, &PropertyEditor::createPointFromCanSignal);
            // The whole row: it has no caption, and the field column alone is too narrow
            // for its text in the panel's usual width.
            section->addRow(button);
        }
    }

    if (!send.isEmpty()) {
        QFormLayout *section = addSection(tr("操作与发送"));
        addItemProperties(section, send);
        // A type with "commandInputs" has its sending set up in the dialog behind that key's
        // button. The rows below that deal with a single written value are therefore left out when
        // this is true.
        const bool inputs = has("commandInputs");
        if (has("canId") && !inputs) {
            auto *button = new SableQt::PushButton(tr("选择写入信号…"), form);
            button->setObjectName(QStringLiteral("pickCanWriteSignal"));
            connect(button, &QAbstractButton::clicked, this, &PropertyEditor::editSwitchCanValues);
            addRow(section, QStringLiteral("canWriteSignal"), tr("CAN 信号"), button);
        }
        if (project && (has("mbSlave") || has("s7Command"))) {
            if (!inputs) {
                auto *box = new PointChoiceBox(form);
                box->setObjectName(QStringLiteral("writeDevicePoint"));
                // Filling the box can change its index as well, so a change that arrives while the
                // form is being built is not committed as a choice.
                connect(box, &SableQt::ComboBox::currentIndexChanged, this, [this, box] {
                    if (!building)
                        commitWriteDevicePoint(box);
                });
                addRow(section, QStringLiteral("writeDevicePoint"), tr("写入对象"), box);
            }
            auto *target = new SableQt::CaptionLabel(form);
            target->setObjectName(QStringLiteral("effectiveWriteTarget"));
            target->setWordWrap(true);
            // Plain text keeps a name that contains characters such as "<" readable as it is; the
            // default of a label would try to detect markup in it.
            target->setTextFormat(Qt::PlainText);
            addRow(section, QStringLiteral("effectiveWriteTarget"), tr("实际写入目标"), target);
        }
        if (type == QLatin1String("ToggleSwitch")) {
            auto *writes = new SableQt::CaptionLabel(form);
            writes->setWordWrap(true);
            writes->setTextFormat(Qt::PlainText);
            addRow(section, QStringLiteral("modbusSwitchWrite"), tr("拨动时写入"), writes);
        }
        // The data send card is named explicitly so that it gets these rows even if its type
        // defines no command mode.
        if (sending || type == QLatin1String("DataSendCard")) {
            if (project) {
                addReceiveTemplateGroupRow(
                    section, QStringLiteral("sendTemplate"), tr("发送帧模板"),
                    [this](const QString &id) { applyProperty(kSendFrameTemplateIdKey, id, QString()); },
                    [this] { openSendTemplateLibrary(); }, std::function<void()>());
            }
            // The field choice and the frame format describe one value in one frame, so they are
            // left out for widgets with several inputs. The preview button below stays for both
            // kinds.
            if (!inputs) {
                if (type == QLatin1String("DataSendCard") && project) {
                    auto *field = new SableQt::ComboBox(form);
                    field->setObjectName(QStringLiteral("sendValueTemplateField"));
                    connect(field, &SableQt::ComboBox::currentIndexChanged, this, [this, field] {
                        applyProperty(kSendFrameFieldKey, comboCurrentValue(field), QString());
                    });
                    addRow(section, kSendFrameFieldKey, tr("发送字段"), field);
                }
                auto *format = new SableQt::PushButton(tr("可视化编辑帧格式…"), form);
                format->setObjectName(QStringLiteral("editTransmitFrameFormat"));
                connect(format, &QAbstractButton::clicked, this, &PropertyEditor::editTransmitFormat);
                addRow(section, QStringLiteral("transmitFormat"), tr("发送帧格式"), format);
            }
            auto *preview = new SableQt::PushButton(tr("发送预览"), form);
            preview->setObjectName(QStringLiteral("sendPreview"));
            connect(preview, &QAbstractButton::clicked, this, &PropertyEditor::previewSend);
            addRow(section, QStringLiteral("sendPreview"), QString(), preview);
        }
    }

    const bool ownBinding = hasWidgetBinding(meta, properties);
    // Either reason is enough for the section: a value property with a binding of the widget's
    // own, or at least one key sorted into the binding list. A widget without a value property can
    // thus still show its source keys.
    if ((!meta.valueProperty().isEmpty() && ownBinding) || !binding.isEmpty()) {
        QFormLayout *section =
            addSection(type == QLatin1String("PushButton") ? tr("标题绑定") : tr("接收与绑定"));
        // A per-channel timing chart gets no form for one common binding, only the rows of the
        // keys in the list.
        if (ownBinding && !perChannel)
            buildBindingForm(section);
        addItemProperties(section, binding);
        if (type == QLatin1String("RealtimeChart")) {
            addReceiveEditorRow(section, QStringLiteral("curve.receiveFormat"), ChartCurve);
        } else if (type == QLatin1String("DataRecvCard") || type == QLatin1String("LogBox")
                   || type == QLatin1String("DataTable")) {
            addReceiveEditorRow(section, QStringLiteral("observer.receiveFormat"), Observer);
        }
    }
}

// Commits the ID field. Leaving the field without a change also ends an edit, so an equal text
// returns early and does not reach the scene as a rename.
void PropertyEditor::renameItem(SableQt::LineEdit *field)
{
    if (!item || field->text() == item->id())
        return;
    EditGuard guard(this);
    // Both are guarded because the rename and the message below run other code, which may remove
    // the item or rebuild the form before the field is touched again.
    const QPointer<CanvasItem> target(item);
    const QPointer<SableQt::LineEdit> guardedField(field);
    QString error;
    // The scene decides whether the new ID is acceptable and supplies the reason if it is not; no
    // rule about IDs is kept here.
    if (scene && scene->renameWidgetId(target, field->text(), &error))
        return;
    Q_EMIT message(tr("无法重命名"), error, true);
    // Puts the ID the item really has back into the field, so a refused text does not stay there
    // looking as if it had been accepted.
    if (target && guardedField)
        guardedField->setText(target->id());
}

// Applies one geometry field to the item. The index is the one buildItemForm captured: below 2 it
// moves the item, from 2 on it resizes it.
void PropertyEditor::commitGeometry(int index, int value)
{
    if (building || !item)
        return;
    EditGuard guard(this);
    if (index >= 2) {
        // Starts from the item's size and not from the other box, so only one dimension changes:
        // setting the width to 120 on an item of 80 by 30.5 gives 120 by 30.5, with the fraction
        // kept.
        QSizeF size = item->size();
        if (index == 2)
            size.setWidth(value);
        else
            size.setHeight(value);
        item->resizeTo(size, true);
    } else {
        QPointF position = item->pos();
        if (index == 0)
            position.setX(value);
        else
            position.setY(value);
        item->setPos(position);
    }
    // Moving or resizing a child can upset the arrangement of its container, so the container lays
    // out its children again before the change is reported.
    if (CanvasItem *container = item->container())
        container->layoutChildren();
    // The key names item and field: the width of "lamp1" gives "geometry:lamp1:2", so edits of
    // width and height stay distinguishable. Both arguments go into one arg call, so an ID that
    // itself contains "%2" is not filled in by mistake.
    Q_EMIT modified(QStringLiteral("geometry:%1:%2").arg(item->id(), QString::number(index)));
}

void PropertyEditor::createPointFromCanSignal()
{
    if (!item || !project)
        return;
    EditGuard guard(this);
    // Taken before the dialog opens, to compare with the current item once it closes.
    const QPointer<CanvasItem> card(item);
    const std::optional<CanSignalPick> pick = chooseCanSignal(project, currentWidgetArray(project, scene),
                                                              DataRoute{item->id(), QString()}, QString(), window(), true);
    // The dialog is modal: a card that went or lost the selection meanwhile gets no point.
    if (!pick || !project || !card || card != item)
        return;
    // Card and endpoint come from the pick and not from the item, because the pick says where the
    // chosen signal really belongs.
    ensureBindingPoint(QJsonObject{{QStringLiteral("parseMode"), kBindingModeCanSignalName},
                                   {QStringLiteral("sourceCardId"), pick->cardId},
                                   {QStringLiteral("sourceEndpoint"), pick->endpoint},
                                   {QStringLiteral("key"), pick->key}},
                       pick->name, nullptr);
}

// Stores the chosen point under a property that depends on the command mode. The mode is read at
// the moment of the choice, and a mode without such a property stores nothing.
void PropertyEditor::commitWriteDevicePoint(PointChoiceBox *box)
{
    if (!item)
        return;
    const QString key = writePointKindKey(jsonValueText(item->property(kCommandModeKey)));
    if (!key.isEmpty())
        applyProperty(key, comboCurrentValue(box), QString());
}

QString PropertyEditor::currentSendTemplate() const
{
    return item ? jsonValueText(item->property(kSendFrameTemplateIdKey)) : QString();
}

// Lets the user edit the transmit format in a dialog and writes back just the properties the
// dialog returns. A missing or empty result leaves the widget untouched and reports no change.
void PropertyEditor::editTransmitFormat()
{
    if (!item)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> target(item);
    const QJsonObject properties = item->properties();
    const bool canFd = jsonValueText(item->property(kCommandModeKey)) == kSendFormatCan;
    const std::optional<QJsonObject> changed =
        panelServices().editTransmitFrameFormat(properties, canFd, window());
    // The dialog is modal: the widget may have gone or lost the selection meanwhile.
    if (!changed || changed->isEmpty() || !target || target != item)
        return;
    // Sets the properties directly and not through applyProperty, so that several changed keys are
    // reported once, by the signal after the loop.
    for (auto it = changed->constBegin(); it != changed->constEnd(); ++it)
        target->setProperty(it.key(), it.value());
    Q_EMIT modified(QString());
    // The rebuild is scheduled and not run at once, because the button of this form may still be
    // delivering the click that led here.
    scheduleRebuild();
}

} // namespace vtl
