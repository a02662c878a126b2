/*
 * Builds the editors for the framing settings of a receive format and converts between stored
 * values and typed text. buildFramingForm reads the config once for the starting values, creates
 * the editors and hands each to the caller as a row. After that, an accepted edit reads the
 * current config, replaces its own keys and writes the whole object back, so it does not undo what
 * another editor stored meanwhile. applyFramingRowVisibility works from the stored config and not
 * from the editors, so it has to run after a write to reflect it.
 */
#include "gui/frame/receiveframingform.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/parser.h"
#include "core/parsing/parserfactory.h"
#include "core/parsing/textcodec.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"

#include <QJsonValue>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace vtl {

namespace {

const QString kLineMode = QStringLiteral("line");
const QString kHexMode = QStringLiteral("hex");

const QStringList &keyValueSeparators()
{
    static const QStringList names{QStringLiteral("="), QStringLiteral(":")};
    return names;
}

// A stored whole number inside the editor's range, else the default.
int storedInt(const QJsonObject &config, const QString &key, int minimum, int maximum, int defaultValue)
{
    const QJsonValue value = config.value(key);
    if (!value.isDouble())
        return defaultValue;
    const double d = value.toDouble();
    // Fractions and values out of range are refused, not adjusted: with a maximum of 65535, both
    // 2.5 and 70000 give the default. The test also keeps the cast to int in range.
    if (d != std::floor(d) || d < minimum || d > maximum)
        return defaultValue;
    return int(d);
}

// Unlike storedInt, this keeps odd numbers: 2.9 becomes 2 and a huge value becomes the nearest int
// limit. The clamp comes before the cast, because casting a double that int cannot hold is
// undefined.
int configInt(const QJsonObject &config, const QString &key, int defaultValue)
{
    const QJsonValue value = config.value(key);
    if (!value.isDouble())
        return defaultValue;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return defaultValue;
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}

// One line of the form, kept until all editors exist. The order in the list is the order in which
// the caller gets the rows, whatever order the editors were created in.
struct Row
{
    QString key;
    QString label;
    QWidget *editor;
    QString helpTopic;
};

// What every editor of one form shares.
class FormBuilder
{
public:
    // m_initial is a snapshot that only supplies starting values. The handlers call read again,
    // because the config may have changed by the time of an edit.
    FormBuilder(QWidget *parent, const FramingRead &read, const FramingWrite &write)
        : m_parent(parent),
          m_read(read),
          m_write(write),
          m_initial(read())
    {
    }

    QList<Row> rows;

    SableQt::LineEdit *textField(const QString &key, const QString &label, const QString &defaultText)
    {
        auto *edit = new SableQt::LineEdit(m_parent);
        const QJsonValue stored = m_initial.value(key);
        edit->setText(stored.isString() ? stored.toString() : defaultText);
        // The builder is a local of buildFramingForm and is gone when the user edits, so the
        // handlers hold copies of the callbacks and do not capture this.
        const FramingRead read = m_read;
        const FramingWrite write = m_write;
        // Connected after the starting text is set, so that filling the form writes nothing to the
        // config. The other editors keep the same order.
        QObject::connect(edit, &QLineEdit::textChanged, m_parent, [read, write, key](const QString &text) {
            QJsonObject config = read();
            config.insert(key, text);
            write(config, key);
        });
        rows.append({key, label, edit, QString()});
        return edit;
    }

    // With addRow false the spin is created and connected but is not listed. The caller must
    // append its row itself, or the editor is never handed over.
    SableQt::SpinBox *numberField(const QString &key, const QString &label, int minimum, int maximum,
                                  int defaultValue, bool addRow = true)
    {
        auto *spin = new SableQt::SpinBox(m_parent);
        spin->setRange(minimum, maximum);
        spin->setValue(storedInt(m_initial, key, minimum, maximum, defaultValue));
        // Without keyboard tracking, valueChanged waits until typing is finished: entering 100
        // does not store 1 and 10 on the way.
        spin->setKeyboardTracking(false);
        const FramingRead read = m_read;
        const FramingWrite write = m_write;
        QObject::connect(spin, &QSpinBox::valueChanged, m_parent, [read, write, key](int value) {
            QJsonObject config = read();
            config.insert(key, value);
            write(config, key);
        });
        if (addRow)
            rows.append({key, label, spin, QString()});
        return spin;
    }

