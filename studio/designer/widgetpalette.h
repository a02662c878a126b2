#pragma once

#include <QString>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace SableQt {
class SearchLineEdit;
}

namespace vtl {

// Every widget type of the catalog under its palette category, with a search field. A
// type row drags its type name onto the canvas ("application/x-vantelo-widget") or, on a
// double click, asks for a widget of that type.
class WidgetPalette : public QWidget
{
    Q_OBJECT

public:
    // Column 0 of a type row holds the type name under this role; category rows hold none.
    static constexpr int TypeNameRole = Qt::UserRole + 1;

    explicit WidgetPalette(QWidget *parent = nullptr);
    ~WidgetPalette() override;

    // Shows the types whose label or type name holds the trimmed text (any case).
    void filter(const QString &text);

    SableQt::SearchLineEdit *searchField() const { return m_search; }
    QTreeWidget *tree() const { return m_tree; }

Q_SIGNALS:
    void widgetActivated(const QString &typeName);

private:
    void activateRow(QTreeWidgetItem *row, int column);

    SableQt::SearchLineEdit *m_search = nullptr;
    QTreeWidget *m_tree = nullptr;
};

} // namespace vtl
