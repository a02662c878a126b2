#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vtl {

struct HexFrameVariant;

// One receive template offered by the HEX frame preview.
struct PreviewFrame
{
    QString id; // empty for a single format
    QString name;
    QJsonObject parserConfig;
    std::optional<QString> sample; // none: generate one
};

using HexFieldSaveCallback = std::function<void(const QString &key, bool isPath)>;

// A received or typed frame against one or several HEX receive templates; opens without
// blocking. With several templates a non-empty frame picks the first template it fits.
void openHexPreview(QList<PreviewFrame> frames, QWidget *parent, HexFieldSaveCallback onSave,
                    QList<HexFrameVariant> variants, const QByteArray &frame);
void openHexFramePreview(const QJsonObject &parserConfig, QWidget *parent, const QByteArray &frame,
                         HexFieldSaveCallback onSave, const QString &name);
// One template per entry of the group's "templates"; nothing opens for an empty list.
void openHexGroupPreview(const QJsonObject &groupConfig, QWidget *parent, HexFieldSaveCallback onSave,
                         const QByteArray &frame);

} // namespace vtl