    // Index i of the combo must stand for values.at(i), because the stored text is looked up in
    // values and not in the translated item texts. A stored value that is not found leaves the
    // combo as it was filled, and the config keeps that value until the index changes.
    SableQt::ComboBox *choiceField(const QString &key, const QString &label, const QStringList &values)
    {
        auto *combo = new SableQt::ComboBox(m_parent);
        addTranslatedComboItems(combo, values);
        const QJsonValue stored = m_initial.value(key);
        if (stored.isString()) {
            const QString text = stored.toString();
            for (int i = 0; i < values.size(); ++i) {
                if (values.at(i).compare(text, Qt::CaseInsensitive) == 0) {
                    combo->setCurrentIndex(i);
                    break;
                }
            }
        }
        const FramingRead read = m_read;
        const FramingWrite write = m_write;
        QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, m_parent, [read, write, key, combo](int) {
            // An index below 0 means that nothing is chosen, so there is no value to store.
            if (combo->currentIndex() < 0)
                return;
            QJsonObject config = read();
            config.insert(key, comboCurrentValue(combo));
            write(config, key);
        });
        rows.append({key, label, combo, QString()});
        return combo;
    }

    void buildLineRows()
    {
        textField(QStringLiteral("separator"), translateText("分隔符"), QStringLiteral(","));

        auto *terminator = new SableQt::EditableComboBox(m_parent);
        // The items are in escaped form, a backslash and a letter; the config holds the real
        // control characters. Text is escaped on its way into the field and unescaped in the
        // handler.
        terminator->addItems({QStringLiteral("\\n"), QStringLiteral("\\r\\n"), QStringLiteral("\\r"),
                              QStringLiteral(";")});
        const QJsonValue stored = m_initial.value(QLatin1String("terminator"));
        terminator->setCurrentText(escapeControlText(stored.isString() ? stored.toString() : QStringLiteral("\n")));
        const FramingRead read = m_read;
        const FramingWrite write = m_write;
        QObject::connect(terminator, &SableQt::EditableComboBox::currentTextChanged, m_parent,
                         [read, write](const QString &text) {
                             // An emptied field keeps the stored terminator.
                             const QString value = unescapeControlText(text);
                             if (value.isEmpty())
                                 return;
                             QJsonObject config = read();
                             config.insert(QStringLiteral("terminator"), value);
                             write(config, QStringLiteral("terminator"));
                         });
        rows.append({QStringLiteral("terminator"), translateText("行结束符"), terminator, QString()});

        choiceField(QStringLiteral("kvSeparator"), translateText("键值分隔符"), keyValueSeparators());
        choiceField(QStringLiteral("encoding"), translateText("编码"), textEncodingNames());
    }

