// The CAN rows of a chart curve or a binding (pick or edit its signal, batch-add signals
// as curves) and of CAN send and card widgets (the written signal, the signal definitions
// with their impact review, and the captions of the mapping and filter buttons). Every
// action holds its item weakly across its dialogs and writes only to the item still shown.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "core/project/widgetsettingchecks.h"
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/infobar/infobar.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertywidgets.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace vtl {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// With initial set, the caption counts the mapping lines in the text; otherwise it quotes the
// filter text itself. Blank input gives the plain caption in both cases.
QString canMappingButtonText(bool initial, const QString &text)
{
    if (initial) {
        int count = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Blank and whitespace-only lines are no entries: "a", an empty line and "b" count as
            // 2.
            if (!line.trimmed().isEmpty())
                ++count;
        }
        return count == 0 ? QCoreApplication::translate("vtl", "编辑初值映射…")
                          : QCoreApplication::translate("vtl", "编辑初值映射（%1 条）…").arg(count);
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("vtl", "编辑接收过滤…");
    // Up to 14 characters are shown whole. From 15 on, the first 13 and an ellipsis remain, so the
    // quoted part stays within 14 characters either way.
    const QString summary = trimmed.size() < 15 ? trimmed : trimmed.left(13) + QChar(0x2026);
    return QCoreApplication::translate("vtl", "编辑接收过滤 · %1").arg(summary);
}

// Builds the rows for a curve or for a binding under different row keys. The summary label and the
// pick button get no text here. The problem label and the batch button are added for curves alone.
void PropertyEditor::addCanSignalRows(QFormLayout *layout, bool curve)
{
    auto *box = new QWidget(form);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *summary = new SableQt::CaptionLabel(box);
    summary->setWordWrap(true);
    column->addWidget(summary);
    auto *pick = new SableQt::PushButton(box);
    column->addWidget(pick);
    connect(pick, &QAbstractButton::clicked, this, [this, curve, pick] { pickCanSignal(curve, pick); });
    addRow(layout, curve ? QStringLiteral("curve.canSignal") : QStringLiteral("binding.canSignal"), tr("CAN 信号"), box);
    if (!curve)
        return;
    addRow(layout, QStringLiteral("curveCanProblem"), QString(), new ProblemLabel(form));
    auto *batch = new SableQt::PushButton(tr("批量添加 CAN 信号…"), form);
    batch->setObjectName(QStringLiteral("addCanSignalsToChart"));
    connect(batch, &QAbstractButton::clicked, this, [this, batch] { addCanSignalsToChart(batch); });
    addRow(layout, QStringLiteral("curve.canBatch"), QString(), batch);
}

// Collects the changed keys in a patch, from the signal chooser when the binding already names a
// CAN signal and from the bit editor in any other parse mode. The patch is written after the
// dialog closes and the item has been checked again, so cancelling changes nothing.
void PropertyEditor::pickCanSignal(bool curve, QWidget *button)
{
    if (!item)
        return;
    EditGuard guard(this);
    // The pointer turns null if the item is deleted while a dialog runs; comparing it with the
    // member also catches a change of selection.
    const QPointer<CanvasItem> shown(item);
    // A binding has no curve number; -1 marks that, and the later check of the current curve is
    // skipped for it.
    const int index = curve ? item->currentCurve() : -1;
    QJsonObject binding = curve ? readBindingObject(item->properties(), index) : item->binding();
    const QJsonArray widgets = currentWidgetArray(project, scene);
    QJsonObject patch;
    if (binding.value(key("parseMode")).toString() == kParseModeCanSignalName) {
        const DataRoute route{binding.value(key("sourceCardId")).toString(), binding.value(key("sourceEndpoint")).toString()};
        const std::optional<CanSignalPick> chosen = panelDialogs().chooseCanSignal(
            project, widgets, route, binding.value(key("key")).toString(), button, false);
        if (!chosen)
            return;
        patch = QJsonObject{{key("sourceCardId"), chosen->cardId},
                            {key("sourceEndpoint"), chosen->endpoint},
                            {key("key"), chosen->key}};
    } else {
        const QString parseMode = project ? project->serialParseMode() : QStringLiteral("line");
        // The present source is resolved as a CAN route first, to find the card whose signal
        // definitions the bit editor gets.
        RouteRequest request;
        request.mode = int(RouteMode::Can);
        const std::optional<DataRoute> route = resolveRoute(
            widgets, parseMode, request,
            DataRoute{binding.value(key("sourceCardId")).toString(), binding.value(key("sourceEndpoint")).toString()},
            RoutePurpose::Source, nullptr, false);
        // Stays default-constructed when no route resolves or the card has no source; the editor
        // opens even so.
        CanSignalSource source;
        if (route && !route->cardId.isEmpty()) {
            // The endpoint is left empty, so the lookup goes by card and its first source is
            // taken.
            const QList<CanSignalSource> sources = collectCanSignalSources(widgets, DataRoute{route->cardId, QString()});
            if (!sources.isEmpty())
                source = sources.constFirst();
        }
        const std::optional<QJsonObject> edited = panelDialogs().editCanBitBinding(project, binding, source, button);
        if (!edited)
            return;
        patch = *edited;
    }
    // The user may have switched curves, deleted or left the item while the dialog was open.
    if (!shown || shown != item || (curve && item->currentCurve() != index))
        return;
    if (curve) {
        // Curve settings are flat properties with the index in the name: for curve 2, "key" is
        // written as "_curve_2_key".
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
            item->setProperty(QStringLiteral("_curve_%1_%2").arg(index).arg(it.key()), it.value());
    } else {
        // setBinding gets the whole object, so the patch is merged into the binding read above and
        // keys it does not mention survive.
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
            binding.insert(it.key(), it.value());
        item->setBinding(binding);
    }
    // Read before rebuild and put back after it, so that the panel stays where the user had
    // scrolled to.
    const int scroll = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(scroll);
    Q_EMIT modified(QString());
}

// Puts the chosen signals into the chart's free channels, lowest slot first, and passes over
// signals the chart already plots.
void PropertyEditor::addCanSignalsToChart(QWidget *button)
{
    if (!item)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const QJsonObject properties = item->properties();
    const QString type = item->typeName();
    int count = curveCount(type, properties);
    // All slots the chart type can have are scanned, including those beyond the present curve
    // count, because a free one there can be taken by raising the count.
    const int slots = type == QLatin1String("DigitalTimingChart") ? 32 : 8;
    // Signals already plotted, grouped by card and endpoint: the same key on another channel is a
    // different signal and may be added.
    QHash<QPair<QString, QString>, QSet<QString>> used;
    QList<int> free;
    for (int slot = 0; slot < slots; ++slot) {
        const QJsonObject binding = readBindingObject(properties, slot);
        const QString mode = binding.value(key("parseMode")).toString();
        if (mode == kParseModeCanSignalName) {
            used[{binding.value(key("sourceCardId")).toString(), binding.value(key("sourceEndpoint")).toString()}].insert(
                binding.value(key("key")).toString());
        } else if (mode == kParseModeUnbound
                   || (mode == kParseModeKeyValue && binding.value(key("key")).toString().isEmpty())) {
            // Free means unbound, or key-value mode with no key entered. Slots in other modes are
            // left alone, even a CAN signal slot whose key is empty.
            free.append(slot);
        }
    }
    if (free.isEmpty()) {
        SableQt::InfoBar::warning(tr("没有可用通道"), tr("请先解除一个通道的绑定。"), Qt::Horizontal, true, 3000,
                                  SableQt::InfoBarPosition::TopRight, window());
        return;
    }
    // The current curve's card is handed to the chooser as its starting route, with no endpoint.
    const QString preferred = readBindingObject(properties, item->currentCurve()).value(key("sourceCardId")).toString();
    const QList<CanSignalPick> chosen = panelDialogs().chooseCanSignals(
        project, currentWidgetArray(project, scene), DataRoute{preferred, QString()}, int(free.size()), button);
    if (chosen.isEmpty() || !shown || shown != item)
        return;
    int first = -1;
    for (const CanSignalPick &signal : chosen) {
        if (free.isEmpty())
            break;
        // Skipped before a slot is taken, so a repeated signal uses up no free channel.
        if (used.value({signal.cardId, signal.endpoint}).contains(signal.key))
            continue;
        const int slot = free.takeFirst();
        if (first < 0)
            first = slot;
        // The count can grow but not shrink. With count 2 and slots 1 and 2 free, two new signals
        // take both: the count stays 2 after the first and becomes 3 after the second.
        count = std::max(count, slot + 1);
        const QString prefix = QStringLiteral("_curve_%1_").arg(slot);
        item->setProperty(prefix + key("name"), signal.name);
        item->setProperty(prefix + key("parseMode"), kParseModeCanSignalName);
        item->setProperty(prefix + key("sourceCardId"), signal.cardId);
        item->setProperty(prefix + key("sourceEndpoint"), signal.endpoint);
        item->setProperty(prefix + key("key"), signal.key);
        // Cleared because an expression left over from the slot's earlier use would otherwise
        // apply to the new signal.
        item->setProperty(prefix + key("expression"), QString());
        // A signal picked twice in one batch takes one slot.
        used[{signal.cardId, signal.endpoint}].insert(signal.key);
    }
    // Every pick was already plotted: nothing was written, so there is no rebuild and no modified
    // signal.
    if (first < 0)
        return;
    item->setProperty(QStringLiteral("curveCount"), count);
    // The first slot filled becomes the current curve, so the rebuilt panel shows the first signal
    // added.
    item->setProperty(QStringLiteral("currentCurve"), first);
    const int scroll = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(scroll);
    Q_EMIT modified(QString());
}

// Chooses the signal a widget writes and, for a ToggleSwitch, asks for the on and off values too.
// Properties are written once the last dialog is accepted, so cancelling the second one also
// discards the chosen signal.
void PropertyEditor::editSwitchCanValues()
{
    if (!item)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const DataRoute route{jsonValueText(item->property(key("commandTargetId"))),
                          jsonValueText(item->property(key("commandEndpoint")))};
    const std::optional<CanSignalPick> chosen =
        panelDialogs().chooseCanSignal(project, currentWidgetArray(project, scene), route, QString(), window(), false);
    if (!chosen || !shown || shown != item)
        return;
    if (item->typeName() == QLatin1String("ToggleSwitch")) {
        // Held weakly because the parent window can destroy the dialog while exec runs its event
        // loop.
        QPointer<AppDialog> dialog = new AppDialog(tr("开关写入值 · %1").arg(chosen->key), window());
        dialog->setObjectName(QStringLiteral("switchCanValuesDialog"));
        dialog->setContentSize(QSize(510, 280));
        auto *fields = new QFormLayout();
        auto *on = new SableQt::LineEdit(dialog->widget());
        on->setObjectName(QStringLiteral("switchOnValue"));
        on->setText(QStringLiteral("1"));
        auto *off = new SableQt::LineEdit(dialog->widget());
        off->setObjectName(QStringLiteral("switchOffValue"));
        off->setText(QStringLiteral("0"));
        fields->addRow(tr("开启值"), on);
        fields->addRow(tr("关闭值"), off);
        dialog->viewLayout()->addLayout(fields);
        // Both values are required; whitespace alone counts as empty.
        dialog->setAcceptCheck([on, off] { return !on->text().trimmed().isEmpty() && !off->text().trimmed().isEmpty(); });
        const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
        // The line edits belong to the dialog, so their text must be copied before the delete
        // below, and not touched if the dialog is already gone.
        const QString onValue = accepted ? on->text().trimmed() : QString();
        const QString offValue = accepted ? off->text().trimmed() : QString();
        delete dialog;
        // Checked a second time, since the selection may also have changed during this dialog.
        if (!accepted || !shown || shown != item)
            return;
        item->setProperty(key("onCommand"), onValue);
        item->setProperty(key("offCommand"), offValue);
    }
    // Splits at the last dot, so a message name may contain dots: "A.B.Speed" gives the CAN id
    // "A.B". A key without a dot is used whole.
    const int dot = int(chosen->key.lastIndexOf(QLatin1Char('.')));
    item->setProperty(key("commandTargetId"), chosen->cardId);
    item->setProperty(key("commandEndpoint"), chosen->endpoint);
    item->setProperty(key("canId"), dot >= 0 ? chosen->key.left(dot) : chosen->key);
    // For a signal named "Speed" the template becomes "Speed={value}".
    item->setProperty(key("commandTemplate"), QString(chosen->name + QStringLiteral("={value}")));
    item->setProperty(key("sendFrameField"), QString());
    const int scroll = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(scroll);
    Q_EMIT modified(QString());
}

// Edits the signal definitions stored under textKey. The review callback, handed to the dialog,
// leaves an accepted project copy in pending; the end of the method then adopts that copy, or sets
// the one property when there is none.
void PropertyEditor::editCanSignals(const QString &textKey)
{
    if (!item)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    std::optional<Project> pending;
    const CanSignalReview review = [this, shown, textKey, &pending](const CanSignalEdit &edit, QWidget *parent) {
        if (!shown || shown != item)
            return false;
        // Without a project or a change of text there is nothing to review; the edit passes and
        // pending stays empty.
        if (!project || edit.text == jsonValueText(item->property(textKey)))
            return true;
        // The review works on a copy that carries the widgets as they now stand on the canvas, so
        // refusing it leaves the live project as it was.
        Project snapshot = *project;
        snapshot.widgets = currentWidgetArray(project, scene);
        if (!panelDialogs().reviewCanSignalChange(snapshot, item->id(), edit, parent))
            return false;
        // Set after the review has agreed, so a filled pending means an accepted change.
        pending = std::move(snapshot);
        return true;
    };
    const std::optional<CanSignalEdit> edited =
        panelDialogs().editCanSignalDefinitions(project, item->properties(), window(), review);
    if (!edited || !shown || shown != item || edited->text == jsonValueText(item->property(textKey)))
        return;
    // The accepted copy replaces the project as a whole, so textKey is not written separately on
    // this path.
    if (pending) {
        adoptProject(*pending);
        Q_EMIT projectSettingsChanged(QString());
        scheduleRebuild();
        return;
    }
    // Reached with changed text but no reviewed copy, as when the editor has no project.
    applyProperty(textKey, edited->text, QString());
}

} // namespace vtl
