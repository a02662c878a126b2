#pragma once

// What the property panel tests share: a panel on a scene and a project built from JSON,
// row look-ups, and the panel services and dialogs put back after each test.
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertyeditor.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QWidget>

namespace paneltest {

inline QJsonArray array(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

inline QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A panel as the designer page wires it: the scene, the project and no project edits.
struct Panel
{
    vtl::DesignScene scene;
    vtl::Project project;
    vtl::PropertyEditor editor;

    explicit Panel(const QByteArray &widgets = QByteArray())
    {
        if (!widgets.isEmpty()) {
            project.widgets = array(widgets);
            scene.loadProject(project.widgets);
        }
        editor.scene = &scene;
        editor.resize(420, 900);
        editor.setProject(&project);
    }

    vtl::CanvasItem *select(const QString &id)
    {
        vtl::CanvasItem *item = scene.itemById(id);
        editor.setItem(item);
        return item;
    }

    QWidget *editorOf(const QString &key) const { return editor.rows.value(key).editor; }

    template<typename T>
    T *editorAs(const QString &key) const
    {
        return qobject_cast<T *>(editorOf(key));
    }

    // Registered and not hidden by the row rules.
    bool shows(const QString &key) const
    {
        const auto row = editor.rows.constFind(key);
        return row != editor.rows.constEnd() && row->editor && !row->editor->isHidden()
            && (!row->label || !row->label->isHidden());
    }

    QString labelText(const QString &key) const
    {
        QWidget *cell = editor.rows.value(key).label;
        if (auto *label = qobject_cast<QLabel *>(cell))
            return label->text();
        auto *inner = cell ? cell->findChild<QLabel *>() : nullptr;
        return inner ? inner->text() : QString();
    }
};

// The services as a test found them, put back when it ends.
struct ServicesScope
{
    vtl::PanelServices saved = vtl::panelServices();
    ~ServicesScope() { vtl::panelServices() = saved; }
};

// The panel's dialogs as a test found them, put back when it ends.
struct DialogsScope
{
    vtl::PanelDialogs saved = vtl::panelDialogs();
    ~DialogsScope() { vtl::panelDialogs() = saved; }
};

// The label an editor is or holds.
inline QLabel *labelOf(QWidget *editor)
{
    if (auto *label = qobject_cast<QLabel *>(editor))
        return label;
    return editor ? editor->findChild<QLabel *>() : nullptr;
}

} // namespace paneltest