    void buildHexRows(bool withFields)
    {
        textField(QStringLiteral("header"), translateText("帧头(HEX)"), QStringLiteral("AA55"));
        textField(QStringLiteral("footer"), translateText("帧尾(HEX)"), QStringLiteral("55AA"));
        SableQt::LineEdit *match = textField(QStringLiteral("matchBytes"), translateText("匹配命令字(HEX)"), QString());
        match->setPlaceholderText(translateText("可选，如 10 或 A5 01"));
        numberField(QStringLiteral("matchOffset"), translateText("命令字整帧偏移"), 0, 65535, 0);

        // The rule's rows come before the spins it reads, so these join the rows later.
        SableQt::SpinBox *lengthOffset =
            numberField(QStringLiteral("lengthOffset"), translateText("长度字段偏移"), 0, 65535, 0, false);
        // In the other modes the config normally holds 0 here, which is below this range, so the
        // spin starts at 8. That is the value stored when the user switches to the fixed length.
        SableQt::SpinBox *fixedLength =
            numberField(QStringLiteral("fixedLength"), translateText("固定帧长"), 1, 65536, 8, false);

        auto *mode = new SableQt::ComboBox(m_parent);
        mode->addItems({translateText("按边界或空闲间隔"), translateText("固定长度"), translateText("读取长度字段")});
        // A fixed length of at least 1 wins over a length field: fixedLength 8 with lengthOffset 2
        // starts in mode 1. A missing lengthOffset reads as -1, because 0 is a valid offset.
        // applyFramingRowVisibility follows the same precedence.
        int initialMode = 0;
        if (configInt(m_initial, QStringLiteral("fixedLength"), 0) >= 1)
            initialMode = 1;
        else if (configInt(m_initial, QStringLiteral("lengthOffset"), -1) >= 0)
            initialMode = 2;
        mode->setCurrentIndex(initialMode);
        rows.append({QStringLiteral("lengthMode"), translateText("帧长方式"), mode, QString()});
        rows.append({QStringLiteral("lengthOffset"), translateText("长度字段偏移"), lengthOffset, QString()});

        auto *lengthSize = new SableQt::ComboBox(m_parent);
        lengthSize->addItems({QStringLiteral("1"), QStringLiteral("2")});
        // A stored size other than 2 is shown as 1.
        if (configInt(m_initial, QStringLiteral("lengthSize"), 1) == 2)
            lengthSize->setCurrentIndex(1);
        {
            const FramingRead read = m_read;
            const FramingWrite write = m_write;
            QObject::connect(lengthSize, &SableQt::ComboBox::currentTextChanged, m_parent,
                             [read, write](const QString &text) {
                                 if (text.isEmpty())
                                     return;
                                 QJsonObject config = read();
                                 // Stored as a number, since configInt takes the text "2" for a
                                 // missing value and would fall back to 1.
                                 config.insert(QStringLiteral("lengthSize"), text.toInt());
                                 write(config, QStringLiteral("lengthSize"));
                             });
        }
        rows.append({QStringLiteral("lengthSize"), translateText("长度字节数"), lengthSize, QString()});
        choiceField(QStringLiteral("lengthEndian"), translateText("长度字节序"), byteOrderNames());
        choiceField(QStringLiteral("lengthCovers"), translateText("长度含义"), lengthCoverOptions());
        rows.append({QStringLiteral("fixedLength"), translateText("固定帧长"), fixedLength, QString()});
        numberField(QStringLiteral("maxFrameLength"), translateText("最大帧长(字节)"), 1, 65536, 65536);
        SableQt::SpinBox *idle = numberField(QStringLiteral("idleTimeout"), translateText("组帧超时(ms)"), 0, 60000, 0);
        // The caller owns the editors and may drop a row before the rule's combo.
        auto idleText = [idle = QPointer<SableQt::SpinBox>(idle)](int modeIndex) {
            // A spin box shows its special text in place of its minimum, here 0. So 0 reads as
            // automatic when a length field is used and as switched off in the other modes.
            if (idle)
                idle->setSpecialValueText(modeIndex == 2 ? translateText("自动（%1 ms）").arg(1000)
                                                         : translateText("关闭超时"));
        };
        // Called directly, because the mode combo got its index before its handler was connected.
        idleText(initialMode);

        {
            const FramingRead read = m_read;
            const FramingWrite write = m_write;
            const QPointer<SableQt::SpinBox> fixedSpin(fixedLength);
            const QPointer<SableQt::SpinBox> offsetSpin(lengthOffset);
            QObject::connect(mode, &SableQt::ComboBox::currentIndexChanged, m_parent,
                             [read, write, fixedSpin, offsetSpin, idleText](int index) {
                                 idleText(index);
                                 if (index < 0 || !fixedSpin || !offsetSpin)
                                     return;
                                 // The mode itself is not stored; it follows from two numbers.
                                 // Mode 1 with 8 stores fixedLength 8 and lengthOffset -1, mode 2
                                 // with offset 3 stores 0 and 3, and mode 0 stores 0 and -1. Both
                                 // go into one write, so the reader sees no half-switched state.
                                 // The key passed along, lengthMode, names the row and not an
                                 // entry of the config.
                                 QJsonObject config = read();
                                 config.insert(QStringLiteral("fixedLength"), index == 1 ? fixedSpin->value() : 0);
                                 config.insert(QStringLiteral("lengthOffset"),
                                               index == 2 ? offsetSpin->value() : -1);
                                 write(config, QStringLiteral("lengthMode"));
                             });
        }

        choiceField(QStringLiteral("checksum"), translateText("校验算法"), checksumNames());
        numberField(QStringLiteral("checksumStart"), translateText("校验起始字节"), 0, 65535, 0);
        choiceField(QStringLiteral("checksumEndian"), translateText("校验值字节序"), byteOrderNames());
        if (withFields)
            buildFieldTable();
    }

private:
    void buildFieldTable()
    {
        // The block is the row's editor, so hiding the row hides the text and its error line
        // together.
        auto *block = new QWidget(m_parent);
        // As tall as its content wherever the caller puts it.
        block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto *layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto *text = new SableQt::PlainTextEdit(block);
        text->setFixedHeight(96);
        text->setPlaceholderText(translateText("每行一个：名字,偏移,长度,类型[,字节序]"));
        text->setPlainText(fieldLinesText(m_initial.value(QLatin1String("fields")).toArray()));
        auto *error = new SableQt::CaptionLabel(block);
        error->setTextFormat(Qt::PlainText);
        error->setTextColor(QColor(196, 43, 28), QColor(255, 153, 164));
        error->hide();
        layout->addWidget(text);
        layout->addWidget(error);

        const FramingRead read = m_read;
        const FramingWrite write = m_write;
        QObject::connect(text, &QPlainTextEdit::textChanged, m_parent, [read, write, text, error] {
            const FieldLines parsed = parseFieldLines(text->toPlainText());
            if (parsed.badLine > 0) {
                // The stored fields keep their last good value meanwhile.
                error->setText(translateText("第 %1 行格式错误").arg(parsed.badLine));
                error->show();
                return;
            }
            error->clear();
            error->hide();
            QJsonObject config = read();
            config.insert(QStringLiteral("fields"), parsed.fields);
            // Only the parsed fields are stored. Blank lines and lines starting with # are lost
            // when the form is built again, and an emptied text stores an empty list.
            write(config, QStringLiteral("fields"));
        });
        rows.append({QStringLiteral("fields"), translateText("字段表"), block, QStringLiteral("receive.framing")});
    }

