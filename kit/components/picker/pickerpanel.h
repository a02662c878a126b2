#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QListWidget;
class QVariantAnimation;

namespace SableQt {

class CycleListWidget;
class TransparentToolButton;

// A one-pixel line between the picker's columns and under them.
class SeparatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SeparatorWidget(Qt::Orientation orientation, QWidget *parent = nullptr);
};

// The coloured band over the middle row of every column; it repeats the passing values in the
// highlight text colour while a column scrolls.
class ItemMaskWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ItemMaskWidget(const QList<QListWidget *> &lists = {}, QWidget *parent = nullptr);

    QList<QListWidget *> listWidgets() const;
    QColor lightBackgroundColor() const { return m_light; }
    QColor darkBackgroundColor() const { return m_dark; }
    // The band colour for the effective theme; the accent when unset.
    QColor bandColor() const;

public Q_SLOTS:
    void setListWidgets(const QList<QListWidget *> &lists);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawRow(QPainter *painter, QListWidget *list, const QPoint &viewportPos, int y);

    QList<QPointer<QListWidget>> m_lists;
    QColor m_light;
    QColor m_dark;
};

// A pop-up of scrolling value columns side by side, with confirm, reset and cancel below. The
// value in each column's middle row is the selection. Its buttons close it and delete it.
class PickerPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
    Q_PROPERTY(bool scrollButtonRepeatEnabled READ isScrollButtonRepeatEnabled WRITE setScrollButtonRepeatEnabled)

public:
    explicit PickerPanel(QWidget *parent = nullptr);

    void addColumn(const QStringList &items, int width, Qt::Alignment alignment = Qt::AlignCenter);
    CycleListWidget *column(int index) const;
    int columnCount() const { return int(m_columns.size()); }
    QString columnValue(int index) const;
    // Ignored unless there is exactly one entry per column.
    void setValue(const QStringList &values);
    QStringList value() const;
    void setColumnItems(int index, const QStringList &items);
    void setColumnValue(int index, const QString &value);

    bool isResetEnabled() const;
    void setResetEnabled(bool enabled);
    bool isScrollButtonRepeatEnabled() const { return m_repeatEnabled; }
    void setScrollButtonRepeatEnabled(bool enabled);
    void setSelectedBackgroundColor(const QColor &light, const QColor &dark);
    void setPanelRole(const QString &role);
    void setViewRole(const QString &role);

    void exec(const QPoint &pos, bool animated = true);

    QFrame *view() const { return m_view; }
    ItemMaskWidget *itemMask() const { return m_mask; }
    TransparentToolButton *confirmButton() const { return m_confirmButton; }
    TransparentToolButton *resetButton() const { return m_resetButton; }
    TransparentToolButton *cancelButton() const { return m_cancelButton; }
    bool isClosing() const { return m_closing; }

Q_SIGNALS:
    void confirmed(const QStringList &values);
    void resetted();
    void columnValueChanged(int column, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateRevealMask(qreal value);
    void closeAnimated();

    QHBoxLayout *m_hBoxLayout;
    QFrame *m_view;
    QHBoxLayout *m_columnLayout;
    ItemMaskWidget *m_mask;
    SeparatorWidget *m_separator;
    TransparentToolButton *m_confirmButton;
    TransparentToolButton *m_resetButton;
    TransparentToolButton *m_cancelButton;
    QList<CycleListWidget *> m_columns;
    bool m_repeatEnabled = true;
    bool m_closing = false;
};

} // namespace SableQt
