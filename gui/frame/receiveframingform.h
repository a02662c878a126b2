#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <functional>

class QLabel;
class QWidget;

namespace SableQt {
class ComboBox;
}

namespace vtl {

namespace LinkParser {
struct Format;
}

// The form reads the caller's current parserConfig through this...
using FramingRead = std::function<QJsonObject()>;
// ...and hands back the whole updated object with the key that changed.
using FramingWrite = std::function<void(const QJsonObject &config, const QString &key)>;
// One row: key, label, editor and help topic; layout and object names are the caller's.
using FramingRow = std::function<void(const QString &key, const QString &label, QWidget *editor,
                                      const QString &helpTopic)>;
using FramingVisibility = std::function<void(const QString &key, bool visible)>;

// Editors for the framing keys of a receive format. Mode "line" builds the text rows,
// an empty mode the text rows then the HEX rows, any other mode the HEX rows; the field
// table row comes last with withFields. Building writes nothing.
void buildFramingForm(QWidget *parent, const FramingRead &read, const FramingWrite &write, const FramingRow &row,
                      bool withFields, QStringView parseMode);
// Which rows a format needs, from its stored configuration alone.
void applyFramingRowVisibility(const LinkParser::Format &format, const FramingVisibility &setVisible);

// A word-wrapped caption under the parent that explains the chosen checksum kind.
QLabel *checksumHelpLabel(SableQt::ComboBox *choice, QWidget *parent);
void checksumHelpText(QLabel *label, const SableQt::ComboBox *choice);

// TAB, line feed, carriage return and backslash as the two-character escapes, and back.
QString escapeControlText(const QString &text);
QString unescapeControlText(const QString &text);

struct FieldLines
{
    QJsonArray fields;
    int badLine = 0; // 1-based; 0 when every line is good
};
// "name,offset,length,type[,byte order]" per line; "#" lines and blank lines are skipped.
FieldLines parseFieldLines(const QString &text);
QString fieldLinesText(const QJsonArray &fields);

} // namespace vtl
