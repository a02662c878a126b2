// The property panel object: construction, the edit guard, the form's life cycle and the
// hand-over of changed projects. The forms themselves are placeholders until the form
// builders join: an item shows its type and id, the project its name and canvas size.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/bitprofile.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/sharedkeys.h"
#include "kit/components/edit/spinbox.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/bindingservices.h"
#include "studio/property/propertylookups.h"
#include "studio/studioshared.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

// Zero runs the cleanup on the next pass of the event loop; the longer delay spaces out the
// repeated checks while a dialog or pop-up is still open.
constexpr int kCleanupIdleMs = 0;
constexpr int kCleanupBusyMs = 16;

// Converting a double outside the int range is undefined, so the value is clamped first. Positive
// infinity gives the largest int; negative infinity and NaN give the smallest, as NaN is not
// greater than 0. The fraction is cut off, so callers round beforehand where the direction
// matters.
int boundedInt(double value)
{
    if (!std::isfinite(value))
        return value > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

bool modalOrPopupActive()
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

} // namespace

// Counts nested edits. While the count is above 0, clearForm sets a replaced form aside instead of
// deleting it, because one of its slots may still be on the call stack.
PropertyEditor::EditGuard::EditGuard(PropertyEditor *editor)
    : m_editor(editor)
{
    if (m_editor)
        ++m_editor->interactionDepth;
}

PropertyEditor::EditGuard::~EditGuard()
{
    if (!m_editor)
        return;
    // Only the outermost guard starts the cleanup. runCleanup gives up without a new timer while
    // an edit is open, so a set-aside form depends on this call to be deleted.
    if (--m_editor->interactionDepth == 0 && !m_editor->retiredWidgets.isEmpty())
        m_editor->scheduleWidgetCleanup();
}

PropertyEditor::PropertyEditor(QWidget *parent)
    : SableQt::ScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The holder stays for the panel's whole life and each form is swapped inside it. It needs its
    // layout before rebuild runs, as showForm adds the form to that layout.
    formHolder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(formHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    setWidget(formHolder);
    enableTransparentBackground(true);
    rebuild();
}

PropertyEditor::~PropertyEditor()
{
    // The form goes while the panel is still whole: focus leaving one of its fields on the
    // way runs handlers that read the panel, and no commit may start now.
    building = true;
    // takeWidget hands ownership to the caller, so the holder and the current form are deleted
    // here and not later by the base class.
    delete takeWidget();
    // Nothing of an old form may wait for a timer that dies with the panel.
    const QList<QPointer<QWidget>> retired = retiredWidgets;
    // Set-aside forms have no parent, so nothing else would delete them. The list is emptied
    // first, so that code run by a deletion finds no half-processed entries.
    retiredWidgets.clear();
    for (const QPointer<QWidget> &widget : retired)
        delete widget.data();
}

// Setting the shown item again does nothing, so its form and focus stay. A null item passes this
// test each time and builds the project form.
void PropertyEditor::setItem(CanvasItem *next)
{
    if (next && next == item.data())
        return;
    releaseItem();
    item = next;
    watchItem();
    rebuild();
}

void PropertyEditor::watchItem()
{
    if (!item)
        return;
    // Queued: a rebuild never runs inside the item's own signal.
    const auto postRebuild = [this] {
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    };
    connect(item, &QObject::destroyed, this, postRebuild);
    connect(item, &CanvasItem::editorPageChanged, this, postRebuild);
}

