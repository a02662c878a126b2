#pragma once

#include "kit/components/menu/roundmenu.h"

#include <memory>
#include <QPainterPath>

class QLabel;

namespace SableQt {

class AcrylicBrush;

enum class MenuIndicatorType { CheckMark = 0, Radio = 1 };

// Rows of checkable actions show a check mark (or a dot) in a column at the left.
class CheckableMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit CheckableMenu(QWidget *parent = nullptr);
    CheckableMenu(const QString &title, QWidget *parent = nullptr,
                  MenuIndicatorType indicatorType = MenuIndicatorType::CheckMark);
};

class SystemTrayMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit SystemTrayMenu(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

class CheckableSystemTrayMenu : public CheckableMenu
{
    Q_OBJECT

public:
    explicit CheckableSystemTrayMenu(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

// A menu list painted over the acrylic material of the screen behind it.
class AcrylicMenuActionListWidget : public MenuActionListWidget
{
    Q_OBJECT

public:
    explicit AcrylicMenuActionListWidget(QWidget *parent = nullptr);
    ~AcrylicMenuActionListWidget() override;

    AcrylicBrush *acrylicBrush() const { return m_acrylicBrush.get(); }
    virtual QPainterPath clipPath() const;

protected:
    bool event(QEvent *event) override;

private:
    std::unique_ptr<AcrylicBrush> m_acrylicBrush;
};

class AcrylicCompleterMenuActionListWidget : public AcrylicMenuActionListWidget
{
    Q_OBJECT

public:
    explicit AcrylicCompleterMenuActionListWidget(QWidget *parent = nullptr);
    QPainterPath clipPath() const override;
};

class AcrylicComboMenuActionListWidget : public AcrylicMenuActionListWidget
{
    Q_OBJECT

public:
    explicit AcrylicComboMenuActionListWidget(QWidget *parent = nullptr);
};

class AcrylicMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit AcrylicMenu(QWidget *parent = nullptr);
};

class AcrylicCheckableMenu : public CheckableMenu
{
    Q_OBJECT

public:
    explicit AcrylicCheckableMenu(QWidget *parent = nullptr);
};

class AcrylicSystemTrayMenu : public AcrylicMenu
{
    Q_OBJECT

public:
    explicit AcrylicSystemTrayMenu(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

class AcrylicCheckableSystemTrayMenu : public AcrylicCheckableMenu
{
    Q_OBJECT

public:
    explicit AcrylicCheckableSystemTrayMenu(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

// "Copy" and "Select all" for a label whose text can be selected.
class LabelContextMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit LabelContextMenu(QLabel *label);

    QAction *exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);
    QAction *copyAction() const { return m_copyAct; }
    QAction *selectAllAction() const { return m_selectAllAct; }
    QString selectedText() const { return m_selectedText; }

private:
    void setUp();

    QPointer<QLabel> m_label;
    QString m_selectedText;
    QAction *m_copyAct;
    QAction *m_selectAllAct;
};

// Keeps a tray menu inside the screen under the cursor; exposed for tests.
QPoint systemTrayMenuPosition(const QMenu *menu, const QHBoxLayout *layout, const QRect &available);

} // namespace SableQt
