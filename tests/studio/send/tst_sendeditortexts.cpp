// The send configuration editor shown at its own size, in Chinese and in English: its
// buttons, row labels, choices, header and footer edits and column headers show their
// whole text, where longer English texts used to be cut.
#include "core/i18n/translator.h"
#include "kit/components/view/itemviews.h"
#include "studio/send/frametemplateeditor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <memory>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "sendtestkit.h"

using namespace vtl;

namespace {

// The editor of a showcase widget, opened over a window as the Studio opens it.
struct Shown
{
    // Members are destroyed in reverse order, so the table, declared first, outlives the editor
    // that shows its texts. It is null for a Chinese run.
    std::unique_ptr<vtltest::EnglishTable> english;
    sendtest::Editor editor;
};

// Returns null when the window is not exposed in time, so callers check the pointer before they
// measure anything.
std::unique_ptr<Shown> showEditor(const QString &which, bool english)
{
    auto shown = std::make_unique<Shown>();
    // Created before the editor, so that its texts are looked up in English from the start.
    if (english)
        shown->english = std::make_unique<vtltest::EnglishTable>();
    QList<CanPreviewSource> sources;
    if (which == QLatin1String("can"))
        sources.append(sendtest::canSource());
    shown->editor = sendtest::openEditor(sendtest::showcase(which), sendtest::showcasePlant(), sources,
                                         sendtest::showcaseSamples());
    shown->editor.window->show();
    shown->editor->open();
    if (!QTest::qWaitForWindowExposed(shown->editor.window.get()))
        return nullptr;
    // Layout work may still be queued after the window is exposed. Running it now lets the callers
    // read settled sizes.
    QCoreApplication::processEvents();
    return shown;
}

// Width the widget's text lacks (0 when it is shown whole), with a description for the
// failure message. Targets: "#name" a widget by object name, "label:#name" the label of that
// widget, "text:#name" the text of that line edit, "button:中文" the button with that
// translated text, "header:#table:column" a column header.
int missingWidth(QWidget *dialog, const QString &target, QString *what)
{
    // The search covers all descendants and gives null for an unknown name, which each branch
    // below has to allow for.
    const auto named = [dialog](const QString &name) { return dialog->findChild<QWidget *>(name); };
    if (target.startsWith(QLatin1String("header:"))) {
        // "header:#commandInputsTable:1" loses its first seven characters and splits into
        // "#commandInputsTable" and "1". mid(1) then drops the "#".
        const QStringList parts = target.mid(7).split(QLatin1Char(':'));
        auto *table = qobject_cast<QTableView *>(named(parts.at(0).mid(1)));
        // -1 means that the target was not found or is not visible. It is kept apart from 0, so a
        // misspelt target cannot pass as a control that fits.
        if (!table)
            return -1;
        QHeaderView *header = table->horizontalHeader();
        const int column = parts.at(1).toInt();
        *what = QStringLiteral("header \"%1\"")
                    .arg(table->model()->headerData(column, Qt::Horizontal).toString());
        // A column that needs 90 px and has 80 lacks 10. One wider than its title would give a
        // negative number, which becomes 0.
        return qMax(0, header->sectionSizeHint(column) - header->sectionSize(column));
    }
    if (target.startsWith(QLatin1String("text:"))) {
        auto *edit = qobject_cast<QLineEdit *>(named(target.mid(6)));
        if (!edit)
            return -1;
        // A line edit's minimum size hint does not follow its text, so the room for the text is
        // worked out from the style instead.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        // initFrom() leaves the frame width unset, and the style takes it off when it computes the
        // contents rectangle.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QMargins margins = edit->textMargins();
        // QLineEdit keeps 2 px on each side of its text.
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width()
                         - margins.left() - margins.right() - 4;
        *what = QStringLiteral("text \"%1\" of %2").arg(edit->text(), edit->objectName());
        // With contents 100 px wide and no margins the room is 96, so a text of 100 px lacks 4.
        return qMax(0, edit->fontMetrics().horizontalAdvance(edit->text()) - room);
    }
    QWidget *widget = nullptr;
    if (target.startsWith(QLatin1String("label:"))) {
        QWidget *buddy = named(target.mid(7));
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // A label without a buddy returns null, so without the first test an unknown name
            // would match every such label.
            if (buddy && label->buddy() == buddy)
                widget = label;
        }
    } else if (target.startsWith(QLatin1String("button:"))) {
        // The target holds the Chinese source text. Translating it gives the text shown in the
        // current language, so one target serves both runs.
        const QString text = translateText(target.mid(7).toUtf8().constData());
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == text)
                widget = button;
        }
    } else {
        widget = named(target.mid(1));
    }
    // A hidden widget may never have been laid out, so its width would say nothing.
    if (!widget || !widget->isVisible())
        return -1;
    // The text serves only the failure message. A widget of another type leaves it empty, but its
    // width is still compared.
    QString text;
    if (auto *label = qobject_cast<QLabel *>(widget))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        text = combo->currentText();
    *what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), text);
    // A label's, button's or choice's minimum size hint is its whole text with its padding.
    return qMax(0, widget->minimumSizeHint().width() - widget->width());
}

} // namespace

