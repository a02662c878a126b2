#pragma once

#include "comm/modbus/modbusmap.h"
#include "core/parsing/parser.h"
#include "kit/components/scroll/scrollarea.h"
#include "studio/designer/projectedits.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace SableQt {
class ComboBox;
class LineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

class CanvasItem;
class DesignScene;
class PointChoiceBox;
class Project;
struct PropDef;
struct WidgetMeta;

// The effective receive format of one receive scope of the panel's selection.
struct ReceiveContext
{
    QString cardId;
    LinkParser::Format format;
    // The scope's template when it names exactly one receive template.
    QString templateId;
    QString receiveFrameTemplateId;
    QString problem;
};

// The designer's property panel: one form at a time, for the selected canvas item, for
// that item's receive and binding settings, or for the project when nothing is selected.
// Forms are never patched: a change of selection or document builds a new one. The form
// state below is shared by the panel's builders, row actions and row rules, and the owners
// assign `scene`, `projectEdits` and `bindingOnly` directly after construction.
class PropertyEditor : public SableQt::ScrollArea
{
    Q_OBJECT

public:
    // One row of the form: its label part (the label, or the box holding label and help
    // button) and its editor.
    struct Row
    {
        QWidget *label = nullptr;
        QWidget *editor = nullptr;
    };

    enum ReceiveTarget {
        ProjectDefault = 0,
        OneConnection = 1,
        WidgetBinding = 2,
        ChartCurve = 3,
        Observer = 4,
    };

    // The position and size editors of the item form; null outside it.
    struct GeometryEditors
    {
        SableQt::SpinBox *x = nullptr;
        SableQt::SpinBox *y = nullptr;
        SableQt::SpinBox *width = nullptr;
        SableQt::SpinBox *height = nullptr;
    };

    // Held by every handler that may rebuild the form while it runs (commits, dialogs,
    // signals whose receivers refresh the panel): forms retired meanwhile are deleted only
    // once the outermost guard has ended. Survives the panel's own destruction.
    class EditGuard
    {
    public:
        explicit EditGuard(PropertyEditor *editor);
        ~EditGuard();
        EditGuard(const EditGuard &) = delete;
        EditGuard &operator=(const EditGuard &) = delete;

    private:
        QPointer<PropertyEditor> m_editor;
    };

    explicit PropertyEditor(QWidget *parent = nullptr);
    ~PropertyEditor() override;

    // --- for the owners (designer page, data point form) ---
    // The same item again does nothing; anything else (null included) rebuilds.
    void setItem(vtl::CanvasItem *item);
    // Takes the item back after an undo or redo that changed nothing but some of its values
    // (`before`: its own JSON when the form was last shown): the form stays and shows them.
    // False, changing nothing, when the form cannot show them in place; setItem rebuilds then.
    bool keepForm(vtl::CanvasItem *item, const QJsonObject &before);
    // Lets go of the item without building a form: for an owner that changes the canvas and
    // then, before the event loop runs again, calls setItem (which then always rebuilds).
    void releaseItem();
    // Rebuilds only while no item is selected.
    void setProject(vtl::Project *project);
    // A rebuild that keeps the focused binding field, its cursor and the scroll position.
    void refresh();
    void rebuild();
    void focusProperty(const QString &key);
    void updateGeometryFields();
    void setRowVisible(const QString &key, bool visible);
    void updateValueRange();
    ReceiveContext receiveContext(ReceiveTarget target) const;
    // Takes over logic, serial, widgets and frame templates of a changed project copy and
    // brings the canvas items' bindings and properties in line with its widgets. Emits
    // nothing; the caller announces the change.
    void adoptProject(const vtl::Project &changed);
    // Reuses the data point with exactly this binding or adds one, rebinds the item to it
    // when one is given and still exists, and announces the change.
    void ensureBindingPoint(QJsonObject binding, const QString &suggestedName, vtl::CanvasItem *item);
    // The button of the project form: asks the owner for the data workspace.
    void openProjectData();
    // Writes one property of the selected item and announces it under
    // "property:<id>:<key>:<mergeKey>" (an empty mergeKey never merges).
    void applyProperty(const QString &key, const QJsonValue &value, const QString &mergeKey);

