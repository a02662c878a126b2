// The HEX frame preview dialog: the template a received frame picks, a pasted frame that
// switches templates and gives the left one its sample back, a group that cannot be read
// as one, and saved keys qualified with the percent-encoded template id.
#include "core/parsing/hexframegroupparser.h"
#include "gui/appdialog.h"
#include "gui/frame/framebytesview.h"
#include "gui/preview/hexframepreview.h"
#include "gui/preview/receivepreview.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// AA 55 | identifier | v | pad, five bytes.
QJsonObject matchingConfig(const QString &match)
{
    // The header fills offsets 0 and 1, the match byte sits at 2, and field v is the single byte
    // at offset 3. In AA 55 01 07 00 with match "01", v is therefore 7 and the last 00 is the pad
    // that brings the frame to fixedLength 5.
    return QJsonObject{{"header", "AA55"},     {"footer", ""},       {"fixedLength", 5},
                       {"matchBytes", match},  {"matchOffset", 2},
                       {"fields", QJsonArray{QJsonArray{"v", 1, 1, "uint8"}}}};
}

// The two templates share one layout and differ only in the match byte, so offset 2 alone decides
// which of them a frame fits. Passing "01" as secondMatch removes that difference and makes the
// group ambiguous.
QJsonObject groupConfig(const QString &secondMatch = QStringLiteral("02"), const QString &firstSample = QString())
{
    // The id holds a dot and a slash on purpose: savedKeysAreQualified relies on both being
    // percent-encoded, since a plain dot separates the id from the field key.
    QJsonObject first{{"id", "t.1/a"}, {"name", "Status"}, {"parser", "hex"}, {"parserConfig", matchingConfig("01")}};
    // The sample key is left out when no text is given, while the second template carries an empty
    // string. The tests thus cover both a missing and an empty sample, and expect each to lead to
    // a generated one.
    if (!firstSample.isEmpty())
        first["sample"] = firstSample;
    const QJsonObject second{{"id", "t2"}, {"name", "Alarm"}, {"parser", "hex"},
                             {"parserConfig", matchingConfig(secondMatch)}, {"sample", ""}};
    return QJsonObject{{"templates", QJsonArray{first, second}}};
}

// Borrowed pointers into the dialog's object tree. They stay null when the widget was not found,
// and they dangle once cleanup deletes the parent.
struct OpenedPreview
{
    AppDialog *dialog = nullptr;
    ReceivePreview *preview = nullptr;
    SableQt::ComboBox *chooser = nullptr;
};

// Searches by object name below the parent, so it must run after the preview is opened. With no
// dialog it returns three null pointers; with a single format only the chooser is null.
OpenedPreview findDialog(QWidget *parent)
{
    OpenedPreview o;
    o.dialog = parent->findChild<AppDialog *>("receiveFramePreview");
    if (o.dialog) {
        o.preview = o.dialog->findChild<ReceivePreview *>();
        o.chooser = o.dialog->findChild<SableQt::ComboBox *>("receivePreviewTemplate");
    }
    return o;
}

// Goes through the real clipboard and the edit's own paste, which is the path that may switch
// templates. Selecting everything first makes the pasted frame replace the old text instead of
// being inserted into it.
void pasteText(ReceivePreview *preview, const QString &text)
{
    QApplication::clipboard()->setText(text);
    preview->sampleEdit()->selectAll();
    preview->sampleEdit()->paste();
}

} // namespace

class TestHexFramePreview : public QObject
{
    Q_OBJECT

    QWidget *m_parent = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void init()
    {
        // Qt Test calls this before each test function and each data row, so every case opens its
        // dialog under a new parent. The size leaves room for the 980 by 640 and 980 by 700
        // contents checked below.
        m_parent = new QWidget;
        m_parent->resize(1200, 900);
        m_parent->show();
    }

    void cleanup()
    {
        // The dialog is a descendant of this widget and is destroyed with it, so findDialog in the
        // next case cannot pick up an older one.
        delete m_parent;
        m_parent = nullptr;
    }

