#pragma once

// A project of many copies of the device-free demo's widgets, written by make_scale_page.py
// beside the benchmarks (the program defines VTL_SOURCE_DIR).
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace bench {

inline bool makeScalePage(int widgets, const QString &path)
{
    QProcess make;
    make.start(QStringLiteral("python3"), {QStringLiteral(VTL_SOURCE_DIR "/bench/make_scale_page.py"),
                                           QStringLiteral("--count"), QString::number(widgets), QStringLiteral("--out"), path});
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        std::fprintf(stderr, "make_scale_page.py failed\n");
        return false;
    }
    return true;
}

} // namespace bench
