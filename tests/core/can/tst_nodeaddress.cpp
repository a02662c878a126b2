#include "core/can/nodeaddress.h"

#include <QTest>

using namespace vtl;

class TestNodeAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLocalAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address"); // -1: none
        QTest::addColumn<bool>("refused");
        QTest::newRow("0x with blanks") << " 0x1a " << 0x1A << false;
        QTest::newRow("one digit") << "7" << 0x07 << false;
        QTest::newRow("upper 0X") << "0XFD" << 0xFD << false;
        QTest::newRow("largest") << "FD" << 0xFD << false;
        QTest::newRow("zero") << "00" << 0x00 << false;
        QTest::newRow("FE") << "FE" << -1 << true;
        QTest::newRow("FF") << "ff" << -1 << true;
        QTest::newRow("three digits") << "0x100" << -1 << true;
        QTest::newRow("not hex") << "g1" << -1 << true;
        QTest::newRow("bare 0x") << "0x" << -1 << true;
        QTest::newRow("empty") << "" << -1 << false;
        QTest::newRow("blank") << "   " << -1 << false;
    }
    void readsLocalAddresses()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        QFETCH(bool, refused);
        QString error = QStringLiteral("old");
        const std::optional<quint8> out = parseLocalNodeAddress(text, &error);
        QCOMPARE(out.has_value(), address >= 0);
        if (out)
            QCOMPARE(int(*out), address);
        QCOMPARE(error, refused ? QStringLiteral("本地节点地址无效：%1（请输入 00–FD 的十六进制地址，或留空仅监听）")
                                      .arg(text.trimmed())
                                : QString());
    }
};

QTEST_GUILESS_MAIN(TestNodeAddress)
#include "tst_nodeaddress.moc"
