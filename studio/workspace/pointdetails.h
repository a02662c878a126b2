#pragma once

#include "core/project/project.h"
#include "studio/designer/projectedits.h"
#include "studio/review/projectreview.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QWidget>

class QStackedWidget;

namespace SableQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class EditableComboBox;
class LineEdit;
class ListWidget;
class PushButton;
class SpinBox;
class StrongBodyLabel;
} // namespace SableQt

namespace vtl {

class DevicePointForm;
class ExpressionTrial;

// The right-hand panel of the data points page: a hint without a selection, the editor of
// one point (name, group, unit, value source with its editor, upstream and downstream
// references), or the batch editor of several. Every change is one edit of the designer's
// project; the panel keeps no project of its own and waits to be shown the result.
class PointDetails : public QWidget
{
    Q_OBJECT

public:
    PointDetails(const ProjectEdits &edits, QWidget *parent);
    ~PointDetails() override;

    void showSelection(const Project &project, const QStringList &names, const QList<PointReference> &references);
    // Puts the focus into the editor of a point field ("name", "expression", "binding.key" …).
    void focusField(const QString &key);

    // For tests and the page.
    QStackedWidget *pages() const { return m_pages; }
    SableQt::StrongBodyLabel *title() const { return m_title; }
    SableQt::CaptionLabel *hint() const { return m_hint; }
    DevicePointForm *deviceForm() const { return m_deviceForm; }

Q_SIGNALS:
    void navigate(vtl::ProjectOwnerKind kind, const QString &key, const QString &slot);
    void migrateRequested();
    void renamed(const QString &key);
    void workspaceRequested(const QString &tab, const QString &id);

private:
    QWidget *singlePanel();
    QWidget *batchPanel();
    void fillSingle(const Project &project, bool selectionChanged, const QList<PointReference> &references);
    void fillBatch(const Project &project, bool selectionChanged);
    void write(const QString &key, const QJsonValue &value, bool keyed);
    void switchMode(int mode);
    void switchParameterType(int type);
    void editInitialValue();
    void rename();
    void applyBatch();
    void showReferences(const Project &project, const QJsonObject &point, const QList<PointReference> &references);

    ProjectEdits m_edits;
    QStringList m_selection;
    QStringList m_groupNames;
    bool m_loading = false;

    SableQt::StrongBodyLabel *m_title = nullptr;
    SableQt::CaptionLabel *m_hint = nullptr;
    QStackedWidget *m_pages = nullptr;
    QStackedWidget *m_modes = nullptr;
    SableQt::LineEdit *m_name = nullptr;
    SableQt::EditableComboBox *m_group = nullptr;
    SableQt::LineEdit *m_unit = nullptr;
    SableQt::ComboBox *m_mode = nullptr;
    DevicePointForm *m_deviceForm = nullptr;
    SableQt::LineEdit *m_expression = nullptr;
    ExpressionTrial *m_trial = nullptr;
    SableQt::ComboBox *m_parameterType = nullptr;
    SableQt::LineEdit *m_parameterInitial = nullptr;
    SableQt::ListWidget *m_references = nullptr;

    SableQt::CheckBox *m_batchGroupCheck = nullptr;
    SableQt::CheckBox *m_batchUnitCheck = nullptr;
    SableQt::CheckBox *m_batchStaleCheck = nullptr;
    SableQt::EditableComboBox *m_batchGroup = nullptr;
    SableQt::LineEdit *m_batchUnit = nullptr;
    SableQt::SpinBox *m_batchStale = nullptr;
    SableQt::PushButton *m_batchRoutes = nullptr;
};

// A parameter's initial value typed as text, for the data type of index type (0 number,
// 1 Boolean, 2 text); null when the text does not fit the type.
QJsonValue parseParameterValue(int type, const QString &text);

} // namespace vtl
