#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTableWidget;
class QWidget;

namespace vtl {

class AppDialog;
class ReceivePreview;
struct DataSource;

// Receives a binding object and a field name: "save this field as a data point".
using PacketSaveCallback = std::function<void(QJsonObject binding, QString name)>;
// Receives a key or JSON path picked in a receive preview.
using FieldSaveCallback = std::function<void(const QString &key, bool isPath)>;

// The text/JSON preview of one text sample against a line format; opens without blocking.
void showTextParsePreview(const QJsonObject &parserConfig, QWidget *parent, const QString &sample,
                          FieldSaveCallback onSave);

// A receive preview of the kind in a scroll area that fills the dialog's content.
ReceivePreview *addReceivePreview(AppDialog *dialog, bool hexFrame);
// The shell of the packet previews: the title, the packet's source and its text.
AppDialog *makePacketDialog(const QString &title, const QString &packetText, const DataSource &source,
                            QWidget *parent);
QTableWidget *makePacketTable(const QStringList &columns, QWidget *parent);

// The "save as data point" button of a packet table: only when some row carries a
// binding object; saving closes the dialog, then calls back once.
void saveFieldAsPoint(AppDialog *dialog, QTableWidget *table, PacketSaveCallback onSave);
// The same for a preview: the dialog stays open and the callback decides what follows.
void saveFieldAsPoint(AppDialog *dialog, ReceivePreview *preview, FieldSaveCallback onSave);

} // namespace vtl
