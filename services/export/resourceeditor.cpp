#include "services/export/resourceeditor.h"

#include <QFile>

namespace vtl {

ResourceReader::~ResourceReader() = default;
ResourceUpdate::~ResourceUpdate() = default;
ResourceEditor::~ResourceEditor() = default;

namespace {

// An ELF program has no resource section: it opens like any readable file and lists
// nothing, and no update can begin.
class EmptyResourceReader : public ResourceReader
{
public:
    QList<ResourceName> names(quint16) const override { return {}; }
    QList<quint16> languages(quint16, const ResourceName &) const override { return {}; }
    std::optional<QByteArray> read(quint16, const ResourceName &, quint16) const override { return std::nullopt; }
};

class ElfResourceEditor : public ResourceEditor
{
public:
    bool holdsResources() const override { return false; }

    std::unique_ptr<ResourceReader> open(const QString &path) const override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return std::make_unique<EmptyResourceReader>();
    }

    std::unique_ptr<ResourceUpdate> begin(const QString &) const override { return nullptr; }
};

} // namespace

const ResourceEditor &platformResourceEditor()
{
    static const ElfResourceEditor editor;
    return editor;
}

} // namespace vtl
