// The label and the combo box that cut a text too long for them on the right: what they
// draw, the tool tip that then holds the whole text, and a caller's own tool tip.
#include "gui/elidedwidgets.h"

#include <QImage>
#include <QTest>

#include <functional>
#include <QTextDocumentFragment>

#include "kit/common/thememanager.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

const QChar kEllipsis(0x2026);

// A tool tip as the user reads it.
QString readable(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

} // namespace

class TestElidedWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void labelCutsOnTheRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("ownTip");
        QTest::addColumn<bool>("elided");
        QTest::addColumn<QString>("tip");
        const QString status = QStringLiteral("TCP 服务端 127.0.0.1:5020 · 1 台设备 · 从站 1 · 应答 42");
        const int right = int(Qt::AlignRight | Qt::AlignVCenter);
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("fits") << QStringLiteral("已连接") << 200 << right << QString() << false << QString();
        QTest::newRow("fits, own tip") << QStringLiteral("连接失败") << 200 << right << QStringLiteral("refused")
                                       << false << QStringLiteral("refused");
        QTest::newRow("right-aligned, cut") << status << 120 << right << QString() << true << status;
        QTest::newRow("left-aligned, cut") << status << 120 << left << QString() << true << status;
        QTest::newRow("cut, own tip after the text") << status << 120 << right << QStringLiteral("块 1–4")
                                                     << true << status + QStringLiteral("\n块 1–4");
        QTest::newRow("cut markup stays text") << QStringLiteral("<b>peer</b> sent a very long name") << 80 << left
                                               << QString() << true
                                               << QStringLiteral("<b>peer</b> sent a very long name");
    }
    void labelCutsOnTheRight()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, alignment);
        QFETCH(QString, ownTip);
        QFETCH(bool, elided);
        QFETCH(QString, tip);
        QWidget page;
        page.resize(400, 60);
        ElidedLabel label(&page);
        label.setAlignment(Qt::Alignment(alignment));
        label.setGeometry(0, 0, width, 24);
        label.setTextAndToolTip(text, ownTip);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QCOMPARE(label.text(), text);
        QCOMPARE(label.isElided(), elided);
        const QString shown = label.shownText();
        QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width());
        if (elided) {
            QVERIFY2(shown.endsWith(kEllipsis) && text.startsWith(shown.chopped(1)), qPrintable(shown));
        } else {
            QCOMPARE(shown, text);
        }
        // Rich-looking text comes back as the same plain text from the tool tip.
        QCOMPARE(readable(label.toolTip()), tip);

        // What is drawn is the cut text, placed as the label's alignment says: the same
        // pixels as a plain label given that text.
        SableQt::CaptionLabel reference(&page);
        reference.setTextFormat(Qt::PlainText);
        reference.setAlignment(Qt::Alignment(alignment));
        reference.setGeometry(0, 30, width, 24);
        reference.setText(shown);
        reference.show();
        QCOMPARE(kittest::grabOf(label), kittest::grabOf(reference));

        // Wide enough again: the whole text and only the caller's tool tip.
        label.resize(label.fontMetrics().horizontalAdvance(text) + 10, 24);
        QVERIFY(!label.isElided());
        QCOMPARE(readable(label.toolTip()), ownTip);
    }

    void comboCutsItsTextOnTheRight()
    {
        QWidget page;
        page.resize(400, 60);
        ElidedComboBox combo(&page);
        const QString item = QStringLiteral("跟随工程（Modbus TCP）");
        combo.addItem(item);
        combo.addItem(QStringLiteral("hex"));
        combo.setGeometry(0, 0, 120, 32);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        kittest::grabOf(combo);
        QVERIFY(combo.isElided());
        QVERIFY2(combo.shownText().endsWith(kEllipsis), qPrintable(combo.shownText()));
        QVERIFY(item.startsWith(combo.shownText().chopped(1)));
        QCOMPARE(combo.toolTip(), item);
        QCOMPARE(combo.currentText(), item);

        // A short item needs no tool tip.
        combo.setCurrentIndex(1);
        QVERIFY(!combo.isElided());
        QVERIFY(combo.toolTip().isEmpty());
        // Room again for the long one.
        combo.setCurrentIndex(0);
        combo.resize(combo.sizeHint().width() + 10, 32);
        QVERIFY(!combo.isElided());
        QVERIFY(combo.toolTip().isEmpty());

        // A tool tip of the owner's is never replaced.
        combo.resize(120, 32);
        combo.setToolTip(QStringLiteral("解析模式"));
        kittest::grabOf(combo);
        QVERIFY(combo.isElided());
        QCOMPARE(combo.toolTip(), QStringLiteral("解析模式"));
    }

    // A widget painted again with its text, font and width as they were (a neighbour's change on
    // a page repaints it) shows the text cut as before without cutting it again; a new text, font
    // or width cuts it once more, and what is shown follows.
    void aRepaintWithNothingChangedCutsNoText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("label") << QStringLiteral("label");
        QTest::newRow("combo box") << QStringLiteral("combo");
        QTest::newRow("push button") << QStringLiteral("button");
    }
    void aRepaintWithNothingChangedCutsNoText()
    {
        QFETCH(QString, kind);
        const QString longText = QStringLiteral("跟随工程（Modbus TCP）的寄存器");
        const QString otherText = QStringLiteral("Holding register 40001 of slave 17");
        QWidget page;
        page.resize(400, 60);
        QWidget *widget = nullptr;
        std::function<void(const QString &)> setText;
        std::function<QString()> shown;
        if (kind == QLatin1String("label")) {
            auto *label = new ElidedLabel(&page);
            setText = [label](const QString &text) { label->setText(text); };
            shown = [label] { return label->shownText(); };
            widget = label;
        } else if (kind == QLatin1String("combo")) {
            auto *combo = new ElidedComboBox(&page);
            combo->addItem(longText);
            combo->addItem(otherText);
            setText = [combo](const QString &text) { combo->setCurrentIndex(combo->findText(text)); };
            shown = [combo] { return combo->shownText(); };
            widget = combo;
        } else {
            auto *button = new ElidedPushButton(QString(), &page);
            setText = [button](const QString &text) { button->setText(text); };
            shown = [button] { return button->shownText(); };
            widget = button;
        }
        setText(longText);
        widget->setGeometry(0, 0, 110, 32);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        kittest::grabOf(*widget);
        const QString cut = shown();
        QVERIFY2(cut.endsWith(kEllipsis), qPrintable(cut));

        const int before = elisionsForTests();
        for (int paint = 0; paint < 5; ++paint)
            widget->repaint();
        QCOMPARE(elisionsForTests() - before, 0);
        QCOMPARE(shown(), cut);

        // change makes the change and says whether the widget took it.
        const auto cutOnceMore = [&](const char *what, const std::function<bool()> &change) {
            const int was = elisionsForTests();
            const int expected = change() ? 1 : 0;
            kittest::grabOf(*widget);
            widget->repaint();
            QVERIFY2(elisionsForTests() - was == expected, qPrintable(QStringLiteral("%1: cut %2 times")
                                                                         .arg(QLatin1String(what))
                                                                         .arg(elisionsForTests() - was)));
            const QString now = shown();
            QVERIFY2(otherText.startsWith(now.endsWith(kEllipsis) ? now.chopped(1) : now), qPrintable(now));
        };
        cutOnceMore("a new text", [&] {
            setText(otherText);
            return true;
        });
        if (QTest::currentTestFailed())
            return;
        cutOnceMore("a new width", [&] {
            widget->resize(widget->width() + 40, widget->height());
            return true;
        });
        if (QTest::currentTestFailed())
            return;
        cutOnceMore("a new font", [&] {
            QFont larger = widget->font();
            larger.setPixelSize(QFontInfo(larger).pixelSize() + 4);
            widget->setFont(larger);
            // The kit's combo box keeps the font of its style sheet.
            return widget->font() == larger;
        });
    }

    // Every drop-down of a page draws the same arrow: it is made once per size, theme and device
    // ratio, not at each paint, and a box shows the same pixels at each paint.
    void theArrowIsMadeOncePerThemeAndRatio_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("light") << false << qreal(1);
        QTest::newRow("dark") << true << qreal(1);
        QTest::newRow("light, ratio 2") << false << qreal(2);
        QTest::newRow("dark, ratio 1.5") << true << qreal(1.5);
    }
    void theArrowIsMadeOncePerThemeAndRatio()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        SableQt::ThemeManager::instance()->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);
        QWidget page;
        page.resize(400, 400);
        QList<ElidedComboBox *> boxes;
        for (int i = 0; i < 10; ++i) {
            auto *box = new ElidedComboBox(&page);
            box->addItem(QStringLiteral("9600"));
            box->setGeometry(0, i * 36, 140, 32);
            boxes.append(box);
        }
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto paint = [ratio](QWidget *w) {
            QImage image(w->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            w->render(&image);
            return image;
        };
        const int before = ElidedComboBox::chevronRenders();
        QList<QImage> firsts;
        for (ElidedComboBox *box : boxes)
            firsts.append(paint(box));
        QVERIFY(ElidedComboBox::chevronRenders() - before <= 1);
        const int made = ElidedComboBox::chevronRenders();
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < boxes.size(); ++i)
                QCOMPARE(paint(boxes[i]), firsts[i]);
        }
        const QImage first = firsts.last();
        QCOMPARE(ElidedComboBox::chevronRenders(), made);

        // The arrow is there: its box, 22 units from the right, holds pixels unlike the rest.
        const QColor plain = first.pixelColor(int(4 * ratio), int(first.height() / 2));
        int marked = 0;
        for (int y = int(11 * ratio); y < int(21 * ratio); ++y)
            for (int x = int((140 - 22) * ratio); x < int((140 - 12) * ratio); ++x)
                marked += first.pixelColor(x, y) != plain;
        QVERIFY2(marked > 4 * ratio * ratio, qPrintable(QString::number(marked)));
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    }
};

QTEST_MAIN(TestElidedWidgets)
#include "tst_elidedwidgets.moc"
