#pragma once

// What the end-to-end tests of the Studio share: the logging Modbus slave and the user's way
// of adding a widget.
#include "common/peers.h"
#include "common/testpaths.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/widgetpalette.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace vtltest {

// The logging Modbus TCP slave, on 127.0.0.1: every table access is a line on its output
// ("get <function> <address> <count>", "set <function> <address> <values>").
class E2eSlave
{
public:
    ~E2eSlave() { stopPeer(m_process); }

    bool start(int maxSeconds, QString *error)
    {
        return startReadyScript(m_process, sourcePath("tests/studio/app/data/e2e_modbus_slave.py"),
                                {QStringLiteral("--max-seconds"), QString::number(maxSeconds)}, &port, error);
    }

    QStringList lines()
    {
        while (m_process.canReadLine())
            m_log << QString::fromUtf8(m_process.readLine().trimmed());
        return m_log;
    }

    // The writes seen so far, as "<function> <address> <values>".
    QStringList writes()
    {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("set ")))
                found << line.mid(4);
        }
        return found;
    }

    // A read of holding registers (function 3) that covers the address.
    bool readCovering(int address)
    {
        for (const QString &line : lines()) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.size() == 4 && w.at(0) == QLatin1String("get") && w.at(1) == QLatin1String("3")
                && w.at(2).toInt() <= address && address < w.at(2).toInt() + w.at(3).toInt())
                return true;
        }
        return false;
    }

    bool wrote(int address, int value)
    {
        for (const QString &w : writes()) {
            const QStringList parts = w.split(QLatin1Char(' '));
            if (parts.size() >= 3 && parts.at(1).toInt() == address && parts.at(2).toInt() == value)
                return true;
        }
        return false;
    }

    quint16 port = 0;

private:
    QProcess m_process;
    QStringList m_log;
};

// A double click on the palette's row of the type, as the user adds a widget.
inline bool addFromPalette(vtl::DesignerPage *designer, const QString &type)
{
    QTreeWidget *tree = designer->palette()->tree();
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->data(0, vtl::WidgetPalette::TypeNameRole).toString() == type)
            break;
    }
    if (!*it)
        return false;
    tree->scrollToItem(*it);
    const QPoint at = tree->visualItemRect(*it).center();
    // As the system delivers it: press and release, then the double click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    return true;
}

} // namespace vtltest

// The name the end-to-end tests give the slave.
using Slave = vtltest::E2eSlave;
