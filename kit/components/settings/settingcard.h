#pragma once

#include "kit/common/sableicon.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QUrl>
#include <QToolButton>
#include <QVariant>

class QHBoxLayout;
class QPushButton;
class QSlider;
class QSpacerItem;
class QVBoxLayout;

namespace SableQt {

class ComboBox;
class ExpandLayout;
class HyperlinkButton;
class OptionsConfigItem;
class SwitchButton;

// Paints its pixmap at its logical size, centred, faded when disabled.
class SettingIconLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SettingIconLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One row of a settings page: optional icon, title, optional one-line content and, at the
// right, the controls, on a translucent rounded tile 50 (no content) or 70 pixels high.
class SettingCard : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)

public:
    explicit SettingCard(QWidget *parent = nullptr);
    SettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent = nullptr);
    SettingCard(SableIcon icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QSpacerItem *iconSpacer() const { return m_iconSpacer; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }
    QHBoxLayout *widgetLayout() const { return m_widgetLayout; }

Q_SIGNALS:
    void titleChanged(const QString &title);
    void contentChanged(const QString &content);

public Q_SLOTS:
    void setTitle(const QString &title);
    void setContent(const QString &content);
    void setIcon(const QIcon &icon);
    void setIcon(SableQt::SableIcon icon);
    void setIconSize(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void refreshIcon();

    QIcon m_icon;
    QSize m_iconSize = QSize(16, 16);
    SettingIconLabel *m_iconLabel;
    QLabel *m_titleLabel;
    QLabel *m_contentLabel;
    QSpacerItem *m_iconSpacer;
    QVBoxLayout *m_vBoxLayout;
    QHBoxLayout *m_hBoxLayout;
    QVBoxLayout *m_textLayout;
    QHBoxLayout *m_widgetLayout;

private:
    void build(const QIcon &icon, const QString &title, const QString &content);
    void applyContentRule();
};

class SwitchSettingCard : public SettingCard
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY checkedChanged)

public:
    SwitchSettingCard(SableIcon icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    bool isChecked() const;
    SwitchButton *switchButton() const { return m_switchButton; }

Q_SIGNALS:
    void checkedChanged(bool checked);

public Q_SLOTS:
    void setChecked(bool checked);

private:
    SwitchButton *m_switchButton;
};

class PushSettingCard : public SettingCard
{
    Q_OBJECT

public:
    PushSettingCard(const QString &text, SableIcon icon, const QString &title, const QString &content,
                    QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void clicked();

protected:
    PushSettingCard(bool primary, const QString &text, const QIcon &icon, const QString &title,
                    const QString &content, QWidget *parent);

private:
    QPushButton *m_button;
};

class PrimaryPushSettingCard : public PushSettingCard
{
    Q_OBJECT

public:
    PrimaryPushSettingCard(const QString &text, SableIcon icon, const QString &title, const QString &content,
                           QWidget *parent = nullptr);
};

// A combo box bound both ways to an options config item.
class ComboBoxSettingCard : public SettingCard
{
    Q_OBJECT

public:
    ComboBoxSettingCard(OptionsConfigItem *configItem, SableIcon icon, const QString &title,
                        const QString &content, const QStringList &texts, QWidget *parent = nullptr);

    ComboBox *comboBox() const { return m_comboBox; }
    OptionsConfigItem *configItem() const { return m_configItem; }

public Q_SLOTS:
    void setValue(const QVariant &value);

private:
    ComboBox *m_comboBox;
    OptionsConfigItem *m_configItem;
};

// A slider with its value beside it; neither program builds it.
class RangeSettingCard : public SettingCard
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

public:
    RangeSettingCard(SableIcon icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    int value() const;
    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_valueLabel; }

Q_SIGNALS:
    void valueChanged(int value);

public Q_SLOTS:
    void setValue(int value);
    void setRange(int minimum, int maximum);

private:
    void showValue();

    QSlider *m_slider;
    QLabel *m_valueLabel;
};

// A 96 x 32 swatch button that opens the colour dialog.
class ColorPickerButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled WRITE setAlphaEnabled)

public:
    explicit ColorPickerButton(const QColor &color = QColor(), QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QString title() const { return m_title; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }

Q_SIGNALS:
    void colorChanged(const QColor &color);

public Q_SLOTS:
    void setColor(const QColor &color);
    void setTitle(const QString &title);
    void setAlphaEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseColor();

    QColor m_color;
    QString m_title;
    bool m_alphaEnabled = false;
};

// A card with a colour picker button; neither program builds it.
class ColorSettingCard : public SettingCard
{
    Q_OBJECT

public:
    ColorSettingCard(const QColor &color, SableIcon icon, const QString &title, const QString &content,
                     QWidget *parent = nullptr, bool alphaEnabled = false);

    ColorPickerButton *colorPicker() const { return m_colorPicker; }

Q_SIGNALS:
    void colorChanged(const QColor &color);

public Q_SLOTS:
    void setColor(const QColor &color);

private:
    ColorPickerButton *m_colorPicker;
};

// A card with a hyperlink button; neither program builds it.
class HyperlinkCard : public SettingCard
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)

public:
    HyperlinkCard(const QString &url, const QString &text, SableIcon icon, const QString &title,
                  const QString &content, QWidget *parent = nullptr);

    QUrl url() const;
    HyperlinkButton *linkButton() const { return m_linkButton; }

public Q_SLOTS:
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);

private:
    HyperlinkButton *m_linkButton;
};

// A heading over a stack of cards.
class SettingCardGroup : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    explicit SettingCardGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    QLabel *titleLabel() const { return m_titleLabel; }
    ExpandLayout *cardLayout() const { return m_cardLayout; }

Q_SIGNALS:
    void titleChanged(const QString &title);

public Q_SLOTS:
    void setTitle(const QString &title);
    void addSettingCard(QWidget *card);
    void addSettingCards(const QList<QWidget *> &cards);
    void adjustSize();

private:
    QLabel *m_titleLabel;
    ExpandLayout *m_cardLayout;
    QVBoxLayout *m_vBoxLayout;
};

} // namespace SableQt
