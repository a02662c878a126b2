// The connection cards and communication widgets of palette category 4.
#include "core/catalog/catalogbuilders.h"
#include "core/catalog/catalogoptions.h"

#include <QJsonArray>

namespace vtl {

namespace co = catalogoptions;

namespace {

// Sets what the widgets of this group have in common, the palette category 4 and the closing
// false. The starting size stands before the rows and the minimum size after them, as in
// makeWidgetMeta.
WidgetMeta card(const char *type, const char *name, const char *icon, int width, int height,
                QList<PropDef> rows, int minWidth, int minHeight)
{
    return makeWidgetMeta(type, name, 4, icon, width, height, std::move(rows), minWidth, minHeight,
                          false);
}

// Shared by the TCP, UDP, MQTT and CAN cards, which each name "完整" as the default, so that text
// has to stay in the list. The serial card has a third mode and writes its own list.
QStringList displayModes()
{
    return {QStringLiteral("完整"), QStringLiteral("简洁")};
}

// The keys here are plain "host" and "port", while the other network cards use "defaultHost" and
// "defaultPort"; code that reads several kinds of card must allow for both.
QList<PropDef> s7Rows()
{
    // Rack 0 to 7 and slot 0 to 31 fit the 3 and 5 bits that S7 addressing gives them in one byte:
    // rack 0, slot 1 is 1, and rack 7, slot 31 is 255. The reconnect interval shows only while
    // "autoReconnect" is on, and its rule compares with a bool because the switch stores one.
    return {
        makePropDef("title", "标题", "S7 PLC"),
        makePropDef("host", "地址", "127.0.0.1"),
        makeIntPropDef("port", "端口", 102, 1, 65535),
        makeIntPropDef("rack", "机架", 0, 0, 7),
        makeIntPropDef("slot", "插槽", 1, 0, 31),
        withHelpTopic(makeIntPropDef("connectionType", "连接类型（1 PG / 2 OP / 3 Basic）", 1, 1, 3),
                      "s7.addressing"),
        makeIntPropDef("period", "默认轮询(ms)", 500, 1, 60000),
        makeIntPropDef("timeout", "响应超时(ms)", 1000, 1, 60000),
        makeSwitchPropDef("autoConnect", "自动连接", false),
        makeSwitchPropDef("autoReconnect", "自动重连", true),
        withVisibilityRule(makeIntPropDef("reconnectInterval", "重连间隔(ms)", 1000, 1, 60000),
                           "autoReconnect", {true}, false),
    };
}

QList<PropDef> serialRows()
{
    QList<PropDef> rows{
        makePropDef("title", "标题", "串口配置"),
        makePropDef("defaultPortName", "默认串口", QString()),
        makeChoicePropDef("displayMode", "显示模式", "完整", {"完整", "简洁", "单行"}),
    };
    // The receive rows stand between the display mode and the port settings; true adds the slave
    // rows.
    rows += cardReceivePropDefs(true);
    // Line settings are stored as option texts, not numbers, which also lets the stop bits be
    // "1.5". A default has to equal one of the options exactly.
    rows += QList<PropDef>{
        makeChoicePropDef("defaultBaud", "默认波特率", "115200",
                          {"9600", "19200", "38400", "57600", "115200", "230400", "460800",
                           "921600"}),
        makeChoicePropDef("defaultDatabits", "默认数据位", "8", {"5", "6", "7", "8"}),
        makeChoicePropDef("defaultParity", "默认校验位", "None",
                          {"None", "Even", "Odd", "Mark", "Space"}),
        makeChoicePropDef("defaultStopbits", "默认停止位", "1", {"1", "1.5", "2"}),
        makeChoicePropDef("defaultFlow", "默认流控制", "无", {"无", "RTS/CTS", "XON/XOFF", "DTR/DSR"}),
    };
    return rows;
}

QList<PropDef> tcpRows()
{
    // The last argument of the visibility rule turns it round: with true the row is hidden for the
    // listed value, with false it is shown only for the listed ones. The target row is therefore
    // visible at first, as the default mode is the client.
    QList<PropDef> rows{
        makePropDef("title", "标题", "TCP 配置"),
        makeChoicePropDef("displayMode", "显示模式", "完整", displayModes()),
        makeChoicePropDef("defaultMode", "默认模式", "客户端", {"客户端", "服务端"}),
        makePropDef("defaultHost", "默认地址", "127.0.0.1"),
        makeIntPropDef("defaultPort", "默认端口", 8080, 1, 65535),
        // A server takes whoever connects; only a client has target devices.
        withVisibilityRule(withHelpTopic(makeRecordListPropDef("tcpTargets", "目标设备",
                                                               QJsonArray(),
                                                               {{"name", "设备名称"},
                                                                {"host", "地址"},
                                                                {"port", "端口"},
                                                                {"modbusMapFile", "Modbus 点表"}}),
                                         "tcp.targets"),
                           "defaultMode", {QStringLiteral("服务端")}, true),
    };
    rows += cardReceivePropDefs(true);
    return rows;
}

QList<PropDef> udpRows()
{
    // Only the local port may be 0, because binding to 0 lets the system choose. As a destination
    // 0 has no such meaning, so the remote port starts at 1.
    QList<PropDef> rows{
        makePropDef("title", "标题", "UDP 配置"),
        makeChoicePropDef("displayMode", "显示模式", "完整", displayModes()),
        withDescription(makeIntPropDef("defaultLocalPort", "默认本地端口", 0, 0, 65535),
                        "0 表示由系统选一个空闲端口"),
        withDescription(makePropDef("defaultHost", "默认远程地址", "127.0.0.1"),
                        "留空则回复最后发送方"),
        makeIntPropDef("defaultPort", "默认远程端口", 8080, 1, 65535),
    };
    rows += cardReceivePropDefs(true);
    return rows;
}

QList<PropDef> mqttRows()
{
    // Port 1883 is the usual one for MQTT without TLS and goes with "defaultTls" being off;
    // brokers usually take TLS connections on 8883 instead.
    QList<PropDef> rows{
        makePropDef("title", "标题", "MQTT 配置"),
        makeChoicePropDef("displayMode", "显示模式", "完整", displayModes()),
        makePropDef("defaultHost", "默认服务器", "127.0.0.1"),
        makeIntPropDef("defaultPort", "默认端口", 1883, 1, 65535),
        makePropDef("defaultClientId", "默认客户端ID", QString()),
        makePropDef("defaultUsername", "默认用户名", QString()),
        // Edited in a password field by the property panel (keyed on "defaultPassword").
        makePropDef("defaultPassword", "默认密码", QString()),
        makePropDef("defaultSubscribe", "默认订阅主题", "device/data"),
        makePropDef("defaultPublish", "默认发布主题", "device/cmd"),
        makeChoicePropDef("defaultQos", "默认 QoS", "0", {"0", "1", "2"}),
        makeSwitchPropDef("defaultTls", "默认启用 TLS", false),
    };
    // Of the four cards that take the receive rows, this is the one without the slave rows.
    rows += cardReceivePropDefs(false);
    return rows;
}

// One flat list serves every adapter. No row here has a visibility rule, so the labels and
// descriptions have to say which adapter a setting belongs to. The order of the statements is the
// order of the rows, whether a row is added with += or through withDescription, which is given the
// list itself.
QList<PropDef> canRows()
{
    // Offered unchanged for the default sample point, and after an extra first entry, the device
    // standard, for the ZLG one.
    const QStringList samplePoints{"87.5%", "81.25%", "80%", "75%"};
    QList<PropDef> rows;
    rows += makePropDef("title", "标题", "CAN 连接");
    rows += makeChoicePropDef("displayMode", "显示模式", "完整", displayModes());
    withDescription(rows,
                    makeChoicePropDef("defaultAdapter", "默认适配器", "PCAN",
                                      {"PCAN", "ZLG", "SocketCAN", "slcan", "虚拟 CAN"}),
                    "PCAN：Windows、macOS；ZLG：Windows；SocketCAN：Linux；slcan：所有系统");
    // findZlgModel matches the whole name with its case, so these texts have to agree with the
    // names in zlgModels() character for character. A model added there needs an entry here before
    // it can be chosen.
    rows += makeChoicePropDef("zlgModel", "ZLG 型号", "USBCANFD-200U",
                              {"USBCAN-I", "USBCAN-I+", "USBCAN-I-mini", "USBCAN-II", "USBCAN-II+",
                               "USBCAN-E-U", "USBCAN-E-mini", "USBCAN-2E-U", "USBCAN-4E-U",
                               "USBCAN-8E-U", "USBCANFD-100U-mini", "USBCANFD-100U",
                               "USBCANFD-200U", "USBCANFD-400U", "USBCANFD-800U"});
    // The list starts empty. Some fields have the same key as the row for the whole card, such as
    // "canFd" and "dbcFile", but others differ: "bitrate" stands beside "defaultBitrate" and
    // "zlgChannel" beside "defaultChannel".
    rows += withHelpTopic(makeRecordListPropDef("canChannels", "多通道配置", QJsonArray(),
                                                {{"id", "子通道"},
                                                 {"name", "名称"},
                                                 {"channel", "物理通道"},
                                                 {"zlgChannel", "ZLG 通道"},
                                                 {"bitrate", "波特率"},
                                                 {"canFd", "CAN FD"},
                                                 {"dataBitrate", "数据域波特率"},
                                                 {"dbcFile", "DBC 文件"},
                                                 {"canTransport", "多帧协议"},
                                                 {"canLocalAddress", "本地节点地址"},
                                                 {"canIsoTpRole", "ISO-TP 角色"}}),
                          "can.multichannel");
    withDescription(rows, makeIntPropDef("defaultDeviceIndex", "ZLG 设备索引", 0, 0, 15),
                    "同型号插了多个时的序号，从 0 开始");
    // The range 0 to 7 is the same for every model and does not follow the "zlgModel" row; a
    // model's own number of channels is in ZlgModel::channelCount.
    withDescription(rows, makeIntPropDef("defaultChannel", "ZLG 通道", 0, 0, 7),
                    "设备上的第几路 CAN，从 0 开始");
    // The rate is stored as the option text, "500k" for 500000 bit/s, so a reader has to convert
    // it.
    rows += makeChoicePropDef("defaultBitrate", "默认波特率", "500k", co::canBitrateList());
    rows += withHelpTopic(makeChoicePropDef("defaultSamplePoint", "默认采样点", "87.5%",
                                            samplePoints),
                          "can.timing");
    rows += withHelpTopic(makeChoicePropDef("zlgSamplePoint", "ZLG 采样点", "设备标准",
                                            QStringList{"设备标准"} + samplePoints),
                          "can.timing");
    rows += makeSwitchPropDef("canFd", "CAN FD", false);
    // The default is written out here and must stay equal to an entry of canTransportNames.
    withDescription(rows,
                    withHelpTopic(makeChoicePropDef("canTransport", "多帧协议", "关闭",
                                                    co::canTransportNames()),
                                  "can.multiframe"),
                    "重组和发送 J1939、GB/T 27930 或 ISO-TP 报文");
    // The default text covers the usual diagnostic addresses: the request 7E0 answered by 7E8, the
    // functional request 7DF that any of 7E8 to 7EF may answer, and the 29-bit IDs that begin with
    // 18DA. Those carry target and source address in the ID itself: a request 18DA10F1 is answered
    // by 18DAF110.
    rows += withHelpTopic(makeTextBlockPropDef("canIsoTpPairs", "ISO-TP 通道配对",
                                               "7E0:7E8\n7DF:7E8-7EF\n18DA"),
                          "can.multiframe");
    // The default is taken from the list itself, so rewording or reordering the roles cannot leave
    // it without a matching option.
    rows += withHelpTopic(makeChoicePropDef("canIsoTpRole", "ISO-TP 角色",
                                            co::isoTpRoleNames().first(), co::isoTpRoleNames()),
                          "can.multiframe");
    // Padding fills the unused bytes of a frame. A single frame with 3 data bytes uses 4 of 8 with
    // its length byte, which leaves 4 to fill.
    rows += withHelpTopic(makeChoicePropDef("canIsoTpPadding", "ISO-TP 填充字节", "0xCC",
                                            isoTpPaddingOptions()),
                          "can.multiframe");
    // A text and not a number, because empty has a meaning of its own that differs from address 0.
    withDescription(rows,
                    withHelpTopic(makePropDef("canLocalAddress", "本地节点地址", QString()),
                                  "can.multiframe"),
                    "十六进制节点地址。J1939 和 GB/T 27930 留空时旁路监听，ISO-TP 诊断仪的 18DA "
                    "地址默认为 F1");
    // One row serves three protocols, so its range goes beyond what ISO-TP can express: the STmin
    // byte codes whole milliseconds only from 00 to 7F, which is 0 to 127.
    withDescription(rows,
                    withHelpTopic(makeIntPropDef("canTpIntervalMs", "多帧包间隔(ms)", 50, 0, 200),
                                  "can.multiframe"),
                    "J1939 的 TP.DT 间隔默认 50 ms，GB/T 27930 默认 10 ms。ISO-TP 的 FC STmin "
                    "默认 0 ms，上限 127 ms");
    rows += makeChoicePropDef("defaultDataBitrate", "数据域波特率", "2M", co::canFdDataBitrateList());
    // The data phase has a shorter list than the nominal sample point and another default, so
    // "samplePoints" cannot be used here.
    rows += withHelpTopic(makeChoicePropDef("defaultDataSamplePoint", "数据域采样点", "75%",
                                            {"75%", "80%"}),
                          "can.timing");
    // Concerns CAN FD frames only; classic frames have no bit rate switch.
    withDescription(rows, makeSwitchPropDef("canBrs", "加速 (BRS)", true),
                    "CAN FD 报文的数据段用数据域波特率发送");
    // The bit rate is the clock divided by BRP × (1 + TSEG1 + TSEG2). At 8 MHz, 1,13,2,1 gives 16
    // time quanta and 500 kbit/s, with the sample point after 14 of 16, or 87.5%. The part after
    // the semicolon is the data phase of CAN FD.
    withDescription(rows,
                    withHelpTopic(makePropDef("customTiming", "自定义位时序", QString()),
                                  "can.timing"),
                    "PCAN：`BRP,TSEG1,TSEG2,SJW`，FD 加 `;BRP,TSEG1,TSEG2,SJW`。时钟为经典 CAN "
                    "8 MHz、FD 80 MHz");
    // Kept apart from "customTiming" because the accepted form depends on the ZLG model, so a PCAN
    // text cannot simply be carried over.
    withDescription(rows,
                    withHelpTopic(makePropDef("zlgCustomTiming", "ZLG 自定义位时序", QString()),
                                  "can.timing"),
                    "USBCAN-I/II 填 `00,1C` 或 `1,13,2,1`。留空使用设备标准或所选采样点。"
                    "其他型号粘贴对应的 ZCANPRO 完整结果。4E-U 填十进制 bps");
    // A listen-only node does not acknowledge frames either. If it is the sender's only partner on
    // the bus, no frame is ever acknowledged.
    rows += makeSwitchPropDef("listenOnly", "只听模式", false);
    rows += withHelpTopic(makeSwitchPropDef("autoRecover", "总线关闭自动恢复", false),
                          "can.recovery");
    // ZlgModel::termination records which models can switch the resistor.
    withDescription(rows, makeSwitchPropDef("termination", "终端电阻", false),
                    "ZLG USBCANFD 系列可由软件开关，其他适配器忽略");
    withDescription(rows,
                    withHelpTopic(makePropDef("dbcFile", "DBC 文件", QString()),
                                  "can.signal-definitions"),
                    "相对 .orvp 所在文件夹的路径；导出时复制进应用");
    // Each line follows the signal syntax of DBC files, where the physical value is raw × factor +
    // offset: raw 250 with (0.1,-40) is -15.
    withDescription(rows,
                    withHelpTopic(makeTextBlockPropDef("canSignals", "CAN 信号", QString()),
                                  "can.signal-definitions"),
                    "DBC 之外的信号，每行一个：`ID 名字 : 起始位|长度@1+ (因子,偏移) [最小|最大] "
                    "\"单位\"`，ID 是十六进制，`@1` Intel、`@0` Motorola，`+` 无符号、`-` 有符号");
    // The example joins a range and a single ID: 100-1FF takes in 256 IDs, and 18FF50E5 is above
    // 7FF and so a 29-bit one.
    withDescription(rows,
                    withHelpTopic(makePropDef("canFilter", "接收过滤", QString()),
                                  "can.receive-filter"),
                    "留空收全部；否则只收这些 ID，如 `100-1FF, 18FF50E5`");
    // The message form pairs signals that have the same name in both messages; the signal form is
    // needed where the names differ.
    withDescription(rows,
                    withHelpTopic(makeTextBlockPropDef("canTxInitialState", "发送初值映射",
                                                       QString()),
                                  "can.initial-state"),
                    "每行 `目标报文=反馈报文` 按同名信号匹配，或 `控制报文.信号=状态报文.信号`。"
                    "未收到新鲜完整反馈则拒发；留空使用原有 DBC 初值。重连清空缓存");
    withDescription(rows,
                    withHelpTopic(makeIntPropDef("canTxInitialMaxAge", "初值反馈最大间隔(ms)", 2000,
                                                 1, 60000),
                                  "can.initial-state"),
                    "只在目标报文首次发送前检查反馈新鲜度；后续保留本连接已发送的控制状态");
    return rows;
}

QList<PropDef> sendCardRows()
{
    // The default line ending is the four-character escape text, the same as in lineEndingOptions;
    // a real CR LF pair would match no option. The hint text is hidden in CAN mode.
    return {
        makePropDef("title", "标题", "数据发送"),
        withVisibilityRule(makePropDef("placeholder", "提示文字", "输入要发送的数据..."),
                           "commandMode", {QStringLiteral("CAN")}, true),
        makeChoicePropDef("commandMode", "数据格式", "文本", commandModeOptions()),
        makeChoicePropDef("commandNewline", "换行符", "\\r\\n", co::lineEndingOptions()),
    };
}

QList<PropDef> canMonitorRows()
{
    QList<PropDef> rows;
    // The connection cards use the key "displayMode" too, but with other texts, so its value can
    // be read only together with the widget type.
    rows += withHelpTopic(makeChoicePropDef("displayMode", "显示模式", "按 ID 汇总",
                                            {"按 ID 汇总", "滚动日志"}),
                          "can.monitor-modes");
    // The same limit counts log lines in one mode and distinct IDs in the other.
    withDescription(rows, makeIntPropDef("maxMessages", "显示行数", 1000, 1, 50000),
                    "超出上限时移除最早记录；汇总模式按最近更新的 ID 保留");
    rows += withHelpTopic(makeSwitchPropDef("autoScroll", "自动滚动", true), "can.monitor-modes");
    withDescription(rows, makeSwitchPropDef("showSignals", "显示信号", false),
                    "多一列，列出 DBC 和 canSignals 解出的信号值");
    withDescription(rows, makeSwitchPropDef("showFilter", "显示筛选", true),
                    "在表格上方显示按 ID 和类型筛选");
    return rows;
}

QList<PropDef> slaveTableRows()
{
    // The default area and the visibility rule below both take their texts from this list by
    // position, so the registers must stay at 0 and 1. The default is a register area, and the
    // format row is therefore visible at first.
    const QStringList areas = co::modbusAreaLabels();
    // The format changes only how a register is shown: the 16-bit value FFFE is 65534 unsigned and
    // -2 signed.
    return {
        makeChoicePropDef("mbArea", "区", areas.first(), areas),
        // Coils and discrete inputs are single bits; only registers have a format.
        withVisibilityRule(withDescription(makeChoicePropDef("displayFormat", "显示格式", "无符号",
                                                             {"无符号", "有符号", "十六进制"}),
                                           "线圈和离散输入总是显示 0/1"),
                           "mbArea", {areas.at(0), areas.at(1)}, false),
    };
}

} // namespace

// The entries stand in palette order. The six configuration cards may shrink to a height of 50,
// though they start at 220 or more. LogBox, CanMonitor and ModbusSlaveTable have no "title" row,
// so code that handles all widgets of this group cannot count on one.
QList<WidgetMeta> buildConnectionCardMetas()
{
    return {
        card("S7ConfigCard", "S7 连接卡片", "globe", 420, 240, s7Rows(), 380, 50),
        card("SerialConfigCard", "串口配置卡片", "serial_port", 360, 320, serialRows(), 200, 50),
        card("TcpConfigCard", "TCP 配置卡片", "globe", 360, 250, tcpRows(), 240, 50),
        card("UdpConfigCard", "UDP 配置卡片", "wifi", 360, 220, udpRows(), 240, 50),
        card("MqttConfigCard", "MQTT 配置卡片", "cloud", 380, 390, mqttRows(), 260, 50),
        card("CanConfigCard", "CAN 配置卡片", "car", 380, 270, canRows(), 240, 50),
        card("DataSendCard", "数据发送卡片", "send", 350, 140, sendCardRows(), 240, 100),
        card("DataRecvCard", "数据接收卡片", "download", 350, 250,
             {makePropDef("title", "标题", "数据接收"),
              makeIntPropDef("maxLines", "最大行数", 1000, 50, 50000)},
             240, 120),
        card("LogBox", "日志显示框", "document", 400, 200,
             {makeIntPropDef("maxLines", "最大行数", 500, 50, 50000)}, 200, 80),
        card("CanMonitor", "报文监视", "view", 560, 280, canMonitorRows(), 240, 100),
        card("ModbusSlaveTable", "从站寄存器表", "table", 260, 300, slaveTableRows(), 160, 120),
    };
}

} // namespace vtl
