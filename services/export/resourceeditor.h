#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace vtl {

// The resource types the export rewrites, by their numbers in a Windows program.
namespace ResourceType {
constexpr quint16 Icon = 3;
constexpr quint16 GroupIcon = 14;
constexpr quint16 Version = 16;
} // namespace ResourceType

// A resource name: a 16-bit number or a text.
struct ResourceName
{
    quint16 number = 0;
    QString text; // empty for a number

    static ResourceName fromNumber(quint16 number) { return ResourceName{number, QString()}; }
    static ResourceName fromText(const QString &text) { return ResourceName{0, text}; }
    bool isNumber() const { return text.isEmpty(); }
    bool operator==(const ResourceName &other) const { return number == other.number && text == other.text; }
    bool operator!=(const ResourceName &other) const { return !(*this == other); }
};

// A program opened for reading its resources; released when destroyed.
class ResourceReader
{
public:
    virtual ~ResourceReader();
    // In the order the platform lists them.
    virtual QList<ResourceName> names(quint16 type) const = 0;
    virtual QList<quint16> languages(quint16 type, const ResourceName &name) const = 0;
    virtual std::optional<QByteArray> read(quint16 type, const ResourceName &name, quint16 language) const = 0;
};

// A resource update in progress on a program. Nothing reaches the file before end(false);
// an update destroyed without end() is discarded.
class ResourceUpdate
{
public:
    virtual ~ResourceUpdate();
    virtual bool write(quint16 type, const ResourceName &name, quint16 language, const QByteArray &data) = 0;
    virtual bool remove(quint16 type, const ResourceName &name, quint16 language) = 0;
    virtual bool end(bool discard) = 0;
};

// Reading and rewriting the resources of a program file.
class ResourceEditor
{
public:
    virtual ~ResourceEditor();
    // False where programs carry no resources at all (ELF): there is nothing to rewrite.
    virtual bool holdsResources() const = 0;
    // Null when the file cannot be opened for reading its resources.
    virtual std::unique_ptr<ResourceReader> open(const QString &path) const = 0;
    // Begins an update that keeps the existing resources; null when it cannot begin.
    virtual std::unique_ptr<ResourceUpdate> begin(const QString &path) const = 0;
};

// This platform's editor.
const ResourceEditor &platformResourceEditor();

} // namespace vtl