    // --- for the panel's own builders and row actions ---
    void clearForm();
    // Puts the form built since clearForm on screen in the panel.
    void showForm();
    void scheduleWidgetCleanup();
    // A rebuild from the event loop that restores the vertical scroll position.
    void scheduleRebuild();
    QWidget *editorFor(const QString &key) const;

    // Sections and rows: every row of every form is added here and registered under its
    // key; a key ending in "Endpoint" brings a problem row and a hidden configure button.
    QFormLayout *addSection(const QString &title);
    void addRow(QFormLayout *layout, const QString &key, const QString &label, QWidget *editor,
                const QString &helpTopic = QString());

    // The forms.
    void buildItemForm();
    void buildItemProperties();
    void buildProjectForm();
    // The application name row: icon button, then the name field.
    QWidget *createAppIconEditor(SableQt::LineEdit *nameEdit);

    // The editor of one property row; each edit reaches commit as a JSON value.
    QWidget *createEditor(const vtl::PropDef &definition, const QJsonValue &current,
                          const std::function<void(const QJsonValue &)> &commit);

    // Commits of connection-card sub-channel lists: expected is the value stored when the
    // dialog opened; a card changed meanwhile is left alone with a warning.
    void commitCardRoutes(const QString &key, const QJsonArray &routes, const QJsonValue &expected);
    // Keeps a send widget's command template in step with its inputs, unless the user wrote it.
    void migrateCommandInputs(const QJsonObject &previous);
    // The property that stores a row key for the selected item (per curve, per tab page).
    QString storageKey(const QString &key) const;
    // What a row shows: the stored value, else a computed default, else the catalog's.
    QJsonValue propertyValue(const vtl::PropDef &definition) const;
    // The parser settings of the selected connection card.
    QJsonObject cardParserConfig() const;

    // The row rules pass: shows, hides, fills and annotates rows; never writes a property.
    void updateRows();
    void setFrameRowsVisible(const QString &prefix, const QString &parseMode);

    // Actions of the item and project forms.
    void renameItem(SableQt::LineEdit *field);
    void commitGeometry(int index, int value);
    void showAppIconMenu(QWidget *button);
    void chooseAppIcon();
    void setAppIcon(const QString &path);
    void createPointFromCanSignal();
    void commitWriteDevicePoint(vtl::PointChoiceBox *box);
    QString currentSendTemplate() const;
    void editTransmitFormat();

    // Row builders, row states and row actions that other parts of the panel fill in.
    void buildBindingForm(QFormLayout *layout);
    void buildBitProfilesForm();
    void addItemProperties(QFormLayout *layout, const QList<const vtl::PropDef *> &definitions);
    void addFrameRows(QFormLayout *layout, const QString &prefix, const std::function<QJsonObject()> &getter,
                      const std::function<void(const QJsonObject &, const QString &)> &setter);
    void addReceiveEditorRow(QFormLayout *layout, const QString &key, ReceiveTarget target);
    void addReceiveTemplateRow(QFormLayout *layout, const QString &key, ReceiveTarget target);
    bool updateReceiveTemplateGroupRow(const QString &key, ReceiveTarget target, bool resolve);
    void updateConnectionProblems(const QString &cardKey, const QString &endpointKey, bool check);
    void configureModbusConnection(const QString &preferredConnection);
    void editSwitchCanValues();
    void previewSend();
    void editFrameTemplate();
    void browseForFile(QLineEdit *edit, bool dbcFile, bool pointMap);

