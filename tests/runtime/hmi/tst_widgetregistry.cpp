// Creating widgets by type name: unknown types, placeholders for types without a class,
// registered classes, merged properties, signals held back while the first properties are
// applied, and the starting size of ordinary widgets and connection cards.
#include "runtime/hmi/widgetregistry.h"

#include "core/catalog/widgetmeta.h"
#include "kit/components/basic/label.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "kit/kittest.h"
#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using hmitest::ProbeWidget;

namespace {

// Renames itself whenever it applies its properties, so a spy can hear it.
// Notes the directory and the text it sees each time it applies its properties.
class DirectoryProbe : public ProbeWidget
{
public:
    using ProbeWidget::ProbeWidget;
    QStringList seen;

protected:
    void applyProperties() override
    {
        ProbeWidget::applyProperties();
        seen << baseDirectory() + QLatin1Char('|') + stringProperty(QStringLiteral("text"));
    }
};

class ChattyWidget : public ProbeWidget
{
public:
    using ProbeWidget::ProbeWidget;

protected:
    void applyProperties() override
    {
        ProbeWidget::applyProperties();
        setObjectName(QStringLiteral("applied%1").arg(applied));
    }
};

// A connection card whose content needs a given height at any width.
class ProbeCard : public ProbeWidget
{
public:
    ProbeCard(const WidgetMeta &meta, QWidget *parent)
        : ProbeWidget(meta, parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_content = new QWidget(this);
        m_content->setMinimumHeight(contentHeight);
        layout->addWidget(m_content);
    }

    static inline int contentHeight = 150;
    QList<int> layoutWidths;

    bool isConnectionCard() const override { return true; }
    void relayoutForWidth(int width) override
    {
        layoutWidths.append(width);
        m_content->setMinimumHeight(contentHeight);
    }

private:
    QWidget *m_content;
};

} // namespace

class TestWidgetRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void cleanup()
    {
        widgetFactories().clear();
    }

    void unknownTypeGivesNothing()
    {
        QWidget parent;
        QVERIFY(!createWidget(QStringLiteral("NoSuchWidget"), QJsonObject(), &parent, QString()));
        QVERIFY(!createWidget(QStringLiteral("pushbutton"), QJsonObject(), &parent, QString()));
        QVERIFY(parent.children().isEmpty());
    }

    void typeWithoutClassShowsPlaceholder()
    {
        std::unique_ptr<HmiWidget> w(createWidget(QStringLiteral("DataTable"), QJsonObject(), nullptr, QString()));
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("DataTable"));
        QCOMPARE(w->size(), QSize(w->meta()->defaultWidth, w->meta()->defaultHeight));
        auto *caption = w->findChild<SableQt::CaptionLabel *>();
        QVERIFY(caption);
        QVERIFY(caption->wordWrap());
        QVERIFY(caption->text().startsWith(QStringLiteral("数据表格\n")));
        QVERIFY(!caption->text().contains(QLatin1String("Python")));
        QVERIFY(w->testAttribute(Qt::WA_StyledBackground));
        // The dashed frame is drawn: the left edge alternates between the frame's grey and
        // the background.
        const QImage image = kittest::grabOf(*w);
        const QRgb background = image.pixel(4, image.height() / 2);
        int grey = 0;
        for (int y = 10; y < image.height() - 10; ++y) {
            if (image.pixel(0, y) != background)
                ++grey;
        }
        QVERIFY2(grey > 5, qPrintable(QString::number(grey)));
        QVERIFY(grey < image.height() - 20);
    }

    void registeredClassIsUsed()
    {
        int made = 0;
        registerWidgetFactory(QStringLiteral("Label"), [&made](const WidgetMeta &meta, QWidget *parent) {
            ++made;
            return new ProbeWidget(meta, parent);
        });
        QWidget parent;
        HmiWidget *w = createWidget(QStringLiteral("Label"), QJsonObject{{QStringLiteral("text"), QStringLiteral("温度")}},
                                    &parent, QStringLiteral("/srv/project"));
        QCOMPARE(made, 1);
        auto *probe = dynamic_cast<ProbeWidget *>(w);
        QVERIFY(probe);
        QCOMPARE(w->parentWidget(), &parent);
        QCOMPARE(w->objectName(), QStringLiteral("Label"));
        QCOMPARE(w->baseDirectory(), QStringLiteral("/srv/project"));
        // Applied once, with the merged properties and the directory both in place.
        QCOMPARE(probe->applied, 1);
        QCOMPARE(w->properties().value(QStringLiteral("text")).toString(), QStringLiteral("温度"));
        // Keys not given come from the catalog.
        QCOMPARE(w->properties().value(QStringLiteral("fontSize")).toInt(), 14);
        QVERIFY(!w->isVisible());
        QVERIFY(!w->isAttached());
        QCOMPARE(w->size(), QSize(120, 30));

        // Without a directory nothing is applied for it.
        HmiWidget *plain = createWidget(QStringLiteral("Label"), QJsonObject(), &parent, QString());
        QCOMPARE(static_cast<ProbeWidget *>(plain)->applied, 1);
    }

    // Applying the bare widget for its directory first doubled the cost of building a page.
    void appliedOnceWithDirectoryAndProperties()
    {
        registerWidgetFactory(QStringLiteral("Label"), make<DirectoryProbe>());
        std::unique_ptr<HmiWidget> w(createWidget(QStringLiteral("Label"), QJsonObject{{"text", "温度"}}, nullptr,
                                                  QStringLiteral("/srv/project")));
        QCOMPARE(static_cast<DirectoryProbe *>(w.get())->seen, QStringList{QStringLiteral("/srv/project|温度")});
        // A later directory change still applies again.
        w->setBaseDirectory(QStringLiteral("/srv/other"));
        QCOMPARE(static_cast<DirectoryProbe *>(w.get())->seen.size(), 2);
        QCOMPARE(static_cast<DirectoryProbe *>(w.get())->seen.last(), QStringLiteral("/srv/other|温度"));
    }

    void signalsHeldBackWhileFirstApplied()
    {
        QStringList heard;
        registerWidgetFactory(QStringLiteral("Label"), [&heard](const WidgetMeta &meta, QWidget *parent) {
            auto *w = new ChattyWidget(meta, parent);
            QObject::connect(w, &QObject::objectNameChanged, [&heard](const QString &name) { heard << name; });
            return w;
        });
        std::unique_ptr<HmiWidget> w(createWidget(QStringLiteral("Label"), QJsonObject(), nullptr, QStringLiteral("/x")));
        // Only the naming before the first application is heard.
        QCOMPARE(heard, QStringList{QStringLiteral("Label")});
        QVERIFY(!w->signalsBlocked());
        static_cast<ProbeWidget *>(w.get())->reapply();
        QCOMPARE(heard.size(), 2);
    }

    void writePointDropsTheDefaultFunctionCode_data()
    {
        QTest::addColumn<QJsonObject>("given");
        QTest::addColumn<bool>("hasFunc");
        QTest::newRow("plain") << QJsonObject() << true;
        QTest::newRow("write point") << QJsonObject{{"mbWritePoint", "T1"}} << false;
        QTest::newRow("write point and code")
            << QJsonObject{{"mbWritePoint", "T1"}, {"mbFunc", "10 写多寄存器"}} << true;
        QTest::newRow("empty write point") << QJsonObject{{"mbWritePoint", ""}} << true;
    }
    void writePointDropsTheDefaultFunctionCode()
    {
        QFETCH(QJsonObject, given);
        QFETCH(bool, hasFunc);
        registerWidgetFactory(QStringLiteral("PushButton"), make<ProbeWidget>());
        std::unique_ptr<HmiWidget> w(createWidget(QStringLiteral("PushButton"), given, nullptr, QString()));
        QCOMPARE(w->properties().contains(QStringLiteral("mbFunc")), hasFunc);
        if (given.contains(QStringLiteral("mbFunc")))
            QCOMPARE(w->properties().value(QStringLiteral("mbFunc")), given.value(QStringLiteral("mbFunc")));
        QCOMPARE(w->size(), QSize(120, 36));
    }

    void cardStartsAtTheHeightItsContentNeeds()
    {
        registerWidgetFactory(QStringLiteral("SerialConfigCard"), make<ProbeCard>());
        ProbeCard::contentHeight = 420;
        std::unique_ptr<HmiWidget> w(createWidget(QStringLiteral("SerialConfigCard"), QJsonObject(), nullptr, QString()));
        auto *card = static_cast<ProbeCard *>(w.get());
        QCOMPARE(card->layoutWidths.value(0), 360);
        QCOMPARE(w->size(), QSize(360, 420));
        QCOMPARE(w->minimumHeight(), 420);

        // A small content starts at the catalog's minimum height.
        ProbeCard::contentHeight = 10;
        std::unique_ptr<HmiWidget> small(createWidget(QStringLiteral("SerialConfigCard"), QJsonObject(), nullptr, QString()));
        QCOMPARE(small->size(), QSize(360, 50));
    }

    void fittedAndRefittedCards()
    {
        registerWidgetFactory(QStringLiteral("SerialConfigCard"), make<ProbeCard>());
        registerWidgetFactory(QStringLiteral("PushButton"), make<ProbeWidget>());
        ProbeCard::contentHeight = 200;
        std::unique_ptr<HmiWidget> card(createWidget(QStringLiteral("SerialConfigCard"), QJsonObject(), nullptr, QString()));
        std::unique_ptr<HmiWidget> button(createWidget(QStringLiteral("PushButton"), QJsonObject(), nullptr, QString()));
        QCOMPARE(fittedWidgetSize(button.get(), QSize(10, 5)), QSize(10, 5));
        QCOMPARE(fittedWidgetSize(card.get(), QSize(300, 100)), QSize(300, 200));
        QCOMPARE(fittedWidgetSize(card.get(), QSize(300, 500)), QSize(300, 500));

        // At its minimum, a card follows its content.
        card->resize(300, 200);
        ProbeCard::contentHeight = 260;
        refitCardHeight(card.get());
        QCOMPARE(card->size(), QSize(300, 260));
        QCOMPARE(card->minimumHeight(), 260);
        // Made taller by the user, it keeps its height.
        card->resize(300, 400);
        ProbeCard::contentHeight = 280;
        refitCardHeight(card.get());
        QCOMPARE(card->height(), 400);
        QCOMPARE(card->minimumHeight(), 280);
        // A card with a fixed maximum is left alone.
        card->setMaximumHeight(300);
        card->resize(300, 280);
        ProbeCard::contentHeight = 100;
        refitCardHeight(card.get());
        QCOMPARE(card->height(), 280);
        QCOMPARE(card->minimumHeight(), 280);
    }
};

QTEST_MAIN(TestWidgetRegistry)
#include "tst_widgetregistry.moc"
