// A second program for the alarm history tests.
//   append PATH COUNT TAG BASE_MS STEP OFFSET: appends COUNT entries through the process's
//       writer in small batches, then exits (the writer saves at exit);
//   hammer PATH: saves ever larger histories until it is killed.
#include "runtime/alarmhistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QThread>

using namespace vtl;

namespace {

QJsonObject entry(const QString &tag, int i, qint64 timeMs)
{
    QJsonObject o;
    o.insert(QLatin1String("entryId"), QStringLiteral("%1-%2").arg(tag).arg(i));
    o.insert(QLatin1String("time"), QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC).toString(Qt::ISODateWithMs));
    o.insert(QLatin1String("id"), QStringLiteral("a"));
    o.insert(QLatin1String("text"), QStringLiteral("alarm"));
    o.insert(QLatin1String("level"), 2);
    o.insert(QLatin1String("event"), QStringLiteral("raised"));
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 8 && args[1] == QLatin1String("append")) {
        const QString path = args[2];
        const int count = args[3].toInt();
        const QString tag = args[4];
        const qint64 base = args[5].toLongLong();
        const int step = args[6].toInt();
        const int offset = args[7].toInt();
        AlarmHistoryWriter *writer = alarmHistoryWriter();
        for (int i = 0; i < count; ++i) {
            QMetaObject::invokeMethod(writer, "append", Qt::QueuedConnection, Q_ARG(QString, path),
                                      Q_ARG(QJsonObject, entry(tag, i, base + qint64(i) * step + offset)));
            if (i % 50 == 49)
                QThread::msleep(40);
        }
        return 0; // the writer's last save runs as the application object goes
    }
    if (args.size() >= 3 && args[1] == QLatin1String("hammer")) {
        QJsonArray entries;
        for (int round = 0;; ++round) {
            for (int i = 0; i < 50; ++i)
                entries.append(entry(QStringLiteral("h%1").arg(round), i, 1000000 + round * 50 + i));
            QString error;
            writeAlarmHistory(args[2], entries, 1000, nullptr, &error);
        }
    }
    return 2;
}