// Takes over a new item without building the form again, for when the form still shows an item of
// the same content but the old object has been released. Here before is the JSON the form was
// built from. Returns false, with nothing changed, when a full rebuild is needed, so the caller
// must then do that.
bool PropertyEditor::keepForm(CanvasItem *next, const QJsonObject &before)
{
    if (!next || item || bindingOnly || !form || !next->meta())
        return false;
    const QString propertiesKey = QStringLiteral("properties");
    const QString geometryKey = QStringLiteral("geometry");
    QJsonObject now = next->ownJson();
    QJsonObject then = before;
    const QJsonObject values = now.take(propertiesKey).toObject();
    const QJsonObject oldValues = then.take(propertiesKey).toObject();
    // A move or resize alone does not rule the form out; the geometry is taken from both objects
    // so that the comparison below covers only the remaining keys.
    const bool moved = now.take(geometryKey) != then.take(geometryKey);
    // The id, type and binding shape the whole form.
    if (now != then)
        return false;
    // Collects the keys with a new or different value, then those that were dropped. Going from
    // a=1, b=2 to a=1, c=3 gives c and b.
    QStringList changed;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (oldValues.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = oldValues.constBegin(); it != oldValues.constEnd(); ++it) {
        if (!values.contains(it.key()))
            changed << it.key();
    }
    const WidgetMeta &meta = *next->meta();
    // Editors are gathered first and filled only when all changed keys have passed, so a refusal
    // halfway leaves no field showing the new item's value.
    QList<QPair<QWidget *, const PropDef *>> shown;
    for (const QString &key : std::as_const(changed)) {
        const PropDef *definition = meta.findProp(key);
        const Row row = rows.value(key);
        // A value other rows are built from needs the form built again, as after its commit.
        if (!definition || !row.editor || reshapesForm(meta, key) || storageKey(key) != key
            || !isPlainValueEditor(row.editor) || !editorHoldsWhole(*definition, *next, key))
            return false;
        shown.append({row.editor, definition});
    }
    item = next;
    watchItem();
    const DesignScene::JsonMemo memo(scene);
    building = true;
    for (const auto &[editor, definition] : std::as_const(shown))
        showPlainValue(editor, propertyValue(*definition));
    building = false;
    if (moved)
        updateGeometryFields();
    // updateGeometryFields leaves the flag false, so it must be raised again before the ranges and
    // rows are touched, or their signals would count as user edits.
    building = true;
    updateValueRange();
    updateRows();
    building = false;
    return true;
}

// Removes all connections from the item to the panel, which includes the lambdas, as they were
// connected with the panel as context. A rebuild that was already queued still runs and shows
// whatever is selected by then.
void PropertyEditor::releaseItem()
{
    if (item)
        disconnect(item, nullptr, this, nullptr);
    item = nullptr;
}

// A selected item's form is not rebuilt here, so whoever changes the project under a selection
// must refresh the panel for its rows to follow.
void PropertyEditor::setProject(Project *next)
{
    project = next;
    if (!item)
        rebuild();
}

// Rebuilds the form and puts the user back where they were. Widgets of the old form cannot be
// found again, so the focus is remembered by the editor's key, the cursor by its position and the
// scroll bar by its value.
void PropertyEditor::refresh()
{
    QWidget *focus = QApplication::focusWidget();
    QString focusKey;
    for (auto it = bindingEditors.constBegin(); it != bindingEditors.constEnd() && focus; ++it) {
        if (it.value() && (it.value() == focus || it.value()->isAncestorOf(focus))) {
            focusKey = it.key();
            break;
        }
    }
    const auto *line = qobject_cast<QLineEdit *>(focus);
    const int cursor = line ? line->cursorPosition() : -1;
    const int scroll = verticalScrollBar()->value();

    rebuild();
    settleLayout();

    if (!focusKey.isEmpty()) {
        QWidget *target = bindingEditors.value(focusKey);
        // The remembered editor may be missing or hidden in the new form; the parse mode chooser
        // then takes the focus.
        if (!target || !target->isVisibleTo(this))
            target = bindingEditors.value(QStringLiteral("parseMode"));
        if (target) {
            ensureWidgetVisible(target, 50, 50);
            target->setFocus(Qt::OtherFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()); edit && cursor >= 0)
                edit->setCursorPosition(cursor);
        }
    }
    // Set last, because ensureWidgetVisible may have scrolled the panel.
    verticalScrollBar()->setValue(scroll);
}

