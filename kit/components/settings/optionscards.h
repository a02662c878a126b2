#pragma once

#include "kit/components/settings/expandsettingcard.h"

#include <QStringList>
#include <QVariant>

class QButtonGroup;

namespace SableQt {

class IconWidget;
class ToolButton;

// An expandable card with one radio button per option; the chosen option's value is its value.
class OptionsSettingCard : public ExpandSettingCard
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    OptionsSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    QVariant value() const { return m_value; }
    QLabel *choiceLabel() const { return m_choiceLabel; }
    QButtonGroup *buttonGroup() const { return m_buttonGroup; }

Q_SIGNALS:
    void valueChanged(const QVariant &value);

public Q_SLOTS:
    // The value is the text when none is given.
    void addOption(const QString &text, const QVariant &value = QVariant());
    void setValue(const QVariant &value);

private:
    void showChoice();

    QVariant m_value;
    QLabel *m_choiceLabel;
    QButtonGroup *m_buttonGroup;
};

// One folder of a folder list, with its remove button.
class FolderItem : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)

public:
    explicit FolderItem(const QString &path, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QAbstractButton *removeButton() const;

Q_SIGNALS:
    void pathChanged(const QString &path);
    void removeRequested(const QString &path);

public Q_SLOTS:
    void setPath(const QString &path);

private:
    QString m_path;
    QLabel *m_titleLabel;
    ToolButton *m_removeButton;
};

// A list of folders; a row's removal is confirmed first.
class FolderListSettingCard : public ExpandSettingCard
{
    Q_OBJECT
    Q_PROPERTY(QStringList folders READ folders WRITE setFolders NOTIFY folderChanged)
    Q_PROPERTY(QString dialogDirectory READ dialogDirectory WRITE setDialogDirectory)

public:
    FolderListSettingCard(const QStringList &folders, const QIcon &icon, const QString &title,
                          const QString &content, QWidget *parent = nullptr);

    QStringList folders() const { return m_folders; }
    QString dialogDirectory() const { return m_dialogDirectory; }
    QList<FolderItem *> items() const { return m_items; }
    QPushButton *addFolderButton() const { return m_addFolderButton; }

Q_SIGNALS:
    void folderChanged(const QStringList &folders);

public Q_SLOTS:
    void setFolders(const QStringList &folders);
    void setDialogDirectory(const QString &directory) { m_dialogDirectory = directory; }
    bool addFolder(const QString &folder);
    bool removeFolder(const QString &folder);
    void chooseFolder();

private:
    FolderItem *createItem(const QString &folder);
    void confirmRemoval(const QString &folder);

    QStringList m_folders;
    QString m_dialogDirectory;
    QList<FolderItem *> m_items;
    QPushButton *m_addFolderButton;
};

// A titled row for group cards: icon, title and an optional content line.
class GroupWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)

public:
    GroupWidget(const QIcon &icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    IconWidget *iconWidget() const { return m_iconWidget; }
    QLabel *contentLabel() const { return m_contentLabel; }

public Q_SLOTS:
    void setTitle(const QString &title);
    void setContent(const QString &content);
    void setIcon(const QIcon &icon);
    void setIcon(SableQt::SableIcon icon);
    void setIconSize(const QSize &size);

private:
    IconWidget *m_iconWidget;
    QLabel *m_titleLabel;
    QLabel *m_contentLabel;
};

// A group card under its own style class.
class SimpleExpandGroupSettingCard : public ExpandGroupSettingCard
{
    Q_OBJECT

public:
    SimpleExpandGroupSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                 QWidget *parent = nullptr);
};

} // namespace SableQt
