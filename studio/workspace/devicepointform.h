#pragma once

#include "core/project/project.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace SableQt {
class SpinBox;
} // namespace SableQt

namespace vtl {

class CanvasItem;
class PropertyEditor;

// Where a device data point gets its value from: its binding, shown in the receive and
// binding form of a property panel on a hidden numeric display that carries the binding,
// and its data validity time. The form works on its own copy of the project and reports
// every change as the project before and after it; the owner applies the difference.
class DevicePointForm : public QWidget
{
    Q_OBJECT

public:
    explicit DevicePointForm(QWidget *parent = nullptr);
    ~DevicePointForm() override;

    // Loads the point of that project. The same point of an unchanged project leaves the
    // panel as it is (focus, cursor and scroll position kept).
    void setPoint(const vtl::Project &project, const QJsonObject &point);
    QJsonObject binding() const;
    // "staleAfterMs" focuses the validity box, "binding" the source connection, any other
    // key the binding field after its last ".".
    void focusField(const QString &key);
    void relayWorkspaceRequests();

    PropertyEditor *editor() const { return m_editor; }
    SableQt::SpinBox *validityBox() const { return m_validity; }
    CanvasItem *item() const { return m_item; }
    const Project &workingProject() const { return m_working; }

Q_SIGNALS:
    void edited(const vtl::Project &before, const vtl::Project &after, const QString &field);
    void workspaceRequested(const QString &tab, const QString &id);

private:
    void publish(const QString &field);

    Project m_working;
    Project m_snapshot;
    QString m_pointName;
    CanvasItem *m_item = nullptr;
    PropertyEditor *m_editor = nullptr;
    SableQt::SpinBox *m_validity = nullptr;
    QMetaObject::Connection m_relay;
};

} // namespace vtl