// Deletes or sets aside the current form and builds the one for the present state: the project's,
// the binding only, or the item's. Running it directly from a field's handler needs an EditGuard
// or a queued call, as the handler's own widget belongs to the form being replaced.
void PropertyEditor::rebuild()
{
    // Rows ask for the canvas's widgets many times over; nothing is committed while building.
    const DesignScene::JsonMemo memo(scene);
    building = true;
    clearForm();
    if (!item) {
        buildProjectForm();
    } else if (bindingOnly) {
        buildBindingForm(addSection(tr("接收与绑定")));
    } else {
        buildItemForm();
    }
    formLayout->addStretch(1);
    updateRows();
    // Shown once built: rows made inside a form already on screen would only appear on the
    // next event loop turn, too late for a refresh to put the focus back.
    showForm();
    building = false;
    // Long texts show their beginning; setting a text leaves the cursor, and so the visible part,
    // at its end.
    for (QLineEdit *edit : form->findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
}

void PropertyEditor::showForm()
{
    formHolder->layout()->addWidget(form);
    // First among the holder's children, ahead of a replaced form that waits for deletion.
    form->lower();
    form->show();
}

void PropertyEditor::clearForm()
{
    // The caches and tables belong to the old form, and the tables point at its widgets, so they
    // are emptied before it goes and filled again by the builders.
    modbusMapCache.reset();
    modbusMapPath.clear();
    rows.clear();
    helpButtons.clear();
    bindingEditors.clear();
    geometryEditors = GeometryEditors();

    if (QWidget *old = form) {
        old->hide();
        formHolder->layout()->removeWidget(old);
        if (interactionDepth > 0 || modalOrPopupActive()) {
            // It may still be running one of its slots or own an open pop-up.
            old->setParent(nullptr);
            retiredWidgets.append(old);
            // With an edit open no timer is needed, since the last guard to close starts the
            // cleanup.
            if (interactionDepth == 0)
                scheduleWidgetCleanup();
        } else {
            old->deleteLater();
        }
    }

    // Hidden until it is built (a child made inside a shown widget starts hidden).
    form = new QWidget(formHolder);
    form->setAttribute(Qt::WA_TranslucentBackground);
    SableQt::applyTransparentBackground(form, true);
    formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(4, 8, 8, 8);
    formLayout->setSpacing(8);
}

void PropertyEditor::focusProperty(const QString &key)
{
    QWidget *target = bindingEditors.value(key);
    // isVisibleTo asks whether the editor would show if the panel did, so a hidden row is told
    // apart from a panel that is itself hidden.
    if (!target || !target->isVisibleTo(this))
        target = bindingEditors.value(QStringLiteral("parseMode"));
    if (!target)
        return;
    ensureWidgetVisible(target, 50, 50);
    target->setFocus(Qt::OtherFocusReason);
}

void PropertyEditor::updateGeometryFields()
{
    // The editors exist only in a form with geometry rows; clearForm resets them, so one null
    // pointer stands for the whole group.
    if (!item || !geometryEditors.x)
        return;
    building = true;
    // The minimum is rounded up, so 20.3 becomes 21 and the field cannot offer a size below the
    // item's own. It is set before the value, which would otherwise be held to the old minimum.
    geometryEditors.width->setMinimum(int(std::ceil(item->minimumWidth())));
    geometryEditors.height->setMinimum(int(std::ceil(item->minimumHeight())));
    const QPointF position = item->pos();
    const QSizeF size = item->size();
    geometryEditors.x->setValue(int(std::lround(position.x())));
    geometryEditors.y->setValue(int(std::lround(position.y())));
    geometryEditors.width->setValue(int(std::lround(size.width())));
    geometryEditors.height->setValue(int(std::lround(size.height())));
    building = false;
}

// Brings the minimum, maximum and value fields in line with the item. The range is set before the
// number, because a spin box clamps to the range it has at that moment, and signals are blocked so
// that a clamped number is not committed as an edit.
void PropertyEditor::updateValueRange()
{
    if (!item || !item->meta())
        return;
    const WidgetMeta &meta = *item->meta();
    const std::optional<NumericRange> limits = widgetValueLimits(meta, item->properties());
    const bool bitValue = meta.findProp(QStringLiteral("bitProfile")) != nullptr;
    if (!limits && !bitValue)
        return;
    for (const QString &key : {QStringLiteral("minimum"), QStringLiteral("maximum"), QStringLiteral("value")}) {
        const auto row = rows.constFind(key);
        if (row == rows.constEnd() || !row->editor)
            continue;
        const double current = propertyNumber(item->property(key));
        const bool isValue = key == QLatin1String("value");
        if (auto *spin = qobject_cast<QSpinBox *>(row->editor)) {
            const QSignalBlocker blocker(spin);
            if (isValue && bitValue) {
                const QJsonObject profiles = project ? project->bitProfiles : QJsonObject();
                const QJsonValue profile = item->property(QStringLiteral("bitProfile"));
                const int width =
                    objectWidth(profiles, profile.isString() ? profile.toString() : QStringLiteral("default"));
                // All bits set is the largest value: a width of 8 gives 0 to 255.
                spin->setRange(0, int((1u << width) - 1));
            } else if (isValue && limits) {
                // Rounding inwards keeps whole numbers within fractional limits: 0.5 to 9.5
                // becomes 1 to 9.
                spin->setRange(boundedInt(std::ceil(limits->first)), boundedInt(std::floor(limits->second)));
            }
            spin->setValue(boundedInt(current));
        } else if (auto *decimal = qobject_cast<QDoubleSpinBox *>(row->editor)) {
            const QSignalBlocker blocker(decimal);
            if (isValue && limits)
                decimal->setRange(limits->first, limits->second);
            decimal->setValue(current);
        }
    }
}

// Chooses where the receive settings come from: the project, the item as a connection card, its
// binding, the current chart curve, or its own properties. For a binding or curve the format
// follows the stored parse mode, in the last case the widget type. Without a project, or without
// an item where one is needed, the context is empty.
ReceiveContext PropertyEditor::receiveContext(ReceiveTarget target) const
{
    if (!project)
        return ReceiveContext();
    if (target == ProjectDefault)
        return projectReceiveContext(*project);
    if (!item)
        return ReceiveContext();
    if (target == OneConnection)
        return cardReceiveContext(*project, item->id(), item->properties());
    QJsonObject binding;
    int kind = 0;
    if (target == WidgetBinding) {
        binding = item->binding();
        kind = parseModeFormat(binding.value(QStringLiteral("parseMode")).toString());
    } else if (target == ChartCurve) {
        binding = readBindingObject(item->properties(), item->currentCurve());
        kind = parseModeFormat(binding.value(QStringLiteral("parseMode")).toString());
    } else {
        binding = item->properties();
        kind = widgetFrameKind(item->typeName());
    }
    return bindingReceiveContext(project, currentWidgetArray(project, scene), binding, kind);
}

void PropertyEditor::settleLayout()
{
    // The scroll range of the new form is needed now, to put the user back where they were.
    formLayout->activate();
    formHolder->layout()->activate();
}

void PropertyEditor::scheduleWidgetCleanup()
{
    // One timer at a time serves all waiting forms; the ones added meanwhile are handled by the
    // same run.
    if (cleanupPending || retiredWidgets.isEmpty())
        return;
    cleanupPending = true;
    const int delay = (interactionDepth > 0 || modalOrPopupActive()) ? kCleanupBusyMs : kCleanupIdleMs;
    QTimer::singleShot(delay, this, [this] { runCleanup(); });
}

void PropertyEditor::runCleanup()
{
    // Cleared first, or scheduleWidgetCleanup would refuse to start the next timer and the forms
    // would wait for good.
    cleanupPending = false;
    if (interactionDepth >= 1)
        return;
    if (modalOrPopupActive()) {
        scheduleWidgetCleanup();
        return;
    }
    const QList<QPointer<QWidget>> retired = retiredWidgets;
    // The member is emptied before the deletions are posted, so a form retired later starts a list
    // of its own.
    retiredWidgets.clear();
    for (const QPointer<QWidget> &widget : retired) {
        if (widget)
            widget->deleteLater();
    }
}

void PropertyEditor::scheduleRebuild()
{
    // The position is read now, as the queued rebuild may run after other changes. The new layout
    // must be settled before it is restored, or the scroll bar would clamp it to an outdated
    // range.
    const int scroll = verticalScrollBar()->value();
    QMetaObject::invokeMethod(
        this,
        [this, scroll] {
            rebuild();
            settleLayout();
            verticalScrollBar()->setValue(scroll);
        },
        Qt::QueuedConnection);
}

QWidget *PropertyEditor::editorFor(const QString &key) const
{
    return bindingEditors.value(key);
}

// Copies logic, serial settings, widgets and frame templates from the changed project, then brings
// the canvas items in line. Other project fields, such as name or canvas size, are not taken over.
// Items are only updated: a widget without an item on the canvas is passed over, and none is added
// or removed.
void PropertyEditor::adoptProject(const Project &changed)
{
    // Compared with the canvas and not with the stored project, whose widgets are overwritten just
    // below and may lag behind the canvas.
    const bool widgetsDiffer = scene && changed.widgets != scene->widgetsJson();
    if (project) {
        project->logic = changed.logic;
        project->serial = changed.serial;
        project->widgets = changed.widgets;
        project->frameTemplates = changed.frameTemplates;
    }
    if (!widgetsDiffer)
        return;
    // The scene stays silent while the items change one by one. The former state is restored at
    // the end, so a caller that had already blocked it finds it still blocked.
    const bool wasBlocked = scene->blockSignals(true);
    visitWidgetTree(changed.widgets, [this](const QJsonObject &object) {
        CanvasItem *target = scene->itemById(object.value(QStringLiteral("id")).toString());
        if (!target)
            return true;
        const QJsonObject binding = object.value(QStringLiteral("binding")).toObject();
        if (target->binding() != binding)
            target->setBinding(binding);
        // Both loops compare with this snapshot, so setting one property does not disturb the
        // iteration. Keys missing from the new properties need the first loop, since the second
        // visits only the wanted ones; a new key differs there because its current value is
        // Undefined.
        const QJsonObject current = target->properties();
        const QJsonObject wanted = object.value(QStringLiteral("properties")).toObject();
        for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
            if (!wanted.contains(it.key()))
                target->setProperty(it.key(), QJsonValue(QJsonValue::Undefined));
        }
        for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
            if (current.value(it.key()) != it.value())
                target->setProperty(it.key(), it.value());
        }
        return true;
    });
    scene->blockSignals(wasBlocked);
}

