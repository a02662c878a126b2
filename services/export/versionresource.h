#pragma once

#include "services/export/resourceeditor.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vtl {

// One node of a version block: header, key, value and children, each part aligned to
// 4 bytes from the node's start, no padding after the last part.
QByteArray versionBlockNode(const QString &key, quint16 type, const QByteArray &value, quint16 valueLength,
                            const QList<QByteArray> &children);
// A text node: the text and its terminating zero, the length in 16-bit characters.
QByteArray versionStringNode(const QString &key, const QString &text);

// "major.minor.patch" of the fixed file information's file version.
QString versionTextOfFixedInfo(const QByteArray &fixedInfo);

// The block an exported program gets: the 52 bytes of fixed information unchanged, and
// the application's name, version and file name as its only texts.
QByteArray buildVersionBlock(const QByteArray &fixedInfo, const QString &appName, const QString &fileName);

// Replaces the program's version block by one for the application; true when replaced
// or when the program has no usable block (the file is then left alone).
bool writeVersionResource(const QString &executablePath, const QString &appName, QString *error,
                          const ResourceEditor &editor = platformResourceEditor());

} // namespace vtl
