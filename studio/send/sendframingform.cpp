// A compact stand-in for the shared transmit framing form: the length field and the
// checksum with their common settings, written as the "txFrame" keys the encoder reads.
#include "studio/send/sendframingform.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/scroll/scrollarea.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <memory>

namespace vtl {

namespace {

struct FramingEditors
{
    SableQt::ComboBox *lengthMode = nullptr;
    SableQt::SpinBox *fixedLength = nullptr;
    SableQt::SpinBox *lengthOffset = nullptr;
    SableQt::ComboBox *lengthSize = nullptr;
    SableQt::ComboBox *lengthEndian = nullptr;
    SableQt::ComboBox *lengthCovers = nullptr;
    SableQt::ComboBox *checksum = nullptr;
    SableQt::SpinBox *checksumStart = nullptr;
    SableQt::ComboBox *checksumEndian = nullptr;
    QFormLayout *left = nullptr;
    QFormLayout *right = nullptr;
};

int storedInt(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

SableQt::ComboBox *choice(QWidget *parent, const char *key, const QStringList &values, const QJsonObject &stored)
{
    auto *combo = new SableQt::ComboBox(parent);
    combo->setObjectName(QStringLiteral("txFrame_%1").arg(QLatin1String(key)));
    addTranslatedComboItems(combo, values);
    const QString value = stored.value(QLatin1String(key)).toString(values.value(0));
    if (!selectComboValue(combo, value))
        combo->setCurrentIndex(0);
    return combo;
}

SableQt::SpinBox *spin(QWidget *parent, const char *key, int minimum, int maximum, int value)
{
    auto *box = new SableQt::SpinBox(parent);
    box->setObjectName(QStringLiteral("txFrame_%1").arg(QLatin1String(key)));
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

void updateRows(const FramingEditors &e)
{
    const int mode = e.lengthMode->currentIndex();
    e.left->setRowVisible(e.fixedLength, mode == 1);
    e.left->setRowVisible(e.lengthOffset, mode == 2);
    e.left->setRowVisible(e.lengthSize, mode == 2);
    e.left->setRowVisible(e.lengthEndian, mode == 2 && e.lengthSize->currentIndex() == 1);
    e.left->setRowVisible(e.lengthCovers, mode == 2);
    const int kind = e.checksum->currentIndex();
    e.right->setRowVisible(e.checksumStart, kind > 0);
    e.right->setRowVisible(e.checksumEndian, kind > 0 && checksumSize(kind) == 2);
}

QJsonObject framingObject(const FramingEditors &e)
{
    QJsonObject object;
    const int mode = e.lengthMode->currentIndex();
    if (mode == 1) {
        object.insert(QStringLiteral("fixedLength"), e.fixedLength->value());
    } else if (mode == 2) {
        object.insert(QStringLiteral("lengthOffset"), e.lengthOffset->value());
        object.insert(QStringLiteral("lengthSize"), comboCurrentValue(e.lengthSize).toInt());
        object.insert(QStringLiteral("lengthEndian"), comboCurrentValue(e.lengthEndian));
        object.insert(QStringLiteral("lengthCovers"), comboCurrentValue(e.lengthCovers));
    }
    if (e.checksum->currentIndex() > 0) {
        object.insert(QStringLiteral("checksum"), comboCurrentValue(e.checksum));
        object.insert(QStringLiteral("checksumStart"), e.checksumStart->value());
        object.insert(QStringLiteral("checksumEndian"), comboCurrentValue(e.checksumEndian));
    }
    return object;
}

} // namespace

QScrollArea *buildSendFramingForm(QWidget *parent, const QJsonObject &txFrame, int defaultLengthOffset,
                                  const SendFramingChanged &changed,
                                  const SendFramingPartRegistration &registerPart)
{
    auto *area = new SableQt::ScrollArea(parent);
    area->setWidgetResizable(true);
    area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none}"));
    auto *content = new QWidget(area);
    content->setStyleSheet(QStringLiteral("background:transparent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(8);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(14);
    layout->addLayout(columns);

    auto e = std::make_shared<FramingEditors>();
    e->left = new QFormLayout;
    e->right = new QFormLayout;
    e->left->setFormAlignment(Qt::AlignTop);
    e->right->setFormAlignment(Qt::AlignTop);
    columns->addLayout(e->left, 1);
    columns->addLayout(e->right, 1);

    e->lengthMode = new SableQt::ComboBox(content);
    e->lengthMode->setObjectName(QStringLiteral("txFrame_lengthMode"));
    e->lengthMode->addItems({translateText("无"), translateText("固定帧长"), translateText("长度字段")});
    e->fixedLength = spin(content, "fixedLength", 1, 65536, storedInt(txFrame, "fixedLength", 8));
    e->lengthOffset = spin(content, "lengthOffset", 0, 65535,
                           storedInt(txFrame, "lengthOffset", defaultLengthOffset) >= 0
                               ? storedInt(txFrame, "lengthOffset", defaultLengthOffset)
                               : defaultLengthOffset);
    e->lengthSize = new SableQt::ComboBox(content);
    e->lengthSize->setObjectName(QStringLiteral("txFrame_lengthSize"));
    e->lengthSize->addItem(translateText("%1 字节").arg(1), QIcon(), QStringLiteral("1"));
    e->lengthSize->addItem(translateText("%1 字节").arg(2), QIcon(), QStringLiteral("2"));
    selectComboValue(e->lengthSize, QString::number(storedInt(txFrame, "lengthSize", 1)));
    e->lengthEndian = choice(content, "lengthEndian", byteOrderNames(), txFrame);
    e->lengthCovers = choice(content, "lengthCovers", lengthCoverOptions(), txFrame);
    e->checksum = choice(content, "checksum", checksumNames(), txFrame);
    e->checksumStart = spin(content, "checksumStart", 0, 65535, storedInt(txFrame, "checksumStart", 0));
    e->checksumEndian = choice(content, "checksumEndian", byteOrderNames(), txFrame);
    if (storedInt(txFrame, "fixedLength", 0) >= 1)
        e->lengthMode->setCurrentIndex(1);
    else if (storedInt(txFrame, "lengthOffset", -1) >= 0)
        e->lengthMode->setCurrentIndex(2);
    else
        e->lengthMode->setCurrentIndex(0);

    e->left->addRow(translateText("长度规则"), e->lengthMode);
    e->left->addRow(translateText("固定帧长"), e->fixedLength);
    e->left->addRow(translateText("长度插入偏移"), e->lengthOffset);
    e->left->addRow(translateText("长度字段字节数"), e->lengthSize);
    e->left->addRow(translateText("长度字节序"), e->lengthEndian);
    e->left->addRow(translateText("长度含义"), e->lengthCovers);
    e->right->addRow(translateText("校验算法"), e->checksum);
    e->right->addRow(translateText("校验起始字节"), e->checksumStart);
    e->right->addRow(translateText("校验值字节序"), e->checksumEndian);
    auto *note = new SableQt::BodyLabel(translateText("偏移从帧首的第 0 字节开始。"), content);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    area->setWidget(content);

    if (registerPart) {
        for (QWidget *w : {static_cast<QWidget *>(e->lengthMode), static_cast<QWidget *>(e->lengthOffset),
                           static_cast<QWidget *>(e->lengthSize), static_cast<QWidget *>(e->lengthEndian),
                           static_cast<QWidget *>(e->lengthCovers)})
            registerPart(QStringLiteral("length"), w);
        for (QWidget *w : {static_cast<QWidget *>(e->checksum), static_cast<QWidget *>(e->checksumStart),
                           static_cast<QWidget *>(e->checksumEndian)})
            registerPart(QStringLiteral("checksum"), w);
    }
    const auto report = [e, changed] {
        updateRows(*e);
        if (changed)
            changed(framingObject(*e));
    };
    for (SableQt::ComboBox *combo : {e->lengthMode, e->lengthSize, e->lengthEndian, e->lengthCovers, e->checksum,
                                     e->checksumEndian})
        QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, area, report);
    for (SableQt::SpinBox *box : {e->fixedLength, e->lengthOffset, e->checksumStart})
        QObject::connect(box, qOverload<int>(&QSpinBox::valueChanged), area, report);
    updateRows(*e);
    return area;
}

} // namespace vtl