// The first two tests read the language from the end of the row tag, the third from a column of
// its own. All three get their editor from showEditor(), a new one for each row.
class TestSendEditorTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // initTestCase() runs once before the first test, so both calls take effect before any
        // editor is opened.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void controlsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("target");
        // "name" only labels the row, "which" picks the showcase layout, and "target" follows the
        // syntax that missingWidth() reads.
        const struct
        {
            const char *name;
            const char *which;
            const char *target;
        } cases[] = {
            {"add literal", "hexparts", "#addFrameLiteral"},
            {"add input", "hexparts", "#addFrameInput"},
            {"header label", "hexparts", "label:#frameTemplate_frameHeader"},
            {"footer label", "hexparts", "label:#frameTemplate_frameTail"},
            {"header bytes", "hexparts", "text:#frameTemplate_frameHeader"},
            {"footer bytes", "hexparts", "text:#frameTemplate_frameTail"},
            {"byte order label", "hexparts", "label:#frameTemplate_byteOrder"},
            {"byte order", "hexparts", "#frameTemplate_byteOrder"},
            {"generate", "hexparts", "#generateFrameTemplate"},
            {"template text", "hexparts", "#toggleFrameTemplateText"},
            {"new input", "hexparts", "#newCommandInput"},
            {"new dropdown", "hexparts", "#newCommandDropdown"},
            {"choose existing", "hexparts", "button:选择已有"},
            {"variable header", "hexparts", "header:#commandInputsTable:1"},
            {"data type header", "hexparts", "header:#commandInputsTable:2"},
            {"conversion header", "hexparts", "header:#commandInputsTable:3"},
            {"add fixed value", "can", "#addFrameLiteral"},
            {"add signal input", "can", "#addFrameInput"},
            {"can variable header", "can", "header:#commandInputsTable:1"},
            {"text variable header", "text", "header:#commandInputsTable:1"},
            {"line ending", "text", "#frameTemplate_commandNewline"},
            {"line ending label", "text", "label:#frameTemplate_commandNewline"},
            {"register order", "modbus", "#frameTemplate_mbRegOrder"},
        };
        // 23 cases in two languages give 46 rows.
        for (const char *language : {"zh_CN", "en_US"}) {
            // The target is read as UTF-8 because "button:选择已有" is not Latin-1.
            for (const auto &c : cases)
                QTest::addRow("%s, %s", c.name, language) << QString::fromLatin1(c.which) << QString::fromUtf8(c.target);
        }
    }

    void controlsShowTheirWholeText()
    {
        QFETCH(QString, which);
        QFETCH(QString, target);
        // "generate, en_US" ends in en_US and so runs in English. A tag written in another form
        // would run in Chinese without any error.
        const bool english = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("en_US"));
        const std::unique_ptr<Shown> shown = showEditor(which, english);
        QVERIFY(shown);
        QString what;
        const int missing = missingWidth(shown->editor.dialog, target, &what);
        // Checked before the width, because "what" can still be empty when the result is -1. The
        // message therefore names the target instead.
        QVERIFY2(missing >= 0, qPrintable(QStringLiteral("no visible %1").arg(target)));
        QVERIFY2(missing == 0, qPrintable(QStringLiteral("%1 lacks %2 px").arg(what).arg(missing)));
    }

    // Beyond the named controls: no button or one-line label of any layout is narrower than
    // its text.
    void noButtonOrLabelIsCut_data()
    {
        QTest::addColumn<QString>("which");
        // "hexfields" and "sequence" are opened by this test only.
        for (const char *which : {"hexfields", "hexparts", "can", "modbus", "sequence", "text", "s7"}) {
            for (const char *language : {"zh_CN", "en_US"})
                QTest::addRow("%s, %s", which, language) << QString::fromLatin1(which);
        }
    }

    void noButtonOrLabelIsCut()
    {
        QFETCH(QString, which);
        const bool english = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("en_US"));
        const std::unique_ptr<Shown> shown = showEditor(which, english);
        QVERIFY(shown);
        // Every cut text is collected before the check, so one failure lists them all with their
        // widths.
        QStringList cut;
        for (QWidget *widget : shown->editor.dialog->findChildren<QWidget *>()) {
            QString text;
            // A label that wraps can continue on another line, so its width does not tell whether
            // text is lost.
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(widget); label && !label->wordWrap())
                text = label->text();
            // Buttons that carry only an icon have no text to cut, and widgets on pages not shown
            // have no settled width.
            if (text.isEmpty() || !widget->isVisible())
                continue;
            if (widget->width() < widget->minimumSizeHint().width())
                cut << QStringLiteral("\"%1\" %2 of %3 px").arg(text).arg(widget->width()).arg(widget->minimumSizeHint().width());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
    }

    // In Chinese the editor keeps the size its layout was drawn for; a wider English frame
    // still fits the window it is opened over.
    void frameWidensOnlyForLongerTexts_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QSize>("chineseSize");
        for (const char *which : {"hexparts", "can", "text", "modbus", "s7"}) {
            // QByteArray makes == compare characters, where two plain char pointers would compare
            // addresses. The last size is the fallback, reached by "s7".
            const QSize size = QByteArray(which) == "hexparts" ? QSize(1070, 765)
                               : QByteArray(which) == "can"    ? QSize(1070, 680)
                               : QByteArray(which) == "text"   ? QSize(1070, 680)
                               : QByteArray(which) == "modbus" ? QSize(760, 740)
                                                                : QSize(620, 510);
            // Both rows carry the Chinese size: the exact size for zh_CN, the lower limit of the
            // width for en_US.
            QTest::addRow("%s, zh_CN", which) << QString::fromLatin1(which) << false << size;
            QTest::addRow("%s, en_US", which) << QString::fromLatin1(which) << true << size;
        }
    }

    void frameWidensOnlyForLongerTexts()
    {
        QFETCH(QString, which);
        QFETCH(bool, english);
        QFETCH(QSize, chineseSize);
        const std::unique_ptr<Shown> shown = showEditor(which, english);
        QVERIFY(shown);
        FrameTemplateEditor *dialog = shown->editor.dialog;
        const QSize frame = dialog->widget()->size();
        // Chinese must match to the pixel. English may grow in width but, by the check further
        // down, not in height.
        if (!english)
            QCOMPARE(frame, chineseSize);
        QVERIFY(frame.width() >= chineseSize.width());
        QCOMPARE(frame.height(), chineseSize.height());
        // In a window 1300 px wide the frame could take 1252 at most.
        QVERIFY(frame.width() <= shown->editor.window->width() - 48);
        // A frame held back by that limit could become too narrow for its contents, which this
        // check would catch.
        QVERIFY(frame.width() >= dialog->widget()->minimumSizeHint().width());
    }
};

QTEST_MAIN(TestSendEditorTexts)
#include "tst_sendeditortexts.moc"
