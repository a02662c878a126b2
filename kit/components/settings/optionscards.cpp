#include "kit/components/settings/optionscards.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/iconwidget.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SableQt {

// ---------------------------------------------------------------- OptionsSettingCard

OptionsSettingCard::OptionsSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                       QWidget *parent)
    : ExpandSettingCard(icon, title, content, parent),
      m_choiceLabel(new QLabel(this)),
      m_buttonGroup(new QButtonGroup(this))
{
    m_choiceLabel->setObjectName(QStringLiteral("titleLabel"));
    addWidget(m_choiceLabel);
    m_viewLayout->setSpacing(19);
    m_viewLayout->setAlignment(Qt::AlignTop);
    m_viewLayout->setContentsMargins(48, 18, 0, 18);
    applyStyleClass(this, QStringLiteral("OptionsSettingCard"));
}

void OptionsSettingCard::addOption(const QString &text, const QVariant &value)
{
    if (!m_buttonGroup || !m_viewLayout)
        return;
    const QVariant option = value.isValid() ? value : QVariant(text);
    auto *button = new RadioButton(text, m_view);
    button->setProperty("sqw-option-value", option);
    m_buttonGroup->addButton(button);
    m_viewLayout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { setValue(button->property("sqw-option-value")); });
    if (!m_value.isValid())
        setValue(option);
    adjustViewSize(true);
}

void OptionsSettingCard::setValue(const QVariant &value)
{
    if (value == m_value) {
        showChoice();
        return;
    }
    m_value = value;
    m_buttonGroup->setExclusive(false);
    for (QAbstractButton *button : m_buttonGroup->buttons())
        button->setChecked(button->property("sqw-option-value") == value);
    m_buttonGroup->setExclusive(true);
    showChoice();
    Q_EMIT valueChanged(value);
}

void OptionsSettingCard::showChoice()
{
    QString text;
    for (QAbstractButton *button : m_buttonGroup->buttons())
        if (button->property("sqw-option-value") == m_value) {
            text = button->text();
            break;
        }
    m_choiceLabel->setText(text);
    m_choiceLabel->adjustSize();
}

// ---------------------------------------------------------------- FolderItem

FolderItem::FolderItem(const QString &path, QWidget *parent)
    : QWidget(parent),
      m_titleLabel(new QLabel(this)),
      m_removeButton(new ToolButton(sableIconToIcon(SableIcon::Close, Theme::Auto), this))
{
    setFixedHeight(53);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(48, 0, 60, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignVCenter);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A path is outside text: never rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_titleLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(16);
    layout->addStretch(1);
    applyStyleClass(m_removeButton, QStringLiteral("FolderRemoveButton"));
    m_removeButton->setFixedSize(39, 29);
    m_removeButton->setIconSize(QSize(12, 12));
    m_removeButton->setToolTip(tr("Remove"));
    layout->addWidget(m_removeButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    applyStyleClass(this, QStringLiteral("FolderItem"));
    setPath(path);
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_path); });
}

QAbstractButton *FolderItem::removeButton() const
{
    return m_removeButton;
}

void FolderItem::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_titleLabel->setText(path);
    Q_EMIT pathChanged(path);
}

// ---------------------------------------------------------------- FolderListSettingCard

FolderListSettingCard::FolderListSettingCard(const QStringList &folders, const QIcon &icon, const QString &title,
                                             const QString &content, QWidget *parent)
    : ExpandSettingCard(icon, title, content, parent),
      m_addFolderButton(new QPushButton(tr("Add folder"), this))
{
    addWidget(m_addFolderButton);
    connect(m_addFolderButton, &QPushButton::clicked, this, &FolderListSettingCard::chooseFolder);
    m_viewLayout->setSpacing(0);
    m_viewLayout->setAlignment(Qt::AlignTop);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    applyStyleClass(this, QStringLiteral("FolderListSettingCard"));
    setFolders(folders);
}

FolderItem *FolderListSettingCard::createItem(const QString &folder)
{
    auto *item = new FolderItem(folder, m_view);
    m_viewLayout->addWidget(item);
    item->show();
    connect(item, &FolderItem::removeRequested, this, &FolderListSettingCard::confirmRemoval);
    m_items.append(item);
    return item;
}