    void singleFormat()
    {
        openHexFramePreview(matchingConfig("01"), m_parent, QByteArray::fromHex("AA55010700"),
                            [](const QString &, bool) {}, QStringLiteral("Status"));
        const OpenedPreview o = findDialog(m_parent);
        QVERIFY(o.dialog && o.preview);
        // One format leaves nothing to choose between, so no template box is built.
        QVERIFY(!o.chooser);
        QCOMPARE(o.dialog->windowTitle(), QStringLiteral("接收帧预览 · Status"));
        QCOMPARE(o.dialog->contentSize(), QSize(980, 640));
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 01 07 00"));
        QCOMPARE(o.preview->statusLabel()->text(), QStringLiteral("解析通过 · 5 字节"));
        // The one bindable row is selected, so the save button is ready.
        QVERIFY(o.preview->currentField());
        // A single format reports the bare field key. Only the group preview puts a template id in
        // front, as savedKeysAreQualified shows.
        QCOMPARE(o.preview->currentField()->key, QStringLiteral("v"));
        QVERIFY(o.dialog->findChild<QPushButton *>("saveReceivedField")->isEnabled());
    }

    void withoutFrameOrNameGeneratesASample()
    {
        // Frame, callback and name are all empty here, so the checks describe that combination: a
        // title without a suffix, a generated sample and no save button.
        openHexFramePreview(matchingConfig("01"), m_parent, QByteArray(), {}, QString());
        const OpenedPreview o = findDialog(m_parent);
        QCOMPARE(o.dialog->windowTitle(), QStringLiteral("接收帧预览"));
        QVERIFY(o.preview->isSampleGenerated());
        QVERIFY(!o.dialog->findChild<QPushButton *>("saveReceivedField"));
    }

