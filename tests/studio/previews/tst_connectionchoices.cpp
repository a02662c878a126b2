// What the choosers offer: the sub-channels of each kind of card, host and port texts
// checked against python3's ipaddress, data-point labels, write targets, the route text of
// a write, and the search row of the data-point chooser.
#include "choosertestkit.h"

#include "core/can/tcptarget.h"
#include "core/project/connectionrouting.h"
#include "kit/components/edit/lineedit.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"

#include <QApplication>
#include <QJsonDocument>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "common/pythonoracle.h"
#include "kit/kittest.h"

using namespace vtl;
using namespace choosertest;

namespace {

// Flattens each pair so a whole list compares at once: the first half is what goes into the edit,
// the second what the menu shows. A named CAN channel gives "CAN0=CAN0 · Motor"; when both halves
// are equal, as for "CAN1", the text stands once.
QStringList candidateTexts(const QList<EndpointCandidate> &list)
{
    QStringList out;
    for (const EndpointCandidate &c : list)
        out.append(c.first == c.second ? c.first : c.first + '=' + c.second);
    return out;
}

// The extra keys go onto the point itself, next to its name, which is where group and unit belong;
// a key already there is replaced.
QJsonObject s7Point(const QString &name, const QString &address, const QJsonObject &extra = {})
{
    QJsonObject point{{"name", name},
                      {"binding", QJsonObject{{"parseMode", "S7"},
                                              {"sourceCardId", "plc"},
                                              {"s7", QJsonObject{{"address", address}, {"dataType", "REAL"}}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        point.insert(it.key(), it.value());
    return point;
}

// Unlike in s7Point, the extra keys are merged into the binding, where mbAccess belongs. The merge
// has to come before the point is built, because the point keeps its own copy of the binding.
QJsonObject mbPoint(const QString &name, const QJsonObject &extra = {})
{
    QJsonObject binding{{"parseMode", "Modbus"}, {"mbArea", "保持寄存器"}, {"mbRegIndex", 10}, {"sourceCardId", "rtu"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        binding.insert(it.key(), it.value());
    return QJsonObject{{"name", name}, {"binding", binding}};
}

// The six points cover both sides of the writable check: Db and Marker are expected in the S7 list
// and HR in the Modbus list, while Input at ID0, ReadOnly with access "R" and Param without a
// binding are expected in none. The expected rows follow the order of this array.
Project writeProject()
{
    Project p = projectOf({card("rtu", "SerialConfigCard", {{"defaultParser", "modbus"}}),
                           card("mq", "MqttConfigCard", {{"defaultParser", "modbus"}, {"defaultPublish", "plant/cmd"}}),
                           card("plc", "S7ConfigCard")});
    p.logic = QJsonObject{{"points", QJsonArray{s7Point("Db", "DB1.DBD4", {{"group", " Boiler "}, {"unit", "°C"}}),
                                                s7Point("Input", "ID0"), mbPoint("HR"),
                                                mbPoint("ReadOnly", {{"mbAccess", "R"}}), s7Point("Marker", "MD8"),
                                                QJsonObject{{"name", "Param"}, {"initialValue", 1}}}}};
    return p;
}

// Writes an entry as "text|data", with "|off" added when it is disabled. Empty data leaves a bare
// bar at the end, as with the manual entry.
QStringList comboEntries(const SableQt::ComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out.append(box.itemText(i) + '|' + box.itemData(i).toString() + (box.isItemEnabled(i) ? "" : "|off"));
    return out;
}

} // namespace

// Qt Test calls each private slot as a test; a slot ending in _data fills the table that its
// namesake runs through row by row. Projects are built inside the tests, so no row depends on what
// an earlier one observed or selected.
class TestConnectionChoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // The value column is both the entry selected in the chooser and the card asked about, empty
    // meaning automatic. Expected texts are in candidateTexts form, and their order counts.
    void candidatesByCard_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("observed"); // "card|endpoint"
        QTest::addColumn<QStringList>("expected");

        const QJsonArray all = everyCard().widgets;
        const int binding = ConnectionSourceEdit::BindingSource;
        const int target = ConnectionSourceEdit::CommandTarget;
        const int stream = int(RouteMode::Stream);
        QTest::newRow("CAN channels offer their id")
            << all << target << int(RouteMode::Can) << "can" << QStringList()
            << QStringList{"CAN0=CAN0 · Motor", "CAN1"};
        QTest::newRow("TCP devices") << all << target << stream << "tcpTargets" << QStringList()
                                     << QStringList{"10.0.0.5:502", "[fe80::2]:503"};
        // Devices configured on the card win over observed endpoints. The observed ones are used
        // for TCP cards without devices, as the tcpServer and tcpPlain rows show.
        QTest::newRow("TCP devices leave observed ones out")
            << all << target << stream << "tcpTargets" << QStringList{"tcpTargets|10.9.9.9:1"}
            << QStringList{"10.0.0.5:502", "[fe80::2]:503"};
        QTest::newRow("MQTT subscriptions without wildcards")
            << all << binding << stream << "mqtt" << QStringList() << QStringList{"b/c"};
        QTest::newRow("MQTT command: the publish topic, trimmed")
            << all << target << stream << "mqtt" << QStringList() << QStringList{"dev/cmd"};
        // The card has no settings, so the topic is a default, and the mode picks which:
        // "device/data" for a binding source, "device/cmd" for a command target in the next row.
        QTest::newRow("MQTT defaults of the catalog")
            << QJsonArray{card("m", "MqttConfigCard")} << binding << stream << "m" << QStringList()
            << QStringList{"device/data"};
        QTest::newRow("MQTT command defaults of the catalog")
            << QJsonArray{card("m", "MqttConfigCard")} << target << stream << "m" << QStringList()
            << QStringList{"device/cmd"};
        QTest::newRow("UDP address and port") << all << target << stream << "udp" << QStringList()
                                              << QStringList{"192.168.0.9:9000"};
        QTest::newRow("UDP defaults") << QJsonArray{card("u", "UdpConfigCard")} << target << stream << "u"
                                      << QStringList() << QStringList{"127.0.0.1:8080"};
        QTest::newRow("UDP IPv6 host")
            << QJsonArray{card("u", "UdpConfigCard", {{"defaultHost", "::1"}, {"defaultPort", 5000}})} << target
            << stream << "u" << QStringList() << QStringList{"[::1]:5000"};
        // A host that is no IP address yields no candidate, although a default port would be there
        // to complete it.
        QTest::newRow("UDP host name: nothing by default")
            << QJsonArray{card("u", "UdpConfigCard", {{"defaultHost", "plc.local"}})} << target << stream << "u"
            << QStringList() << QStringList();
        QTest::newRow("observed equal to configured: once")
            << all << target << stream << "udp" << QStringList{"udp|192.168.0.9:9000", "udp|10.0.0.1:7"}
            << QStringList{"192.168.0.9:9000", "10.0.0.1:7"};
        // The binding form also offers each peer's host alone, ahead of the full endpoints. The
        // brackets go with the port: "[::1]:5000" gives the host "::1".
        QTest::newRow("observed on a TCP server, binding form: host first")
            << all << binding << stream << "tcpServer" << QStringList{"tcpServer|[::1]:5000", "tcpServer|10.2.0.4:80"}
            << QStringList{"::1", "10.2.0.4", "[::1]:5000", "10.2.0.4:80"};
        QTest::newRow("observed on a TCP server, command target: the endpoints only")
            << all << target << stream << "tcpServer" << QStringList{"tcpServer|[::1]:5000"}
            << QStringList{"[::1]:5000"};
        QTest::newRow("observed on a client without devices")
            << all << binding << stream << "tcpPlain" << QStringList{"tcpPlain|10.3.0.1:502"}
            << QStringList{"10.3.0.1", "10.3.0.1:502"};
        // An empty value gathers the candidates of all listed cards: two TCP devices, the observed
        // peer, the UDP address and the publish topic. The serial card adds nothing, although an
        // endpoint was recorded for it.
        QTest::newRow("automatic: every listed card in tree order")
            << all << target << stream << "" << QStringList{"tcpServer|10.2.0.4:80", "serial|x"}
            << QStringList{"10.0.0.5:502", "[fe80::2]:503", "10.2.0.4:80", "192.168.0.9:9000", "dev/cmd"};
        QTest::newRow("serial card: none") << all << target << stream << "serial" << QStringList{"serial|x"}
                                           << QStringList();
        QTest::newRow("S7 route: none") << all << target << int(RouteMode::S7) << "s7" << QStringList()
                                        << QStringList();
    }
    void candidatesByCard()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(int, mode);
        QFETCH(int, route);
        QFETCH(QString, value);
        QFETCH(QStringList, observed);
        QFETCH(QStringList, expected);
        Project project = projectOf(widgets);
        for (const QString &entry : observed)
            project.addObservedEndpoint(entry.section('|', 0, 0), entry.section('|', 1));
        // Declared after the project and so destroyed before it, because the chooser keeps a
        // pointer to the project it was filled from.
        ConnectionSourceEdit chooser(nullptr, mode);
        // The candidates are read from the filled chooser, so the fill has to come first. The
        // zeros and the false stand for no slave, no function and no Modbus write.
        chooser.fillConnectionChoices(&project, nullptr, RouteRequest{route, 0, 0, false}, value);
        QCOMPARE(candidateTexts(cardEndpointCandidates(chooser, value)), expected);
    }

    void offeredChannelsResolve()
    {
        // What the chooser offers for a CAN card is what the route resolver accepts.
        Project project = everyCard();
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::CommandTarget);
        const RouteRequest can{int(RouteMode::Can), 0, 0, false};
        chooser.fillConnectionChoices(&project, nullptr, can, QStringLiteral("can"));
        const QList<EndpointCandidate> offered = cardEndpointCandidates(chooser, QStringLiteral("can"));
        // Without the count, an empty offer would skip the loop and pass.
        QCOMPARE(offered.size(), 2);
        for (const EndpointCandidate &c : offered) {
            QString problem;
            const std::optional<DataRoute> resolved = resolveRoute(project.widgets, "line", can, DataRoute{"can", c.first},
                                                                   RoutePurpose::Send, &problem, false);
            QVERIFY2(resolved, qPrintable(problem));
            QCOMPARE(resolved->endpoint, c.first);
        }
        QVERIFY(resolveRoute(project.widgets, "line", can, DataRoute{"can", "CAN1"}, RoutePurpose::Send, nullptr, false));
    }

    // Observed endpoints are kept per card, without duplicates and with a cap: twenty different
    // values leave 4 to 19, the last sixteen. An empty card id records nothing.
    void observedEndpointsKeepTheLatestSixteen()
    {
        Project project;
        project.addObservedEndpoint(QString(), QStringLiteral("ignored"));
        QVERIFY(project.observedEndpoints.isEmpty());
        for (int i = 0; i < 20; ++i)
            project.addObservedEndpoint(QStringLiteral("c"), QString::number(i));
        // Repeating a value already held must neither add a second "19" nor push "4" out.
        project.addObservedEndpoint(QStringLiteral("c"), QStringLiteral("19"));
        QStringList expected;
        for (int i = 4; i < 20; ++i)
            expected.append(QString::number(i));
        QCOMPARE(project.observedEndpoints.value("c"), expected);
        // Never written to the file.
        QVERIFY(!QJsonDocument(project.toJson()).toJson().contains("\"19\""));
    }

    // Hosts and ports pair up by index, so the two lists must stay equally long. The ports include
    // both ends of the quint16 range, 0 and 65535.
    void hostPortMatchesIpaddress()
    {
        const QStringList hosts{"192.168.1.20", "fe80::1", "::1", "", "plc.local", "::ffff:10.0.0.1",
                                "2001:db8:0:0:0:0:0:1", "0.0.0.0", "fe80::1%eth0", "localhost"};
        const QList<int> ports{502, 5000, 80, 80, 65535, 1, 8080, 0, 4840, 1883};
        QJsonArray request;
        for (int i = 0; i < hosts.size(); ++i)
            request.append(QJsonArray{hosts.at(i), ports.at(i)});
        // ip_address raises ValueError for names and for the empty host, which therefore get no
        // brackets: the empty host with port 80 gives ":80". An IPv6 host is bracketed, so "::1"
        // with 80 becomes "[::1]:80".
        const QByteArray script =
            "import ipaddress, json, sys\n"
            "out = []\n"
            "for host, port in json.load(sys.stdin):\n"
            "    try:\n"
            "        v6 = ipaddress.ip_address(host).version == 6\n"
            "    except ValueError:\n"
            "        v6 = False\n"
            "    out.append(('[%s]:%d' if v6 else '%s:%d') % (host, port))\n"
            "json.dump(out, sys.stdout)\n";
        QByteArray output;
        QString error;
        QVERIFY2(vtltest::runPython({"-c", QString::fromLatin1(script)}, QJsonDocument(request).toJson(), &output, &error),
                 qPrintable(error));
        const QJsonArray expected = QJsonDocument::fromJson(output).array();
        // Output that is no JSON array parses to an empty one; the size check reports that before
        // elements are compared.
        QCOMPARE(expected.size(), hosts.size());
        for (int i = 0; i < hosts.size(); ++i)
            QCOMPARE(formatHostPort(hosts.at(i), quint16(ports.at(i))), expected.at(i).toString());
    }

    // Group and unit are independent of each other. Each is trimmed, and one made of blanks counts
    // as missing, so no separator or empty brackets are left behind.
    void pointLabels_data()
    {
        QTest::addColumn<QJsonObject>("point");
        QTest::addColumn<QString>("label");
        QTest::newRow("name alone") << QJsonObject{{"name", "Flow"}} << "Flow";
        QTest::newRow("blank group and unit") << QJsonObject{{"name", "Flow"}, {"group", "  "}, {"unit", " "}} << "Flow";
        QTest::newRow("group and unit")
            << QJsonObject{{"name", "OutletTemp"}, {"group", " Boiler "}, {"unit", " °C "}}
            << "OutletTemp  ·  Boiler (°C)";
        QTest::newRow("unit only") << QJsonObject{{"name", "P"}, {"unit", "bar"}} << "P (bar)";
    }
    void pointLabels()
    {
        QFETCH(QJsonObject, point);
        QFETCH(QString, label);
        QCOMPARE(pointChoiceLabel(point), label);
    }

    // The manual entry leads each list and is selected when no point is stored or the mode takes
    // none. The stored point is read from the key of the mode: s7WritePoint for S7, mbWritePoint
    // for Modbus.
    void writeTargets_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        const QString manual = QStringLiteral("手动填写地址|");
        QTest::newRow("HEX: the manual entry only")
            << QJsonObject{{"commandMode", "HEX"}, {"s7WritePoint", "Db"}} << QStringList{manual} << 0;
        QTest::newRow("S7: writable S7 points")
            << QJsonObject{{"commandMode", "S7"}, {"s7WritePoint", "Marker"}}
            << QStringList{manual, "Db  ·  Boiler (°C)|Db", "Marker|Marker"} << 2;
        // No point is called Gone, yet the stored name is kept: it is appended with a note and
        // selected, at index 2 behind the manual entry and HR. ReadOnly is left out because of its
        // access.
        QTest::newRow("Modbus: writable Modbus points, an unknown stored one stays enabled")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWritePoint", "Gone"},
                           {"commandInputs", QJsonArray{QJsonObject{{"inputId", "x"}}}}}
            << QStringList{manual, "HR|HR", "Gone（当前模式不可用）|Gone"} << 2;
        QTest::newRow("nothing stored: the manual entry")
            << QJsonObject{{"commandMode", "S7"}} << QStringList{manual, "Db  ·  Boiler (°C)|Db", "Marker|Marker"}
            << 0;
    }
    void writeTargets()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        const Project project = writeProject();
        SableQt::ComboBox box;
        // The leftover entry shows that the fill replaces old content. It is added before the spy
        // exists, so an index change it causes is not counted.
        box.addItem(QStringLiteral("old"));
        QSignalSpy changed(&box, &SableQt::ComboBox::currentIndexChanged);
        fillWriteTargetChoices(&box, project, project.widgets, properties, u"PushButton");
        QCOMPARE(comboEntries(box), entries);
        QCOMPARE(box.currentIndex(), selected);
        // Listeners must hear nothing of the fill; otherwise loading a form would look like a
        // choice by the user.
        QCOMPARE(changed.count(), 0);
    }

    // The card and slave come from the command's properties, the register or address from the
    // point. HR sets no data type and shows as uint16.
    void routeOfAWrite_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("text");
        QTest::newRow("Modbus point through the chosen card and slave")
            << QJsonObject{{"commandTargetId", "rtu"}, {"mbSlave", 3}} << "HR"
            << "rtu · Modbus · 保持寄存器 10 · uint16 · 从站 3";
        // HR is bound to rtu, but the command's own target decides the card. On an MQTT card the
        // publish topic is shown and the endpoint stored with the command is not.
        QTest::newRow("Modbus point through an MQTT card: its publish topic")
            << QJsonObject{{"commandTargetId", "mq"}, {"commandEndpoint", "ignored"}, {"mbSlave", 2}} << "HR"
            << "mq · plant/cmd · Modbus · 保持寄存器 10 · uint16 · 从站 2";
        QTest::newRow("S7 point with the command's endpoint")
            << QJsonObject{{"commandTargetId", "plc"}} << "Db" << "plc · S7 · DB1.DBD4 · REAL";
        QTest::newRow("no target: automatic") << QJsonObject{} << "Db" << "自动匹配唯一连接 · S7 · DB1.DBD4 · REAL";
        QTest::newRow("unknown point") << QJsonObject{{"commandTargetId", "plc"}} << "Nope" << "未配置";
    }
    void routeOfAWrite()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, point);
        QFETCH(QString, text);
        const Project project = writeProject();
        QCOMPARE(routeSummaryText(project, project.widgets, properties, point), text);
    }

    // Drives the real drop menu. Row 0 is the search row, so combo index n is menu row n + 1: the
    // chosen index 1, Pressure, has to be current at row 2. The window must be shown first, since
    // the click and the focus need it.
    void pointSearchRow()
    {
        QWidget window;
        window.resize(400, 300);
        auto *box = new PointChoiceBox(&window);
        box->setGeometry(10, 10, 300, 32);
        const QJsonArray points{QJsonObject{{"name", "OutletTemp"}, {"group", "Boiler"}, {"unit", "°C"}},
                                QJsonObject{{"name", "Pressure"}}, QJsonObject{{"name", "BOILER_ON"}},
                                QJsonObject{{"name", "a&b<i>x"}}};
        for (const QJsonValue &p : points)
            box->addItem(pointChoiceLabel(p.toObject()), QIcon(), p.toObject().value("name").toString());
        box->setCurrentIndex(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->dropMenu());
        SableQt::RoundMenu *menu = box->dropMenu();
        QListWidget *view = menu->view();
        QCOMPARE(view->count(), 5);
        auto *search = qobject_cast<SableQt::LineEdit *>(view->itemWidget(view->item(0)));
        QVERIFY(search);
        QCOMPARE(search->placeholderText(), QStringLiteral("搜索点名或分类"));
        QVERIFY(search->width() >= box->width());
        QCOMPARE(view->item(4)->text(), QStringLiteral("a&b<i>x"));
        // The chosen point's row is current once the menu is up, and the search row has the keys.
        QTRY_COMPARE(view->currentRow(), 2);
        QTRY_VERIFY(search->hasFocus());

        // Blanks around the term and letter case are ignored. "OutletTemp" matches through the
        // group in its label, "BOILER_ON" through its name. Rows are hidden, not removed, so row
        // numbers stay valid and clearing the text brings them all back.
        search->setText(QStringLiteral("  boiler "));
        QStringList shown;
        for (int row = 1; row < view->count(); ++row) {
            if (!view->item(row)->isHidden())
                shown.append(view->item(row)->text());
        }
        QCOMPARE(shown, QStringList({"OutletTemp  ·  Boiler (°C)", "BOILER_ON"}));
        search->clear();
        for (int row = 1; row < view->count(); ++row)
            QVERIFY(!view->item(row)->isHidden());
        menu->close();
    }
};

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestConnectionChoices)
#include "tst_connectionchoices.moc"
