// The rows of an S7 access object ("s7Command" of a sending widget, "curveS7" of a chart
// curve): one row per field, each commit rewriting the whole object, and the builder
// dialog that composes an address from area, block, type, offset and bit.
#include "studio/property/propertyeditor.h"

#include "core/catalog/propdef.h"
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/spinbox.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/panelrows.h"

#include <QVBoxLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace vtl {

namespace {

// Turns a type name into a type without a failure path: a name the parser rejects, the empty one
// included, gives a default-constructed S7DataType. The error text is dropped, so callers that
// must tell a bad name apart have to parse it themselves.
S7DataType typeOrReal(const QString &name)
{
    S7DataType type;
    // A failed parse may have touched the output, so it is reset before it is returned.
    if (!s7DataTypeFromName(name, &type, nullptr))
        type = S7DataType();
    return type;
}

// The field keys are the member names inside the stored object and their order is the order of the
// rows. A curve reads, so it gets a sampling period; any other key gets the three values to write.
QList<PropDef> s7Fields(const QString &key)
{
    QList<PropDef> fields;
    fields << withHelpTopic(makePropDef(QStringLiteral("address"), QStringLiteral("S7 地址"), QStringLiteral("DB1.DBD4")),
                            QStringLiteral("s7.addressing"));
    fields << makeChoicePropDef(QStringLiteral("dataType"), QStringLiteral("S7 数据类型"), QStringLiteral("REAL"),
                                s7DataTypeNames());
    if (key == QLatin1String("curveS7")) {
        // 0 is both the default and the lowest value. The period row depends on this, since a spin
        // box shows its special text at its minimum only.
        fields << makeIntPropDef(QStringLiteral("period"), QStringLiteral("采集周期(ms)"), 0, 0, 60000);
    } else {
        fields << makePropDef(QStringLiteral("value"), QStringLiteral("写入值"), QStringLiteral("1"));
        fields << makePropDef(QStringLiteral("onValue"), QStringLiteral("开启写入值"), QStringLiteral("1"));
        fields << makePropDef(QStringLiteral("offValue"), QStringLiteral("关闭写入值"), QStringLiteral("0"));
    }
    return fields;
}

} // namespace

// Writes an address from its parts. The bit counts for Bool alone and the DB number for area DB
// alone; elsewhere they are ignored, so callers may pass whatever their hidden boxes hold. Bool in
// DB 5, byte 2, bit 7 gives "DB5.DBX2.7", and in M, byte 10, bit 3, "M10.3".
QString formatS7Address(const QString &area, int dbNumber, int byteOffset, int bit, const S7DataType &type)
{
    const QString offset = QString::number(byteOffset);
    if (type.kind == S7DataKind::Bool) {
        if (area == QLatin1String("DB"))
            return QStringLiteral("DB%1.DBX%2.%3").arg(QString::number(dbNumber), offset, QString::number(bit));
        return QStringLiteral("%1%2.%3").arg(area, offset, QString::number(bit));
    }
    // The size letter comes from the width in bytes: 4 and above give D, 2 gives W, the rest B.
    // Width 4 at offset 4 of DB 1 becomes "DB1.DBD4", width 2 at offset 20 of M becomes "MW20".
    const QString size = type.width >= 4 ? QStringLiteral("D") : type.width == 2 ? QStringLiteral("W") : QStringLiteral("B");
    if (area == QLatin1String("DB"))
        return QStringLiteral("DB%1.DB%2%3").arg(QString::number(dbNumber), size, offset);
    return QStringLiteral("%1%2%3").arg(area, size, offset);
}

// Reads the builder's boxes as they stand and returns address and type name. The preview and the
// accepted result both come from here, so what the user confirms is the text last shown.
QPair<QString, QString> composeS7Address(const S7AddressBuilder &builder)
{
    const S7DataType type = typeOrReal(comboCurrentValue(builder.dataType));
    const QString address = formatS7Address(comboCurrentValue(builder.area), builder.dbNumber->value(),
                                            builder.offset->value(), builder.bit->value(), type);
    // The name is taken from the resolved type, not from the combo box, so that it belongs to the
    // type the address was formatted with.
    return {address, type.name};
}

// Shows the boxes that matter for the chosen area and type, then composes the address anew. It
// touches each label and box of the builder, so it may run only once they have all been created.
void updateS7AddressPreview(const S7AddressBuilder &builder)
{
    const bool db = comboCurrentValue(builder.area) == QLatin1String("DB");
    builder.dbLabel->setVisible(db);
    // Hiding keeps the value: going from DB to M and back brings the same DB number up again.
    builder.dbNumber->setVisible(db);
    const S7DataType type = typeOrReal(comboCurrentValue(builder.dataType));
    const bool bit = type.kind == S7DataKind::Bool;
    builder.bitLabel->setVisible(bit);
    builder.bit->setVisible(bit);
    const QPair<QString, QString> composed = composeS7Address(builder);
    builder.preview->setText(translateText("地址预览：%1（%2 · %3 字节）")
                                 .arg(composed.first, composed.second, QString::number(type.width)));
}

