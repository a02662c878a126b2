// The shared bit profiles section: picks the profile of the selected widget, creates and
// renames profiles, and edits a profile's width and each bit's name and colour. Every
// change goes into the project at once and is announced under a key naming the profile
// and the action, so the keystrokes of one field merge into one undo step.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/bitprofile.h"
#include "core/catalog/widgetmeta.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>

namespace vtl {

namespace {

// Stands in for a missing name in profileNameOf and is the pattern from which new profiles are
// filled.
const QString kDefaultProfile = QStringLiteral("default");
const QString kBitProfileKey = QStringLiteral("bitProfile");

// Reads an unset or empty value as "default", so a widget that has not chosen a profile compares
// equal to one that names "default" outright. The rename relies on this to find both kinds.
QString profileNameOf(const QJsonValue &value)
{
    const QString name = jsonValueText(value);
    return name.isEmpty() ? kDefaultProfile : name;
}

// A type without catalogue metadata answers false, so a rename leaves such widgets as they are.
bool definesBitProfile(const QString &type)
{
    const WidgetMeta *meta = findWidgetMeta(type);
    return meta && meta->findProp(kBitProfileKey);
}

} // namespace

void PropertyEditor::buildBitProfilesForm()
{
    if (!project)
        return;
    // A selected widget decides which profile is shown. Without one, bitProfileId keeps its last
    // value, which lets selectBitProfile switch the section through a rebuild.
    if (item)
        bitProfileId = profileNameOf(item->property(kBitProfileKey));
    QFormLayout *section = addSection(tr("共享位配置"));
    const QJsonObject profiles = project->bitProfiles;

    auto *choice = new SableQt::ComboBox(form);
    choice->setObjectName(QStringLiteral("bitProfileChoice"));
    QStringList names = profiles.keys();
    if (!names.contains(kDefaultProfile))
        names.prepend(kDefaultProfile);
    // A widget can name a profile the project does not store. Adding that name to the list keeps
    // indexOf from returning -1 and lets the box show what the widget really holds.
    if (!names.contains(bitProfileId))
        names.append(bitProfileId);
    choice->addItems(names);
    choice->setCurrentIndex(int(names.indexOf(bitProfileId)));
    // Connected after the list is filled and the index set, so the initial choice does not count
    // as a user's selection.
    connect(choice, &SableQt::ComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!building)
            selectBitProfile(text);
    });
    addRow(section, QStringLiteral("profile.select"), tr("配置名"), choice);

    auto *name = new SableQt::LineEdit(form);
    name->setObjectName(QStringLiteral("bitProfileName"));
    // Typing here changes nothing by itself: the two buttons read the text when clicked. The field
    // starts with the current name, which the rename refuses as unchanged.
    name->setText(bitProfileId);
    addRow(section, QStringLiteral("profile.name"), tr("新配置名"), name);

    auto *buttons = new QWidget(form);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto *create = new SableQt::PushButton(tr("新建配置"), buttons);
    create->setObjectName(QStringLiteral("createBitProfile"));
    auto *rename = new SableQt::PushButton(tr("重命名配置"), buttons);
    rename->setObjectName(QStringLiteral("renameBitProfile"));
    buttonRow->addWidget(create);
    buttonRow->addWidget(rename);
    connect(create, &QAbstractButton::clicked, this, [this, name] { createBitProfile(name->text()); });
    connect(rename, &QAbstractButton::clicked, this, [this, name] { renameBitProfile(name->text()); });
    section->addRow(buttons);

    // The rows show the resolved profile rather than the stored object, because the stored one may
    // be absent or hold just a width, as setBitProfileWidth can leave it.
    const QJsonObject resolved = bitProfile(profiles, bitProfileId);
    const int width = resolved.value(QStringLiteral("width")).toInt(8);
    auto *widthBox = new SableQt::ComboBox(form);
    widthBox->setObjectName(QStringLiteral("bitProfileWidth"));
    widthBox->addItems({QStringLiteral("8"), QStringLiteral("16")});
    // Any width other than 16 is shown as 8, including a missing one, which toInt(8) reads as 8.
    widthBox->setCurrentIndex(width == 16 ? 1 : 0);
    connect(widthBox, &SableQt::ComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!building)
            setBitProfileWidth(text);
    });
    addRow(section, QStringLiteral("profile.width"), tr("位宽"), widthBox);

    const QJsonArray bits = resolved.value(QStringLiteral("bits")).toArray();
    // One row for each resolved bit. The index goes into the object names and the row key, so bit
    // 3 gives bitName3, bitColor3 and profile.bit3.
    for (int bit = 0; bit < bits.size(); ++bit) {
        const QJsonObject entry = bits.at(bit).toObject();
        auto *cell = new QWidget(form);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *bitName = new SableQt::LineEdit(cell);
        bitName->setObjectName(QStringLiteral("bitName%1").arg(bit));
        bitName->setText(entry.value(QStringLiteral("name")).toString());
        auto *colour = new SableQt::LineEdit(cell);
        colour->setObjectName(QStringLiteral("bitColor%1").arg(bit));
        colour->setText(entry.value(QStringLiteral("color")).toString());
        colour->setMaximumWidth(92);
        auto *pick = new SableQt::ToolButton(cell);
        pick->setObjectName(QStringLiteral("bitColorPick%1").arg(bit));
        pick->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Palette, SableQt::Theme::Auto));
        pick->setAccessibleName(tr("点亮颜色"));
        setHintToolTip(pick, tr("点亮颜色"));
        row->addWidget(bitName, 1);
        row->addWidget(colour);
        row->addWidget(pick);
        // Both fields share this handler and it sends both texts, so a change of the name writes
        // the current colour again with it.
        const auto edited = [this, bit, bitName, colour] {
            if (!building)
                editBitProfileBit(bit, bitName->text(), colour->text());
        };
        connect(bitName, &QLineEdit::textChanged, this, edited);
        connect(colour, &QLineEdit::textChanged, this, edited);
        connect(pick, &QAbstractButton::clicked, this, [this, colour] {
            EditGuard guard(this);
            // The form may be rebuilt while the colour dialog is open, which would destroy this
            // field. The QPointer then turns null and the chosen colour is dropped.
            const QPointer<SableQt::LineEdit> field(colour);
            const QColor chosen = pickColor(QColor(colour->text().trimmed()), tr("点亮颜色"), this);
            // Setting the text fires textChanged, so a picked colour is stored by the same path as
            // a typed one. An invalid colour, as after a cancel, leaves the field alone.
            if (chosen.isValid() && field)
                field->setText(chosen.name());
        });
        addRow(section, QStringLiteral("profile.bit%1").arg(bit), QStringLiteral("B%1").arg(bit), cell);
    }
}