    void receivedFramePicksItsTemplate_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("chosen");
        // The byte at offset 2 is 02, the second template's match, so index 1 is expected. The
        // next row has 03 there, which fits neither template and falls back to index 0.
        QTest::newRow("fits the second") << QByteArray::fromHex("AA55020900") << 1;
        QTest::newRow("fits none") << QByteArray::fromHex("AA55030900") << 0;
    }
    void receivedFramePicksItsTemplate()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, chosen);
        // The group function takes the callback before the frame, the reverse of
        // openHexFramePreview.
        openHexGroupPreview(groupConfig(), m_parent, {}, frame);
        const OpenedPreview o = findDialog(m_parent);
        QVERIFY(o.chooser);
        QCOMPARE(o.dialog->windowTitle(), QStringLiteral("接收帧预览"));
        QCOMPARE(o.dialog->contentSize(), QSize(980, 700));
        QCOMPARE(o.chooser->count(), 2);
        QCOMPARE(o.chooser->itemText(1), QStringLiteral("Alarm"));
        QCOMPARE(o.chooser->currentIndex(), chosen);
        QCOMPARE(o.chooser->accessibleName(), QStringLiteral("接收模板"));
        // The received bytes are shown even when they fit no template; the fallback changes the
        // chosen parser, not the sample.
        QCOMPARE(o.preview->sampleText(), bytesToSpacedHex(frame));
        QCOMPARE(o.preview->parserConfig(), matchingConfig(chosen == 1 ? "02" : "01"));
    }

    void pasteSwitchesTemplate()
    {
        openHexGroupPreview(groupConfig("02", "AA 55 01 05 00"), m_parent, {}, QByteArray());
        const OpenedPreview o = findDialog(m_parent);
        QCOMPARE(o.chooser->currentIndex(), 0);
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 01 05 00"));
        // Both spies are attached after opening, so they do not count signals from the initial
        // template choice.
        QSignalSpy indexChanged(o.chooser, &SableQt::ComboBox::currentIndexChanged);
        QSignalSpy selection(o.preview, &ReceivePreview::selectionChanged);

        pasteText(o.preview, QStringLiteral("AA 55 02 09 00"));
        QCOMPARE(o.chooser->currentIndex(), 1);
        QCOMPARE(indexChanged.count(), 0); // moved with its signals blocked
        QCOMPARE(o.preview->parserConfig(), matchingConfig("02"));
        QCOMPARE(o.preview->statusLabel()->text(), QStringLiteral("解析通过 · 5 字节"));
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 02 09 00"));

        // Going back shows the sample the first template had before the paste.
        o.chooser->setCurrentIndex(0);
        // The paste first landed in the edit while template 0 was current. Its stored sample must
        // still be the text from before the paste, otherwise the frame meant for template 1 would
        // show up here.
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 01 05 00"));
        QCOMPARE(o.preview->parserConfig(), matchingConfig("01"));
        o.chooser->setCurrentIndex(1);
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 02 09 00"));
        // The count covers the paste and both manual switches together; it does not say which of
        // them emitted the signal.
        QVERIFY(selection.count() > 0);
    }

    void pasteIntoAGeneratedSampleLeavesNoSample()
    {
        openHexGroupPreview(groupConfig(), m_parent, {}, QByteArray());
        const OpenedPreview o = findDialog(m_parent);
        QVERIFY(o.preview->isSampleGenerated());
        pasteText(o.preview, QStringLiteral("AA 55 02 09 00"));
        // The 02 at offset 2 moves the choice to the second template, just as a received frame
        // would.
        QCOMPARE(o.chooser->currentIndex(), 1);
        o.chooser->setCurrentIndex(0);
        // The first template had no sample: it is generated again.
        QVERIFY(o.preview->isSampleGenerated());
    }

    void typedSamplesSurviveSwitching()
    {
        openHexGroupPreview(groupConfig(), m_parent, {}, QByteArray());
        const OpenedPreview o = findDialog(m_parent);
        // Byte 01 at offset 2 fits the first template, so this text belongs to the template that
        // is current when the chooser moves away.
        o.preview->setSampleText(QStringLiteral("AA 55 01 03 00"));
        o.chooser->setCurrentIndex(1);
        // The second template's sample is an empty string, which counts as having none.
        QVERIFY(o.preview->isSampleGenerated());
        o.chooser->setCurrentIndex(0);
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 01 03 00"));
    }

    void unreadableGroupStillOpens()
    {
        // The same identifier in both: the match rules overlap, so no automatic choice.
        QVERIFY(!readHexGroupFormat(groupConfig("01")));
        // Byte 01 fits both templates. The preview still opens on the first one and keeps the
        // received frame as its sample.
        openHexGroupPreview(groupConfig("01"), m_parent, {}, QByteArray::fromHex("AA55010900"));
        const OpenedPreview o = findDialog(m_parent);
        QVERIFY(o.chooser);
        QCOMPARE(o.chooser->currentIndex(), 0);
        QCOMPARE(o.preview->sampleText(), QStringLiteral("AA 55 01 09 00"));
    }

    void templateNamesKeepTheirAmpersand()
    {
        QJsonObject group = groupConfig();
        // The JSON getters hand out copies, so the changed template is written back into the array
        // and the array into the group. Leaving out either step would keep the name "Status".
        QJsonArray templates = group["templates"].toArray();
        QJsonObject first = templates.at(0).toObject();
        first["name"] = "Pump & Valve";
        templates[0] = first;
        group["templates"] = templates;
        openHexGroupPreview(group, m_parent, {}, QByteArray());
        const OpenedPreview o = findDialog(m_parent);
        // Shown through a mnemonic-aware button and menu: the "&" is doubled to stay visible.
        QCOMPARE(o.chooser->itemText(0), QStringLiteral("Pump && Valve"));
        // QAction derives its icon text by removing mnemonic marks, which turns "&&" back into one
        // visible "&".
        QCOMPARE(QAction(o.chooser->itemText(0)).iconText(), QStringLiteral("Pump & Valve"));
    }

    void emptyGroupOpensNothing()
    {
        openHexGroupPreview(QJsonObject{{"templates", QJsonArray()}}, m_parent, {}, QByteArray());
        // With no template to show, the call returns without creating a dialog.
        QVERIFY(!findDialog(m_parent).dialog);
    }

    void savedKeysAreQualified()
    {
        QList<QPair<QString, bool>> saved;
        openHexGroupPreview(groupConfig(), m_parent,
                            [&saved](const QString &key, bool isPath) { saved.append({key, isPath}); },
                            QByteArray::fromHex("AA55010700"));
        const OpenedPreview o = findDialog(m_parent);
        auto *save = o.dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        // Traced by hand: "t.1/a" becomes t%2E1%2Fa, then a dot and the key v follow. The literal
        // fixes the format itself, and the next check ties it to qualifiedFieldKey.
        QCOMPARE(saved.at(0).first, QStringLiteral("t%2E1%2Fa.v"));
        QCOMPARE(saved.at(0).first, qualifiedFieldKey("t.1/a", "v"));
        QVERIFY(!saved.at(0).second);
        QVERIFY(o.dialog->isVisible()); // the callback decides what follows
    }

private:
    static QString bytesToSpacedHex(const QByteArray &bytes)
    {
        QStringList parts;
        // The cast to quint8 matters where char is signed: 0xAA would otherwise be formatted as
        // -86. Two digits with zero fill keep 07 from shrinking to 7.
        for (char c : bytes)
            parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        return parts.join(QLatin1Char(' '));
    }
};

QTEST_MAIN(TestHexFramePreview)
#include "tst_hexframepreview.moc"
