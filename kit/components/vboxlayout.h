#pragma once

#include <QList>
#include <QVBoxLayout>

namespace SableQt {

// A vertical box layout that keeps a list of the widgets added through it (not owned by the list).
class VBoxLayout : public QVBoxLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit VBoxLayout(QWidget *parent = nullptr);

    void addWidgets(const QList<QWidget *> &widgets, int stretch = 0, Qt::Alignment alignment = {});
    // Takes the widget out of the layout and the list; it is not deleted.
    void takeWidget(QWidget *widget);
    // Takes the widget out and deletes it later.
    void deleteWidget(QWidget *widget);
    // Takes every listed widget out and deletes it later.
    void removeAllWidgets();
    QList<QWidget *> widgets() const { return m_widgets; }

private:
    QList<QWidget *> m_widgets;
};

} // namespace SableQt