    QWidget *m_parent;
    FramingRead m_read;
    FramingWrite m_write;
    QJsonObject m_initial;
};

// Whole numbers below 2^53 print without an exponent or a decimal point, so parseFieldLines can
// read them back as integers. The limit also keeps the cast to qint64 in range. Other values get
// 17 significant digits, enough to restore the same double; 2.5 stays 2.5 and is not cut to 2.
QString numberText(const QJsonValue &value)
{
    const double d = value.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

} // namespace

void buildFramingForm(QWidget *parent, const FramingRead &read, const FramingWrite &write, const FramingRow &row,
                      bool withFields, QStringView parseMode)
{
    // Checked first, because the builder's constructor calls read at once.
    if (!parent || !read || !write || !row)
        return;
    FormBuilder builder(parent, read, write);
    if (parseMode == kLineMode) {
        builder.buildLineRows();
    } else if (parseMode.isEmpty()) {
        // An empty mode gets both sets of rows, so one form can serve either mode and
        // applyFramingRowVisibility picks the set to show. A mode other than line gets the HEX
        // rows.
        builder.buildLineRows();
        builder.buildHexRows(withFields);
    } else {
        builder.buildHexRows(withFields);
    }
    // Rows go out only after all editors are built and connected, so a callback that deletes an
    // editor cannot disturb the building.
    for (const Row &r : std::as_const(builder.rows))
        row(r.key, r.label, r.editor, r.helpTopic);
}