bool FolderListSettingCard::addFolder(const QString &folder)
{
    if (folder.isEmpty() || m_folders.contains(folder))
        return false;
    m_folders.append(folder);
    createItem(folder);
    adjustViewSize(true);
    Q_EMIT folderChanged(m_folders);
    return true;
}

bool FolderListSettingCard::removeFolder(const QString &folder)
{
    const int index = int(m_folders.indexOf(folder));
    if (index < 0)
        return false;
    m_folders.removeAt(index);
    FolderItem *item = m_items.takeAt(index);
    m_viewLayout->removeWidget(item);
    item->hide();
    item->deleteLater();
    adjustViewSize(true);
    Q_EMIT folderChanged(m_folders);
    return true;
}

void FolderListSettingCard::setFolders(const QStringList &folders)
{
    QStringList cleaned;
    for (const QString &folder : folders)
        if (!folder.isEmpty() && !cleaned.contains(folder))
            cleaned.append(folder);
    if (cleaned == m_folders)
        return;
    for (FolderItem *item : std::as_const(m_items)) {
        m_viewLayout->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    m_folders = cleaned;
    for (const QString &folder : std::as_const(m_folders))
        createItem(folder);
    adjustViewSize(true);
    Q_EMIT folderChanged(m_folders);
}

void FolderListSettingCard::chooseFolder()
{
    const QString start = m_dialogDirectory.isEmpty() ? QDir::homePath() : m_dialogDirectory;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose folder"), start,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty() || m_folders.contains(folder))
        return;
    addFolder(folder);
    m_dialogDirectory = folder;
}

void FolderListSettingCard::confirmRemoval(const QString &folder)
{
    const QString name = QFileInfo(folder).fileName();
    const QString content = tr("If you delete the ") + QLatin1Char('"') + name + QLatin1Char('"')
                            + tr(" folder and remove it from the list, the folder will no longer appear in the list, "
                                 "but will not be deleted.");
    auto *dialog = new Dialog(tr("Are you sure you want to delete the folder?"), content, window());
    // The folder name is outside text.
    dialog->contentLabel()->setTextFormat(Qt::PlainText);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FolderListSettingCard> self(this);
    connect(dialog, &Dialog::yesSignal, this, [self, folder] {
        if (self)
            self->removeFolder(folder);
    });
    dialog->exec();
}

// ---------------------------------------------------------------- GroupWidget

GroupWidget::GroupWidget(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent),
      m_iconWidget(new IconWidget(this)),
      m_titleLabel(new QLabel(this)),
      m_contentLabel(new QLabel(this))
{
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(m_titleLabel);
    text->addWidget(m_contentLabel);
    layout->addWidget(m_iconWidget, 0, Qt::AlignVCenter);
    layout->addLayout(text, 1);
    setIconSize(QSize(16, 16));
    setIcon(icon);
    setTitle(title);
    setContent(content);
    applyStyleClass(this, QStringLiteral("GroupWidget"));
}

QString GroupWidget::title() const
{
    return m_titleLabel->text();
}

QString GroupWidget::content() const
{
    return m_contentLabel->text();
}

void GroupWidget::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void GroupWidget::setContent(const QString &content)
{
    m_contentLabel->setText(content);
    m_contentLabel->setVisible(!content.isEmpty());
}

void GroupWidget::setIcon(const QIcon &icon)
{
    m_iconWidget->setIcon(icon);
    m_iconWidget->setHidden(icon.isNull());
}

void GroupWidget::setIcon(SableIcon icon)
{
    setIcon(sableIconToIcon(icon, Theme::Auto));
}

void GroupWidget::setIconSize(const QSize &size)
{
    m_iconWidget->setFixedSize(size);
    m_iconWidget->setIconSize(size);
}

SimpleExpandGroupSettingCard::SimpleExpandGroupSettingCard(const QIcon &icon, const QString &title,
                                                           const QString &content, QWidget *parent)
    : ExpandGroupSettingCard(icon, title, content, parent)
{
    applyStyleClass(this, QStringLiteral("SimpleExpandGroupSettingCard"));
}

} // namespace SableQt