// Runs the builder as a modal dialog and calls result with address and type name after an accept;
// a cancel calls nothing. An address that does not parse is no error: the boxes then start at DB
// 1, byte 0, bit 0. With write set, the input area is not offered.
void editS7Address(QWidget *parent, const QString &address, const QString &dataType, bool write,
                   const std::function<void(const QString &, const QString &)> &result)
{
    // exec() spins its own event loop, in which the parent window and this dialog with it can be
    // destroyed. The QPointer turns null then, which the code after exec() checks.
    QPointer<AppDialog> dialog = new AppDialog(translateText("S7 地址构建器"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("s7AddressBuilderDialog"));
    dialog->setContentSize(QSize(430, 340));
    QWidget *content = dialog->widget();
    auto *form = new QFormLayout();
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);

    S7AddressBuilder builder;
    builder.area = new SableQt::ComboBox(content);
    builder.area->setObjectName(QStringLiteral("s7BuilderArea"));
    builder.area->addItem(translateText("DB · 数据块"), QIcon(), QStringLiteral("DB"));
    builder.area->addItem(translateText("M · 标志位"), QIcon(), QStringLiteral("M"));
    builder.area->addItem(translateText("Q · 输出区"), QIcon(), QStringLiteral("Q"));
    if (!write)
        builder.area->addItem(translateText("I · 输入区（只读）"), QIcon(), QStringLiteral("I"));
    builder.area->setCurrentIndex(0);

    builder.dbNumber = new SableQt::SpinBox(content);
    builder.dbNumber->setObjectName(QStringLiteral("s7BuilderDbNumber"));
    // DB numbers start at 1, so the dialog cannot compose an address in DB 0.
    builder.dbNumber->setRange(1, 65535);
    builder.dbNumber->setValue(1);

    builder.dataType = new SableQt::ComboBox(content);
    builder.dataType->setObjectName(QStringLiteral("s7BuilderDataType"));
    for (const QString &name : s7DataTypeNames())
        builder.dataType->addItem(name, QIcon(), name);
    builder.dataType->setCurrentIndex(0);
    // Exactly one of the names, or REAL for none; "real" in lower case is not one of them.
    if (dataType.isEmpty())
        selectComboValue(builder.dataType, QStringLiteral("REAL"));
    else
        selectComboValue(builder.dataType, dataType);

    builder.offset = new SableQt::SpinBox(content);
    builder.offset->setObjectName(QStringLiteral("s7BuilderOffset"));
    // The range has to be set before the parsed offset is filled in: a spin box clamps in
    // setValue, and its default maximum is 99.
    builder.offset->setRange(0, 65535);
    builder.bit = new SableQt::SpinBox(content);
    builder.bit->setObjectName(QStringLiteral("s7BuilderBit"));
    builder.bit->setRange(0, 7);

    S7Address parsed;
    // Starts the dialog from the address already in the row. Area, DB number, offset and bit come
    // from it; the data type was chosen above from its own argument, not from the address.
    if (parseS7Address(address, &parsed, nullptr)) {
        const QString area = parsed.area == S7Area::DB  ? QStringLiteral("DB")
                             : parsed.area == S7Area::M ? QStringLiteral("M")
                             : parsed.area == S7Area::Q ? QStringLiteral("Q")
                                                        : QStringLiteral("I");
        if (!selectComboValue(builder.area, area))
            builder.area->setCurrentIndex(0);
        if (parsed.area == S7Area::DB && parsed.dbNumber > 0)
            builder.dbNumber->setValue(parsed.dbNumber);
        builder.offset->setValue(parsed.byteOffset);
        // A negative bit means the address names none; the box then keeps its 0.
        if (parsed.bit >= 0)
            builder.bit->setValue(parsed.bit);
    }

    builder.dbLabel = new SableQt::BodyLabel(translateText("DB 编号"), content);
    builder.bitLabel = new SableQt::BodyLabel(translateText("位号 (0–7)"), content);
    form->addRow(new SableQt::BodyLabel(translateText("存储区"), content), builder.area);
    form->addRow(builder.dbLabel, builder.dbNumber);
    form->addRow(new SableQt::BodyLabel(translateText("数据类型"), content), builder.dataType);
    form->addRow(new SableQt::BodyLabel(translateText("字节偏移"), content), builder.offset);
    form->addRow(builder.bitLabel, builder.bit);
    dialog->viewLayout()->addLayout(form);

    builder.preview = new SableQt::StrongBodyLabel(content);
    builder.preview->setObjectName(QStringLiteral("s7BuilderPreview"));
    builder.preview->setWordWrap(true);
    builder.preview->setTextFormat(Qt::PlainText);
    dialog->viewLayout()->addWidget(builder.preview);
    dialog->viewLayout()->addStretch(1);

    // The lambda copies the builder, that is its pointers, so it must be made after the last of
    // them, the preview label, is set.
    const auto update = [builder] { updateS7AddressPreview(builder); };
    // Called once by hand: the selections above were made before the signals were connected, so
    // nothing has filled the preview or hidden the unused rows yet.
    update();
    QObject::connect(builder.area, &SableQt::ComboBox::currentIndexChanged, dialog, update);
    QObject::connect(builder.dataType, &SableQt::ComboBox::currentIndexChanged, dialog, update);
    // The casts give the three boxes one pointer type, which the initializer list needs.
    for (QSpinBox *box : {static_cast<QSpinBox *>(builder.dbNumber), static_cast<QSpinBox *>(builder.offset),
                          static_cast<QSpinBox *>(builder.bit)})
        QObject::connect(box, &QSpinBox::valueChanged, dialog, update);

    // The order matters: exec() has to return before the pointer is tested, as the dialog may
    // vanish while it runs.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    // Composed before the delete, because the boxes it reads are children of the dialog and go
    // with it.
    const QPair<QString, QString> composed = accepted ? composeS7Address(builder) : QPair<QString, QString>();
    delete dialog;
    if (accepted && result)
        result(composed.first, composed.second);
}