// Reports the keys of both sets, even for rows that a form was built without, so the callback has
// to accept keys it does not know. A mode that is neither line nor hex hides all of them. Only
// visibility changes; the values of hidden rows stay in the config.
void applyFramingRowVisibility(const LinkParser::Format &format, const FramingVisibility &setVisible)
{
    if (!setVisible)
        return;
    const bool line = format.parseMode == kLineMode;
    const bool hex = format.parseMode == kHexMode;
    for (const char *key : {"separator", "terminator", "kvSeparator", "encoding"})
        setVisible(QString::fromLatin1(key), line);

    const QJsonObject &c = format.parserConfig;
    const int fixedLength = configInt(c, QStringLiteral("fixedLength"), 0);
    const int lengthOffset = configInt(c, QStringLiteral("lengthOffset"), -1);
    // A fixed length makes the length field irrelevant, so its rows hide even when an offset of 0
    // or more is stored.
    const bool lengthInUse = fixedLength <= 0 && lengthOffset >= 0;
    const int checksumKind = checksumNames().indexOf(c.value(QLatin1String("checksum")).toString());
    const bool hasChecksumText = c.value(QLatin1String("checksum")).isString();
    // A checksum that is missing or not text counts as -1, whatever indexOf found for the text it
    // converts to. Both dependent rows then hide.
    const int kind = hasChecksumText ? checksumKind : -1;

    // The numbers compared with kind are positions in checksumNames, the same ones
    // checksumHelpText switches on. Position 0 hides both dependent rows; 1 to 3 are one-byte
    // checks and have a start byte but no byte order; from 4 on come the 16-bit CRCs, where the
    // byte order matters. In the same way, lengthEndian shows only for a 2-byte length field.
    const struct
    {
        const char *key;
        bool shown;
    } hexRows[] = {
        {"header", true},
        {"footer", true},
        {"matchBytes", true},
        {"matchOffset", !c.value(QLatin1String("matchBytes")).toString().trimmed().isEmpty()},
        {"lengthOffset", lengthInUse},
        {"lengthSize", lengthInUse},
        {"lengthEndian", lengthInUse && configInt(c, QStringLiteral("lengthSize"), 1) == 2},
        {"lengthCovers", lengthInUse},
        {"fixedLength", fixedLength > 0},
        {"checksum", true},
        {"checksumStart", kind > 0},
        {"checksumEndian", kind > 3},
        {"idleTimeout", true},
        {"maxFrameLength", fixedLength < 1},
        {"fields", true},
        {"lengthMode", true},
    };
    for (const auto &r : hexRows)
        setVisible(QString::fromLatin1(r.key), hex && r.shown);
}

QLabel *checksumHelpLabel(SableQt::ComboBox *choice, QWidget *parent)
{
    auto *label = new SableQt::CaptionLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    checksumHelpText(label, choice);
    if (choice) {
        // The label is the context of the connection, so deleting either the label or the combo
        // ends the updates and the handler never meets a dead pointer.
        QObject::connect(choice, &SableQt::ComboBox::currentIndexChanged, label,
                         [label, choice] { checksumHelpText(label, choice); });
    }
    return label;
}