// Binds the target to a project data point that carries the given binding, reusing a named point
// with an equal binding and otherwise letting the user create one. Cancelling the dialog leaves
// project and item as they were.
void PropertyEditor::ensureBindingPoint(QJsonObject binding, const QString &suggestedName, CanvasItem *target)
{
    if (!project)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> guardedItem(target);
    const bool shownItem = target && target == item;
    Project copy = *project;
    // The canvas holds the latest widgets, so the copy takes them from there; adopting it later
    // would otherwise put older ones back.
    copy.widgets = currentWidgetArray(project, scene);
    QJsonArray points = pointsOf(copy);

    QString pointName;
    QStringList names;
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        if (pointName.isEmpty() && point.value(QStringLiteral("binding")).toObject() == binding)
            pointName = point.value(QStringLiteral("name")).toString();
        names << point.value(QStringLiteral("name")).toString();
    }
    if (pointName.isEmpty()) {
        QString base = suggestedName.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("Point");
        QString candidate = base;
        // Numbers start at 2: with Pump and Pump2 taken, the proposal is Pump3.
        for (int n = 2; names.contains(candidate); ++n)
            candidate = base + QString::number(n);
        QJsonObject point{{QStringLiteral("name"), candidate}, {QStringLiteral("binding"), binding}};
        QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window();
        // The dialog runs a nested event loop: the panel's project may be replaced meanwhile.
        if (!bindingServices().editDevicePoint(&copy, &point, parent, true) || !project)
            return;
        pointName = point.value(QStringLiteral("name")).toString();
        // Read again, as the dialog had the copy in hand and may have changed its points;
        // appending to the earlier list would lose that. The name is also taken back from the
        // point, because the user may have edited it.
        points = pointsOf(copy);
        points.append(point);
        QJsonObject logic = copy.logic;
        logic.insert(QStringLiteral("points"), points);
        copy.logic = logic;
        adoptProject(copy);
    }
    // The dialog is modal: an item deleted meanwhile, or the shown item deselected, keeps its binding.
    if (guardedItem && (!shownItem || guardedItem == item)) {
        guardedItem->setBinding(QJsonObject{{QStringLiteral("parseMode"), kBindingModeDataPoint},
                                            {QStringLiteral("key"), pointName}});
    }
    Q_EMIT projectSettingsChanged(QString());
    Q_EMIT message(tr("工程数据点"), tr("已准备好数据点 %1").arg(pointName), false);
    // Queued, because the call may come from a field of the very form that the rebuild replaces.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

bool visitWidgetTree(const QJsonArray &widgets, const std::function<bool(const QJsonObject &)> &visitor)
{
    return forEachWidget(widgets, visitor);
}

bool searchWidgetTree(const QJsonArray &widgets, const QString &id, QJsonObject &out)
{
    return visitWidgetTree(widgets, [&](const QJsonObject &widget) {
        if (widget.value(QStringLiteral("id")).toString() != id)
            return true;
        out = widget;
        return false;
    });
}

bool containsWidgetId(const QJsonArray &widgets, const QJsonValue &id, bool &found)
{
    found = false;
    return visitWidgetTree(widgets, [&](const QJsonObject &widget) {
        found = widget.value(QStringLiteral("id")) == id;
        return !found;
    });
}

bool containsCanCard(const QJsonArray &widgets)
{
    return visitWidgetTree(widgets, [](const QJsonObject &widget) {
        return widget.value(QStringLiteral("type")).toString() != QLatin1String("CanConfigCard");
    });
}

} // namespace vtl