    // Record lists, CAN channels and signals, S7 objects, Modbus slave tables and enum
    // mappings: their row builders and the actions behind their buttons.
    void editPropertyRows(const vtl::PropDef &definition);
    void addCanChannelRows(QFormLayout *layout, const vtl::PropDef &definition);
    void setCanChannelCount();
    void editCanChannels();
    void addCanSignalRows(QFormLayout *layout, bool curve);
    void pickCanSignal(bool curve, QWidget *button);
    void addCanSignalsToChart(QWidget *button);
    void editCanSignals(const QString &key);
    void addS7Rows(QFormLayout *layout, const vtl::PropDef &definition);
    void importModbusMap();
    void initSlaveFromMap();
    void editSlaveInitialValues(const QString &key, QAbstractButton *button);
    void addEnumTableRow(QFormLayout *layout, const vtl::PropDef &definition);
    void addEnumMappingRow(QFormLayout *layout, const vtl::PropDef &definition);
    void editProjectEnum(const QString &key);
    void updateEnumButtonText(QAbstractButton *button);
    void editMapping(QAbstractButton *button);
    // A value outside the allowed list becomes the definition's default when allowed, else
    // the first allowed value; an empty list allows anything.
    static void coerceOptionValue(vtl::CanvasItem &target, const QString &key, const QStringList &allowed);
    // Refills the key's drop-down (empty options: the definition's) and selects the item's value.
    void refreshComboOptions(const vtl::WidgetMeta &meta, const QString &key, const QStringList &options);

    // Rows and actions of the item form's own keys: CAN message pick, CAN initial values
    // and receive filter, the pages of a tab container, the shared bit profiles.
    void pickCanMessage(SableQt::LineEdit *editor);
    void editCanInitialOrFilter(const QString &key, bool initial, QAbstractButton *button);
    void addTabPageRows(QFormLayout *layout);
    void finishTabPageEdit();
    void renameTabPageFromEdit(SableQt::LineEdit *edit, int page);
    void remapTabRuleIndexes(int page, int count, int target);
    void selectBitProfile(const QString &name);
    void createBitProfile(const QString &name);
    void renameBitProfile(const QString &name);
    void setBitProfileWidth(const QString &text);
    void editBitProfileBit(int bit, const QString &name, const QString &colour);
    void announceBitProfiles(const QString &action);
    // The binding form, the receive rows and their row states and actions.
    void commitBinding(const QString &key);
    void applyModbusMapSignal(int index);
    void updateCanSignalRows(const QJsonObject &binding, bool curve);
    void updateModbusMapRows(const QJsonArray &widgets, const QString &cardId, const QString &endpoint, bool modbus);
    bool updateReceiveValueRows(const QString &key, ReceiveTarget target, SableQt::ComboBox *modeCombo,
                                const QString &mode, const QString &field);
    void updateModbusRows(const QJsonObject &binding, const QString &bitKey, const QString &dataTypeKey,
                          const QString &regOrderKey);
    void addReceiveTemplateGroupRow(QFormLayout *layout, const QString &key, const QString &label,
                                    const std::function<void(const QString &)> &select,
                                    const std::function<void()> &manage, const std::function<void()> &group);
    void addReceivePreviewRow(QFormLayout *layout, const QString &key);
    void showReceivePreview();
    void applyTemplateField(ReceiveTarget target, const QString &field, bool jsonPath, const QString &cardId);
    void editReceiveFormat(ReceiveTarget target, QWidget *anchor);
    bool applyReceiveTemplates(ReceiveTarget target, const QStringList &ids);
    bool applyReceiveTemplate(ReceiveTarget target, const QString &id);
    void openFrameTemplateLibrary(const LinkParser::Format &format, const QString &templateId);
    // The library from a send widget: seeded with its own frame, on its template when one of
    // its kind is chosen.
    void openSendTemplateLibrary();