// Callers must update project->bitProfiles and bitProfileId first, since both are read here.
// Editing bit 3 of a profile called "lamps" gives the key "bitProfiles:lamps:bit3".
void PropertyEditor::announceBitProfiles(const QString &action)
{
    if (!project)
        return;
    // The canvas gets the new profiles before the signal goes out, so receivers find scene and
    // project in step.
    if (scene)
        scene->setBitProfiles(project->bitProfiles);
    EditGuard guard(this);
    Q_EMIT projectSettingsChanged(QStringLiteral("bitProfiles:%1:%2").arg(bitProfileId, action));
}

void PropertyEditor::selectBitProfile(const QString &name)
{
    bitProfileId = name;
    // With a widget selected the choice is an edit of its property; otherwise it just changes what
    // the panel shows. That rebuild is queued so the combo box can finish emitting its signal
    // before the form is replaced.
    if (item)
        applyProperty(kBitProfileKey, name, QString());
    else
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PropertyEditor::createBitProfile(const QString &text)
{
    const QString name = text.trimmed();
    // Blank names and names already stored are refused silently, so creating cannot overwrite a
    // profile.
    if (!project || name.isEmpty() || project->bitProfiles.contains(name))
        return;
    // Resolving against an empty object gives the built-in contents, so changes made to the
    // project's own "default" are not copied.
    project->bitProfiles.insert(name, bitProfile(QJsonObject(), kDefaultProfile));
    bitProfileId = name;
    if (item) {
        // Recorded by the announcement below, not as a property edit of its own.
        const bool blocked = scene && scene->blockSignals(true);
        item->setProperty(kBitProfileKey, name);
        // Puts back the earlier blocking state instead of plain false, so a block set further out
        // stays in force.
        if (scene)
            scene->blockSignals(blocked);
    }
    announceBitProfiles(QStringLiteral("create"));
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Moves the stored profile to the new name and then redirects its users in both the project's
// widget array and the scene's items. Missing either would leave widgets pointing at the old name.
void PropertyEditor::renameBitProfile(const QString &text)
{
    const QString name = text.trimmed();
    const QString old = bitProfileId;
    if (!project || name.isEmpty() || name == old || project->bitProfiles.contains(name))
        return;
    QJsonObject profile = project->bitProfiles.value(old).toObject();
    // A profile can be in use without being stored, such as an unedited "default". The new name
    // then receives the built-in contents instead of an empty object.
    if (profile.isEmpty())
        profile = bitProfile(QJsonObject(), kDefaultProfile);
    project->bitProfiles.remove(old);
    project->bitProfiles.insert(name, profile);

    // Every type that names a profile follows, on the canvas and in the widget array alike.
    project->widgets = editWidgetTree(project->widgets, [&](QJsonObject &widget) {
        if (!definesBitProfile(widget.value(QStringLiteral("type")).toString()))
            return false;
        QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        // Widgets without the property count as users of "default". Renaming "default" to "lamps"
        // therefore writes "lamps" into them; otherwise they would fall back to "default".
        if (profileNameOf(properties.value(kBitProfileKey)) != old)
            return false;
        properties.insert(kBitProfileKey, name);
        widget.insert(QStringLiteral("properties"), properties);
        return true;
    });
    if (scene) {
        const bool blocked = scene->blockSignals(true);
        for (CanvasItem *canvasItem : scene->allItems()) {
            if (canvasItem->meta() && canvasItem->meta()->findProp(kBitProfileKey)
                && profileNameOf(canvasItem->property(kBitProfileKey)) == old)
                canvasItem->setProperty(kBitProfileKey, name);
        }
        scene->blockSignals(blocked);
    }
    // Set before the announcement, so the undo key carries the new name.
    bitProfileId = name;
    announceBitProfiles(QStringLiteral("rename"));
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PropertyEditor::setBitProfileWidth(const QString &text)
{
    if (!project)
        return;
    // For a profile not yet stored this is an empty object, and the entry saved below holds the
    // width alone. Bits already stored are kept when the width shrinks.
    QJsonObject profile = project->bitProfiles.value(bitProfileId).toObject();
    profile.insert(QStringLiteral("width"), text.trimmed().toInt());
    project->bitProfiles.insert(bitProfileId, profile);
    announceBitProfiles(QStringLiteral("width"));
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Runs on each keystroke and, unlike the other edits, asks for no rebuild, which would replace the
// field being typed in.
void PropertyEditor::editBitProfileBit(int bit, const QString &name, const QString &colour)
{
    if (!project || bit < 0)
        return;
    QJsonObject stored = project->bitProfiles.value(bitProfileId).toObject();
    QJsonArray bits = stored.value(QStringLiteral("bits")).toArray();
    const QJsonObject resolved = bitProfile(project->bitProfiles, bitProfileId);
    const QJsonArray shown = resolved.value(QStringLiteral("bits")).toArray();
    // Fills the stored list from the shown one before editing. With 3 bits stored, 8 shown and bit
    // 5 edited, bits 3 to 7 are copied first, so the neighbours keep the names and colours on
    // display.
    while (bits.size() < shown.size())
        bits.append(shown.at(bits.size()));
    while (bits.size() <= bit)
        bits.append(QJsonObject());
    // Starting from the existing entry keeps any other keys it has.
    QJsonObject entry = bits.at(bit).toObject();
    entry.insert(QStringLiteral("name"), name);
    entry.insert(QStringLiteral("color"), colour);
    bits.replace(bit, entry);
    // The resolved width is stored along with the bits, so a profile first saved by a bit edit
    // also records its width.
    stored.insert(QStringLiteral("width"), resolved.value(QStringLiteral("width")));
    stored.insert(QStringLiteral("bits"), bits);
    project->bitProfiles.insert(bitProfileId, stored);
    announceBitProfiles(QStringLiteral("bit%1").arg(bit));
}

} // namespace vtl
