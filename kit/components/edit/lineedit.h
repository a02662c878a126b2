#pragma once

#include "kit/common/sableicon.h"

#include <QColor>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

class QAction;
class QCompleter;
class QHBoxLayout;

namespace SableQt {

class CompleterMenu;
class LineEditMenu;

// The small flat button the line edits place inside their text area.
class LineEditButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(QAction *action READ action WRITE setAction)

public:
    explicit LineEditButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit LineEditButton(SableIcon icon, QWidget *parent = nullptr);

    bool isPressed() const { return m_isPressed; }
    QAction *action() const { return m_action; }
    // Follows the action: icon, tool tip, enabled and checked state; a click triggers it.
    void setAction(QAction *action);
    QIcon buttonIcon() const { return m_icon; }
    bool isSableIcon() const { return m_isSableIcon; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void copyAction();

    QIcon m_icon;
    SableIcon m_sableIcon = SableIcon::Close;
    bool m_isSableIcon = false;
    QPointer<QAction> m_action;
    bool m_isPressed = false;
};

// The kit's single-line text input: fixed height, clear button, action buttons at both ends,
// an error state, a focus underline, the kit's context menu and completion drop-down.
class LineEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isClearButtonEnabled READ isClearButtonEnabled WRITE setClearButtonEnabled)
    Q_PROPERTY(bool isError READ isError WRITE setError)
    Q_PROPERTY(QColor lightFocusedBorderColor READ lightFocusedBorderColor WRITE setLightFocusedBorderColor)
    Q_PROPERTY(QColor darkFocusedBorderColor READ darkFocusedBorderColor WRITE setDarkFocusedBorderColor)
    Q_PROPERTY(SableQt::LineEditButton *clearButton READ clearButton)
    Q_PROPERTY(QHBoxLayout *hBoxLayout READ hBoxLayout)
    Q_PROPERTY(SableQt::CompleterMenu *completerMenu READ completerMenu)

public:
    explicit LineEdit(QWidget *parent = nullptr);
    explicit LineEdit(const QString &text, QWidget *parent = nullptr);
    ~LineEdit() override;

    bool isClearButtonEnabled() const { return m_isClearButtonEnabled; }
    virtual void setClearButtonEnabled(bool enabled);
    LineEditButton *clearButton() const { return m_clearButton; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }

    using QLineEdit::addAction;
    void addAction(QAction *action, QLineEdit::ActionPosition position);
    QList<LineEditButton *> leftButtons() const { return m_leftButtons; }
    QList<LineEditButton *> rightButtons() const { return m_rightButtons; }

    bool isError() const { return m_isError; }
    void setError(bool isError);
    QColor lightFocusedBorderColor() const { return m_lightFocusedBorderColor; }
    QColor darkFocusedBorderColor() const { return m_darkFocusedBorderColor; }
    void setLightFocusedBorderColor(const QColor &color);
    void setDarkFocusedBorderColor(const QColor &color);
    // The colour of the focus underline for the effective theme and error state.
    QColor focusedBorderColor() const;

    // Only stored: the kit's completion drop-down replaces Qt's completer pop-up.
    void setCompleter(QCompleter *completer);
    QCompleter *completer() const;
    virtual void setCompleterMenu(CompleterMenu *menu);
    CompleterMenu *completerMenu() const;
    virtual CompleterMenu *createCompleterMenu();
    virtual LineEditMenu *createContextMenu();

Q_SIGNALS:
    void focusIn();
    void focusOut();

public Q_SLOTS:
    void onTextChanged(const QString &text);
    void onTextEdited(const QString &text);
    void showCompleterMenu();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Text margins for the buttons: 30 per button at each end, 28 for the clear button.
    void updateTextMargins();

private:
    void setUp();

    QHBoxLayout *m_hBoxLayout = nullptr;
    LineEditButton *m_clearButton = nullptr;
    bool m_isClearButtonEnabled = false;
    QList<LineEditButton *> m_leftButtons;
    QList<LineEditButton *> m_rightButtons;
    bool m_isError = false;
    QColor m_lightFocusedBorderColor;
    QColor m_darkFocusedBorderColor;
    QPointer<QCompleter> m_completer;
    QPointer<CompleterMenu> m_completerMenu;
};

// A search field: the magnifier button announces the trimmed text, or a clearing.
class SearchLineEdit : public LineEdit
{
    Q_OBJECT

public:
    explicit SearchLineEdit(QWidget *parent = nullptr);

    LineEditButton *searchButton() const { return m_searchButton; }
    void setClearButtonEnabled(bool enabled) override;

Q_SIGNALS:
    void searchSignal(const QString &text);
    void clearSignal();

public Q_SLOTS:
    void search();

private:
    LineEditButton *m_searchButton;
};

// A masked field whose eye button shows the text while held down.
class PasswordLineEdit : public LineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool passwordVisible READ isPasswordVisible WRITE setPasswordVisible)
    Q_PROPERTY(bool viewPasswordButtonVisible READ isViewPasswordButtonVisible WRITE setViewPasswordButtonVisible)

public:
    explicit PasswordLineEdit(QWidget *parent = nullptr);

    LineEditButton *viewButton() const { return m_viewButton; }
    bool isPasswordVisible() const;
    void setPasswordVisible(bool visible);
    bool isViewPasswordButtonVisible() const;
    void setViewPasswordButtonVisible(bool visible);
    void setClearButtonEnabled(bool enabled) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LineEditButton *m_viewButton;
};

// Neither program builds these: line edits whose menus are translucent.
class AcrylicLineEdit : public LineEdit
{
    Q_OBJECT

public:
    explicit AcrylicLineEdit(QWidget *parent = nullptr);
    CompleterMenu *createCompleterMenu() override;
    LineEditMenu *createContextMenu() override;
};

class AcrylicSearchLineEdit : public SearchLineEdit
{
    Q_OBJECT

public:
    explicit AcrylicSearchLineEdit(QWidget *parent = nullptr);
    CompleterMenu *createCompleterMenu() override;
    LineEditMenu *createContextMenu() override;
};

} // namespace SableQt
