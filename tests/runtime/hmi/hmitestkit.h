#pragma once

// Test doubles of the run-time widget tests: a widget that logs what the base class
// calls on it, and a registration helper for it; and small helpers that several of the
// tests share.
#include "comm/can/cansettings.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandresult.h"
#include "core/command/encodedcommand.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>
#include <initializer_list>
#include <utility>

// For the CAN settings in test data rows.
Q_DECLARE_METATYPE(vtl::CanSettings)

namespace hmitest {

// Logs the base class's calls into a shared list (so the order across several widgets and
// the engine can be checked) and counts property applications.
class ProbeWidget : public vtl::HmiWidget
{
public:
    ProbeWidget(const vtl::WidgetMeta &meta, QWidget *parent = nullptr)
        : HmiWidget(meta, parent)
    {
    }

    QStringList *log = nullptr;
    int applied = 0;
    int attached = 0;
    int detached = 0;
    QList<bool> periodicStates;
    QList<vtl::HmiWidget::DataState> dataStates;
    QWidget *page = nullptr; // what childContainer answers; null: the widget itself

    QWidget *childContainer(int) override { return page ? page : this; }

    void reapply() { applyProperties(); }

protected:
    void applyProperties() override { ++applied; }
    void onRuntimeAttached() override
    {
        ++attached;
        note(QStringLiteral("attach"));
    }
    void onRuntimeDetached() override
    {
        ++detached;
        note(QStringLiteral("detach"));
    }
    void applyDataState(vtl::HmiWidget::DataState state) override { dataStates.append(state); }

public:
    void setPeriodicActive(bool active) override { periodicStates.append(active); }

    void note(const QString &what)
    {
        if (log)
            log->append(what + QLatin1Char(':') + objectName());
    }
};

inline const vtl::WidgetMeta &metaOf(const char *type)
{
    const vtl::WidgetMeta *meta = vtl::findWidgetMeta(QString::fromLatin1(type));
    Q_ASSERT(meta);
    return *meta;
}

// 576 x 320 gives a chart's plot rectangle of 500 x 260 at (58, 18).
constexpr int Width = 576;
constexpr int Height = 320;

// A page's connection cards: JSON over TCP, Modbus TCP, CAN and an S7 PLC.
inline const char *const kCards = R"([
  {"id":"tcp","type":"TcpConfigCard","properties":{"defaultParser":"json"}},
  {"id":"mb","type":"TcpConfigCard","properties":{"defaultParser":"modbus_tcp"}},
  {"id":"can","type":"CanConfigCard","properties":{}},
  {"id":"plc","type":"S7ConfigCard","properties":{}}
])";

// The object of JSON text; empty when it does not parse.
inline QJsonObject jsonObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The same, with a warning for a fixture that does not parse.
inline QJsonObject fixtureObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qWarning("bad fixture: %s", qPrintable(error.errorString()));
    return object;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bytes command to a card, as the encoder hands it to a widget.
inline vtl::CommandResult bytesTo(const QString &card, const QByteArray &bytes)
{
    vtl::EncodedCommand c;
    c.kind = vtl::EncodedCommand::Bytes;
    c.bytes = bytes;
    c.targetId = card;
    return vtl::CommandResult::success(c);
}

inline vtl::DataSource sourceOf(const char *card, quint64 token = 7)
{
    vtl::DataSource source;
    source.cardId = QString::fromLatin1(card);
    source.token = token;
    return source;
}

inline vtl::Message messageOf(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    vtl::Message message;
    for (const auto &entry : entries)
        message.set(QString::fromLatin1(entry.first), entry.second);
    return message;
}

// A TCP card's connection entry.
inline QJsonObject device(const QString &name, const QString &host, int port)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("host"), host}, {QStringLiteral("port"), port}};
}

// The texts of one column of a table, top to bottom.
inline QStringList column(const QTableWidget *table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts.append(table->item(r, c)->text());
    return texts;
}

} // namespace hmitest
