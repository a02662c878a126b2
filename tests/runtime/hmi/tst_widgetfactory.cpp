// The widget factory over the whole catalog: every type gets its class (or the industrial
// symbol), named after the type, at its starting size; only a type without its entry gets
// the placeholder; a named write point keeps only an explicit function code.
#include "runtime/hmi/widgetregistry.h"

#include "core/catalog/widgetmeta.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/hmiwidget.h"

#include <QLayout>
#include <QLineEdit>
#include <cstdlib>
#include <memory>
#include <cxxabi.h>
#include <typeinfo>
#include <QTest>

#include "common/englishtable.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

// Which class each type with a class of its own gets.
const QHash<QString, QString> &expectedClasses()
{
    static const QHash<QString, QString> table{
        {"PushButton", "PushButtonWidget"},
        {"Label", "LabelWidget"},
        {"LineEdit", "LineEditWidget"},
        {"ComboBox", "ComboBoxWidget"},
        {"ToggleSwitch", "ToggleSwitchWidget"},
        {"Slider", "SliderWidget"},
        {"SpinBox", "SpinBoxWidget"},
        {"LEDIndicator", "LedWidget"},
        {"AlarmBanner", "AlarmBannerWidget"},
        {"AlarmList", "AlarmListWidget"},
        {"NumericDisplay", "NumericDisplayWidget"},
        {"ProgressBar", "ProgressBarWidget"},
        {"ProgressRingDisplay", "ProgressRingWidget"},
        {"ImageDisplay", "ImageWidget"},
        {"GaugeMeter", "GaugeWidget"},
        {"HBoxLayout", "BoxContainerWidget"},
        {"VBoxLayout", "BoxContainerWidget"},
        {"FlexLayout", "BoxContainerWidget"},
        {"GroupBox", "GroupBoxWidget"},
        {"CardContainer", "CardContainerWidget"},
        {"TabWidget", "TabContainerWidget"},
        {"Separator", "SeparatorWidget"},
        {"RealtimeChart", "RealtimeChartWidget"},
        {"DigitalTimingChart", "DigitalTimingChartWidget"},
        {"DataTable", "DataTableWidget"},
        {"LogBox", "LogBoxWidget"},
        {"ModbusSlaveTable", "ModbusSlaveTableWidget"},
        {"DataRecvCard", "DataRecvCardWidget"},
        {"DataSendCard", "DataSendCardWidget"},
        {"S7ConfigCard", "S7ConfigCardWidget"},
        {"SerialConfigCard", "SerialConfigCardWidget"},
        {"TcpConfigCard", "TcpConfigCardWidget"},
        {"MqttConfigCard", "MqttConfigCardWidget"},
        {"UdpConfigCard", "UdpConfigCardWidget"},
        {"CanConfigCard", "CanConfigCardWidget"},
        {"CanMonitor", "CanMonitorWidget"},
    };
    return table;
}

// The most derived class, without namespaces: not every widget class has a meta-object.
QString classOf(const HmiWidget *widget)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(*widget).name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(*widget).name());
    std::free(demangled);
    const int colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

} // namespace

class TestWidgetFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(widgetCatalog().size() >= 100);
    }

    // Every catalog type has its class: the class of the table above through its factory
    // entry, or else, in an industrial category, the industrial symbol. A type the table does not name, or one whose entry is missing
    // (it would show as the placeholder), fails here.
    void everyCatalogType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expectedClass");
        for (const WidgetMeta &meta : widgetCatalog()) {
            QString expected = expectedClasses().value(meta.type);
            if (expected.isEmpty() && isIndustrialCategory(meta.category))
                expected = QStringLiteral("IndustrialWidget");
            QTest::newRow(qPrintable(meta.type)) << meta.type << expected;
        }
    }

    void everyCatalogType()
    {
        QFETCH(QString, type);
        QFETCH(QString, expectedClass);
        QVERIFY2(!expectedClass.isEmpty(), "a catalog type without its class in this test's table");
        if (expectedClass != QLatin1String("IndustrialWidget"))
            QVERIFY2(widgetFactories().contains(type), "no factory entry: the type shows as the placeholder");
        QWidget parent;
        HmiWidget *w = createWidget(type, QJsonObject(), &parent, QString());
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), &parent);
        QCOMPARE(w->objectName(), type);
        QCOMPARE(classOf(w), expectedClass);
        QVERIFY(!w->signalsBlocked());
        QVERIFY(!w->isVisibleTo(&parent) || !w->isWindow());
        const WidgetMeta &meta = *w->meta();
        QCOMPARE(meta.type, type);
        // Every catalog default arrives in the widget's properties.
        const QJsonObject defaults = meta.defaultProperties();
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
            QVERIFY2(w->properties().contains(it.key()), qPrintable(it.key()));

        if (w->isConnectionCard()) {
            // A card starts at its catalog width and at least as tall as its content needs,
            // that height also being its minimum unless it fixed a maximum of its own.
            QCOMPARE(w->width(), meta.defaultWidth);
            QVERIFY(w->height() >= meta.minHeight);
            if (w->layout())
                w->layout()->activate();
            QVERIFY2(w->height() >= w->minimumSizeHint().height(),
                     qPrintable(QStringLiteral("%1 < %2").arg(w->height()).arg(w->minimumSizeHint().height())));
            if (w->maximumHeight() == QWIDGETSIZE_MAX)
                QCOMPARE(w->minimumHeight(), w->minimumSizeHint().height());
        } else {
            QCOMPARE(w->size(), QSize(meta.defaultWidth, meta.defaultHeight));
        }
    }

    // A catalog type whose factory entry is missing still gets a widget: the placeholder,
    // which names the type on two lines.
    void aTypeWithoutItsEntryGetsThePlaceholder()
    {
        const QString type = QStringLiteral("GaugeMeter");
        const WidgetFactory entry = widgetFactories().take(type);
        QVERIFY(entry);
        QWidget parent;
        HmiWidget *w = createWidget(type, QJsonObject(), &parent, QString());
        registerWidgetFactory(type, entry);
        QVERIFY(w);
        QCOMPARE(classOf(w), QStringLiteral("PlaceholderWidget"));
        QCOMPARE(w->objectName(), type);
        auto *caption = w->findChild<SableQt::CaptionLabel *>();
        QVERIFY(caption);
        QVERIFY(caption->text().contains(QLatin1Char('\n')));
    }

    void writePointKeepsOnlyAGivenFunctionCode_data()
    {
        QTest::addColumn<QString>("type");
        int rows = 0;
        for (const WidgetMeta &meta : widgetCatalog()) {
            if (meta.defaultProperties().contains(QLatin1String("mbFunc"))) {
                QTest::newRow(qPrintable(meta.type)) << meta.type;
                ++rows;
            }
        }
        if (rows == 0)
            QSKIP("no catalog type has a function code");
    }

    void writePointKeepsOnlyAGivenFunctionCode()
    {
        QFETCH(QString, type);
        const QString point = QStringLiteral("Pump.Speed");
        std::unique_ptr<HmiWidget> plain(createWidget(type, QJsonObject(), nullptr, QString()));
        QVERIFY(plain->properties().contains(QLatin1String("mbFunc")));

        std::unique_ptr<HmiWidget> named(
            createWidget(type, QJsonObject{{"mbWritePoint", point}}, nullptr, QString()));
        QVERIFY(named);
        QVERIFY(!named->properties().contains(QLatin1String("mbFunc")));
        QCOMPARE(named->properties().value(QLatin1String("mbWritePoint")).toString(), point);

        std::unique_ptr<HmiWidget> given(
            createWidget(type, QJsonObject{{"mbWritePoint", point}, {"mbFunc", 16}}, nullptr, QString()));
        QVERIFY(given->properties().contains(QLatin1String("mbFunc")));

        // An empty write point is no write point: the default stays.
        std::unique_ptr<HmiWidget> empty(
            createWidget(type, QJsonObject{{"mbWritePoint", QString()}}, nullptr, QString()));
        QVERIFY(empty->properties().contains(QLatin1String("mbFunc")));
    }

    void boxLayoutsShareOneClassUnderTheirOwnNames()
    {
        std::unique_ptr<HmiWidget> v(createWidget(QStringLiteral("VBoxLayout"), QJsonObject(), nullptr, QString()));
        std::unique_ptr<HmiWidget> h(createWidget(QStringLiteral("HBoxLayout"), QJsonObject(), nullptr, QString()));
        QCOMPARE(v->objectName(), QStringLiteral("VBoxLayout"));
        QCOMPARE(h->objectName(), QStringLiteral("HBoxLayout"));
        QCOMPARE(classOf(v.get()), classOf(h.get()));
    }

    void unknownTypesGiveNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << QStringLiteral("gaugemeter");
        QTest::newRow("made up") << QStringLiteral("FluxCapacitor");
    }

    void unknownTypesGiveNothing()
    {
        QFETCH(QString, type);
        QWidget parent;
        QVERIFY(!createWidget(type, QJsonObject(), &parent, QString()));
        QVERIFY(parent.children().isEmpty());
    }

    // A placeholder the project left at the catalog's default is the program's own text and
    // shows in the language of the interface; one the project sets is shown as written.
    void defaultPlaceholdersFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("send card, English") << "DataSendCard" << QJsonObject() << true << "Enter data to send...";
        QTest::newRow("send card, Chinese") << "DataSendCard" << QJsonObject() << false << "输入要发送的数据...";
        QTest::newRow("send card, own text") << "DataSendCard" << QJsonObject{{"placeholder", "设置"}} << true
                                             << "设置";
        QTest::newRow("line edit, English") << "LineEdit" << QJsonObject() << true << "Enter a value...";
        QTest::newRow("line edit, own text") << "LineEdit" << QJsonObject{{"placeholderText", "设置"}} << true
                                             << "设置";
    }
    void defaultPlaceholdersFollowTheLanguage()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(bool, english);
        QFETCH(QString, placeholder);
        std::unique_ptr<vtltest::EnglishTable> table;
        if (english) {
            table = std::make_unique<vtltest::EnglishTable>();
            QVERIFY(table->loaded());
        }
        std::unique_ptr<HmiWidget> widget(createWidget(type, properties, nullptr, QString()));
        QVERIFY(widget);
        auto *edit = widget->findChild<QLineEdit *>();
        QVERIFY(edit);
        QCOMPARE(edit->placeholderText(), placeholder);
    }

    void cardMadeTallerKeepsItsHeight()
    {
        std::unique_ptr<HmiWidget> card(
            createWidget(QStringLiteral("SerialConfigCard"), QJsonObject(), nullptr, QString()));
        QVERIFY(card->isConnectionCard());
        const int fitted = card->height();
        card->resize(card->width(), fitted + 120);
        refitCardHeight(card.get());
        QCOMPARE(card->height(), fitted + 120);
        // Narrower, the card at its minimum follows its content.
        card->resize(card->width(), card->minimumHeight());
        refitCardHeight(card.get());
        QCOMPARE(card->height(), card->minimumHeight());
        QCOMPARE(fittedWidgetSize(card.get(), QSize(card->width(), 10)).height(), card->minimumHeight());
    }
};

QTEST_MAIN(TestWidgetFactory)
#include "tst_widgetfactory.moc"