// The combo's entries must be in the order of checksumNames, because only the index is used. An
// index without a case, such as 0 or -1, hides the label, so a new algorithm needs its own case
// here to get a help text.
void checksumHelpText(QLabel *label, const SableQt::ComboBox *choice)
{
    if (!label)
        return;
    const int index = choice ? choice->currentIndex() : -1;
    QString text;
    switch (index) {
    case 1:
        text = translateText("逐字节求和，保留低 8 位。");
        break;
    case 2:
        text = translateText("逐字节异或，结果占 1 字节。");
        break;
    case 3:
        text = translateText("多项式 0x07，初值 0x00，高位先算。");
        break;
    case 4:
        text = translateText("反射多项式 0xA001，初值 0xFFFF，低位先算。");
        break;
    case 5:
        text = translateText("CCITT-FALSE，多项式 0x1021，初值 0xFFFF，高位先算。");
        break;
    default:
        label->hide();
        return;
    }
    label->setText(text + QLatin1Char(' ') + translateText("整帧字节从 0 编号。校验覆盖起始字节到校验字段前一字节。"));
    label->setVisible(true);
}

// The backslash is escaped too. Otherwise a real line feed and the two typed characters \n would
// look the same, and unescapeControlText could not restore the text.
QString escapeControlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads from left to right, one escape at a time: two backslashes and an n give a backslash and an
// n, which a series of replace calls could turn into a line feed. Unknown escapes such as \x and a
// single backslash at the end stay as typed.
QString unescapeControlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            const char16_t n = next.unicode();
            if (n == 'n' || n == 'r' || n == 't' || n == '\\') {
                out += n == 'n' ? QChar('\n') : n == 'r' ? QChar('\r') : n == 't' ? QChar('\t') : QChar('\\');
                // Skips the second character of the pair; without this, the second half of an
                // escaped backslash could start another escape.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

FieldLines parseFieldLines(const QString &text)
{
    FieldLines result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // U+FF0C is the full-width comma that Chinese input methods type; it separates like the
        // plain one.
        line.replace(QChar(0xFF0C), QLatin1Char(','));
        QStringList parts = line.split(QLatin1Char(','));
        for (QString &part : parts)
            part = part.trimmed();

        bool offsetOk = false;
        bool lengthOk = false;
        // value() gives an empty text for a missing part, so a short line fails the number check
        // and does not index past the end. Base 10 is fixed: 010 reads as 10 and 0x10 is refused.
        const int offset = parts.value(1).toInt(&offsetOk, 10);
        const int length = parts.value(2).toInt(&lengthOk, 10);
        QJsonArray entry{parts.value(0), offset, length, parts.value(3)};
        // The byte order is added only when typed, so a line of four parts gives an entry of four
        // and leaves the choice to the reader.
        if (parts.size() == 5)
            entry.append(parts.at(4));
        bool good = (parts.size() == 4 || parts.size() == 5) && !parts.at(0).isEmpty() && offsetOk && lengthOk;
        if (good) {
            // Type names, byte orders and sizes are the HEX format reader's to judge.
            const QJsonObject config{{QStringLiteral("fields"), QJsonArray{entry}}};
            // Each entry is tried in a config of its own, so a failure belongs to exactly this
            // line. How the fields relate to each other is not tested.
            good = createParser(QStringLiteral("hex"), config) != nullptr;
        }
        if (!good) {
            result.fields = QJsonArray();
            result.badLine = int(i + 1);
            return result;
        }
        result.fields.append(entry);
    }
    return result;
}

// The way back from parseFieldLines: an entry with name a, offset 4, length 2 and type t becomes
// the line a,4,2,t. An entry that is not an array has no values and leaves a blank line, which the
// parser skips.
QString fieldLinesText(const QJsonArray &fields)
{
    QStringList lines;
    for (const QJsonValue &field : fields) {
        QStringList parts;
        for (const QJsonValue &value : field.toArray()) {
            if (value.isDouble())
                parts << numberText(value);
            else if (value.isString())
                parts << value.toString();
            else
                parts << value.toVariant().toString();
        }
        lines << parts.join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vtl
