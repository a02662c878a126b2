#pragma once

#include "kit/components/menu/roundmenu.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <QVariantAnimation>

#include <functional>

namespace SableQt {

// One choice of a combo box, copied in and out.
struct ComboBoxItem
{
    QString text;
    QIcon icon;
    QVariant userData;
    bool isEnabled = true;
};

// The small bounce of the combo box's arrow glyph: y follows the animated value.
class ArrowAnimation : public QVariantAnimation
{
    Q_OBJECT
    Q_PROPERTY(qreal y READ y NOTIFY yChanged)

public:
    explicit ArrowAnimation(QObject *parent = nullptr);
    qreal y() const { return m_y; }

Q_SIGNALS:
    void yChanged(qreal y);

private:
    qreal m_y = 0.0;
};

// The drop-down list of a combo box.
class ComboBoxMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit ComboBoxMenu(QWidget *parent = nullptr);

protected:
    // Scroll bar, delegate, object name and row height of the item list.
    void setUpList();
};

// The open drop-down of a combo box and how the last one closed: the press on the box that
// closed the list must not open it again with its click.
struct ComboDropState
{
    QPointer<RoundMenu> menu;
    bool closedByPress = false;
    QElapsedTimer closedTimer;

    // True when this click belongs to the press that just closed the list.
    bool swallowClick();
    // Closes the open list; false when none was open.
    bool closeOpen();
    // Takes a freshly opened list of the box and notes how it closes.
    void track(RoundMenu *opened, QWidget *box);
};

// The kit's drop-down selector: a button showing the current item's text that opens a menu of
// the items. It keeps its items itself; there is no item model.
class ComboBox : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextFlag NOTIFY placeholderTextChanged)
    Q_PROPERTY(SableQt::ArrowAnimation *arrowAni READ arrowAni)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit ComboBox(QWidget *parent = nullptr);

    void addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    void insertItem(int index, const QString &text, const QIcon &icon = QIcon(),
                    const QVariant &userData = QVariant());
    void removeItem(int index);
    void clear();

    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const;
    QVariant currentData() const;
    void setCurrentText(const QString &text);
    QString itemText(int index) const;
    QVariant itemData(int index) const;
    void setItemText(int index, const QString &text);
    void setItemData(int index, const QVariant &value);
    void setItemEnabled(int index, bool enabled);
    bool isItemEnabled(int index) const;
    int findText(const QString &text) const;
    int findData(const QVariant &data) const;
    QList<ComboBoxItem> items() const { return m_items; }

    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextFlag(bool isPlaceholder);

    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }

    ArrowAnimation *arrowAni() const { return m_arrowAni; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    // The open drop-down, null while closed.
    RoundMenu *dropMenu() const { return m_drop.menu; }

    virtual ComboBoxMenu *createComboMenu();

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);
    void activated(int index);
    void textActivated(const QString &text);
    void placeholderTextChanged(bool isPlaceholder);

public Q_SLOTS:
    void setCurrentIndex(int index);

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void toggleComboMenu();
    void showComboMenu();
    void onItemPicked(int index);
    void showPlaceholder(const QString &oldText);
    void restartArrow(qreal target, int duration, QEasingCurve::Type curve);

    QList<ComboBoxItem> m_items;
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_isHover = false;
    bool m_isPressed = false;
    ArrowAnimation *m_arrowAni;
    ComboDropState m_drop;
};

// Neither program builds these; a translucent drop-down on the same combo box.
class AcrylicComboBoxMenu : public ComboBoxMenu
{
    Q_OBJECT

public:
    explicit AcrylicComboBoxMenu(QWidget *parent = nullptr);
};

class AcrylicComboBox : public ComboBox
{
    Q_OBJECT

public:
    explicit AcrylicComboBox(QWidget *parent = nullptr);
    ComboBoxMenu *createComboMenu() override;
};

// Fills a fresh combo drop-down: one row per item (disabled rows stay disabled), at least as wide
// as the anchor, the row limit, delete-on-close and the current row highlighted. pick gets the
// index of a triggered row.
void fillComboMenu(RoundMenu *menu, QWidget *anchor, const QList<ComboBoxItem> &items, int currentIndex,
                   int maxVisibleItems, const std::function<void(int)> &pick);

// Places a combo drop-down below the anchor, or above it when more of the list fits there
// (ties go below). Shared by the plain and the editable combo box.
void execComboMenu(RoundMenu *menu, QWidget *anchor);

} // namespace SableQt