    // --- form state ---
    QPointer<vtl::CanvasItem> item;
    vtl::DesignScene *scene = nullptr;
    vtl::Project *project = nullptr;
    ProjectEdits projectEdits;
    std::optional<ModbusMap> modbusMapCache;
    QString modbusMapPath;
    QString bitProfileId = QStringLiteral("default");
    // The scroll area's widget for the panel's whole life; each form is built inside it, so
    // that neither a new form nor a retired one is restyled for a change of parent.
    QWidget *formHolder = nullptr;
    QWidget *form = nullptr;
    int interactionDepth = 0;
    bool cleanupPending = false;
    QList<QPointer<QWidget>> retiredWidgets;
    QVBoxLayout *formLayout = nullptr;
    QHash<QString, Row> rows;
    QHash<QString, QWidget *> helpButtons;
    QHash<QString, QWidget *> bindingEditors;
    GeometryEditors geometryEditors;
    bool building = false;
    bool bindingOnly = false;

Q_SIGNALS:
    void workspaceRequested(const QString &tab, const QString &id);
    void projectSettingsChanged(const QString &mergeKey);
    void modified(const QString &mergeKey);
    void message(const QString &title, const QString &content, bool error);

private:
    void watchItem();
    void runCleanup();
    void settleLayout();
    // The blocks of the row rules pass, in the order it runs them.
    void updateLineEditRows();
    void updateDataTableRows();
    void updateIndustrialRows();
    void updateTextLayoutRows();
    void updateDisplayRows();
    void updateToggleSwitchRows();
    void updateCardReceiveRows();
    void updateSendRows();
    void updateSourceProblems();
    void updateCanRows();
    void updateNotifyRows();
    void updateCurveRows();
    void updateObserverRows();
    void updateBindingRows();
    void updateProjectRows();
};

// Whether createEditor made the editor as one whose whole state is its property's value (a
// text line, a number box, a switch, a text block).
bool isPlainValueEditor(const QWidget *editor);
// Shows a value in such an editor; false for any other editor.
bool showPlainValue(QWidget *editor, const QJsonValue &current);
// Whether the editor createEditor makes for the definition holds the value stored under key
// whole: a longer text gets a read-only view of its beginning instead.
bool editorHoldsWhole(const vtl::PropDef &definition, const vtl::CanvasItem &item, const QString &key);
// Walks over widget JSON arrays, depth first and pre-order through every object's
// "children". The visitor stops the walk by returning false; the walk then returns false,
// so false always means "stopped early".
bool visitWidgetTree(const QJsonArray &widgets, const std::function<bool(const QJsonObject &)> &visitor);
// True when no widget has the id (out untouched); false once out holds the first match.
bool searchWidgetTree(const QJsonArray &widgets, const QString &id, QJsonObject &out);
// found tells whether some widget's "id" equals id as JSON values.
bool containsWidgetId(const QJsonArray &widgets, const QJsonValue &id, bool &found);
// The walk stops at the first CAN connection card: false means the tree has one.
bool containsCanCard(const QJsonArray &widgets);
// Writes the members into the "properties" of the first widget with the id (depth first);
// false when no widget has it.
bool mergeWidgetProperties(QJsonArray &widgets, const QString &id, const QJsonObject &properties);
// The receive-and-binding rows of the panel's selected item; the Studio installs it as the
// panel service.
void buildPanelBindingForm(PropertyEditor &panel, QFormLayout *layout);
// Chart-curve parse mode -> the curve row keys that mode shows.
const QHash<QString, QSet<QString>> &curveRowKeys();
// The field names the connection cards of the design deliver, for the key (jsonPath false)
// or JSON path completions; cardFilter empty or "@all" takes every card.
QStringList receiveFieldNames(const vtl::Project *project, const QJsonArray &widgets, const QString &cardFilter,
                              bool jsonPath);
// The keys a binding or record column fed by the card can name: the signals its CAN
// channels define (not for JSON paths), then receiveFieldNames; each once. An empty card id
// or "@all" takes every card.
QStringList sourceKeySuggestions(const vtl::Project *project, const QJsonArray &widgets, const QString &cardId,
                                 bool jsonPath);

} // namespace vtl