// Builds one row per field of the object stored under the definition's key. The rows share no
// state: each one commits by reading the object again, changing its own member and storing the
// whole. The address row also carries the button that opens the builder, which fills the address
// and type editors together.
void PropertyEditor::addS7Rows(QFormLayout *layout, const PropDef &definition)
{
    const QString key = definition.key;
    const QJsonObject current = propertyValue(definition).toObject();
    const QPointer<CanvasItem> shown(item);
    QLineEdit *addressEdit = nullptr;
    SableQt::ComboBox *typeBox = nullptr;
    QToolButton *builderButton = nullptr;
    for (const PropDef &field : s7Fields(key)) {
        const QString name = field.key;
        // Tested by presence, not by content: an empty text that was stored stays empty, and just
        // a missing member shows its default.
        const QJsonValue value = current.contains(name) ? current.value(name) : field.defaultValue;
        const auto commit = [this, shown, key, name, defaultValue = definition.defaultValue](const QJsonValue &edited) {
            // An editor can commit late, when the panel already shows another item or the item is
            // gone; without this check the value would land on the wrong widget.
            if (!shown || shown != item)
                return;
            // Read afresh instead of using the object from when the rows were built. Otherwise
            // changing the address and then the type would put the old address back.
            QJsonObject object = item->properties().value(storageKey(key)).toObject();
            // Nothing stored yet: start from the full default, so that the first edit of one field
            // does not leave an object with that field alone.
            if (object.isEmpty())
                object = defaultValue.toObject();
            object.insert(name, edited);
            applyProperty(key, object, name);
        };
        QWidget *editor = createEditor(field, value, commit);
        const QString rowKey = key + QLatin1Char('.') + name;
        if (name == QLatin1String("period")) {
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                spin->setSpecialValueText(tr("默认周期"));
        }
        if (name == QLatin1String("address")) {
            addressEdit = qobject_cast<QLineEdit *>(editor);
            auto *box = new QWidget(form);
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            editor->setParent(box);
            row->addWidget(editor, 1);
            auto *button = new SableQt::TransparentToolButton(box);
            button->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Edit, SableQt::Theme::Auto));
            button->setObjectName(QStringLiteral("s7AddressBuilderButton_%1").arg(key));
            button->setAccessibleName(tr("可视化构建 S7 地址"));
            setHintToolTip(button, tr("可视化构建 S7 地址"));
            row->addWidget(button, 0);
            squareToolButton(button, editor);
            builderButton = button;
            addRow(layout, rowKey, translateString(field.label), box, field.helpTopic);
            // This row was added above with the editor inside its box; falling through would add
            // the bare editor a second time.
            continue;
        }
        if (name == QLatin1String("dataType"))
            typeBox = qobject_cast<SableQt::ComboBox *>(editor);
        addRow(layout, rowKey, translateString(field.label), editor, field.helpTopic);
    }
    // Connected after the loop, since the type editor is made after the address row and its
    // button.
    if (!builderButton || !addressEdit || !typeBox)
        return;
    const bool write = key == QLatin1String("s7Command");
    QPointer<QLineEdit> edit(addressEdit);
    QPointer<SableQt::ComboBox> types(typeBox);
    connect(builderButton, &QAbstractButton::clicked, this, [this, edit, types, write] {
        if (!edit || !types)
            return;
        EditGuard guard(this);
        // The builder starts from the editors' present content, so text typed but not yet
        // committed counts too.
        editS7Address(window(), edit->text(), comboCurrentValue(types), write,
                      [edit, types](const QString &address, const QString &dataType) {
                          // The form may have been replaced meanwhile: then its editors are gone.
                          if (!edit || !types)
                              return;
                          edit->setText(address);
                          selectComboValue(types, dataType);
                      });
    });
}

} // namespace vtl
