/*
 * Keeps a list of resources and hands out readers and updates over it through the interface the
 * real editor has. A reader looks at the current list, while an update changes a copy taken when
 * it begins and puts that back only when it ends without discard or failure. Both hold a plain
 * pointer to the editor, which must outlive them. Readers are counted, so code under test has to
 * let go of its reader before it begins an update.
 */
#pragma once

// A program's resources in memory, behind the resource layer: what the version block and
// icon steps read and write, with each platform call able to fail on request.
#include "services/export/resourceeditor.h"

#include <QList>
#include <QStringList>

namespace vtltest {

// Type, name and language together identify a resource. The list does not enforce that: with
// duplicates, lookups take the first.
struct FakeResource
{
    quint16 type = 0;
    vtl::ResourceName name;
    quint16 language = 0;
    QByteArray data;
};

class FakeResourceEditor : public vtl::ResourceEditor
{
public:
    // The program's resources, in the order the platform lists them.
    QList<FakeResource> resources;

    bool failOpen = false;
    bool failBegin = false;
    // The count starts anew with each update. With 2, the first write passes, the second is
    // refused and a third passes again; removals do not count.
    int refuseWrite = 0; // the n-th write of an update is refused (1 the first), 0 none
    bool failEnd = false;

    // What happened, one line per call: "open", "begin", "write 3 #1 1033", "remove ...", "end".
    mutable QStringList calls;
    mutable int openReaders = 0;

    bool holdsResources() const override { return true; }

    std::unique_ptr<vtl::ResourceReader> open(const QString &) const override
    {
        // Recorded before the failure check, so a refused call appears in the list as well.
        calls << QStringLiteral("open");
        if (failOpen)
            return nullptr;
        return std::make_unique<Reader>(this);
    }

    std::unique_ptr<vtl::ResourceUpdate> begin(const QString &) const override
    {
        calls << QStringLiteral("begin");
        // The platform cannot update a file that is still loaded for reading.
        if (failBegin || openReaders > 0)
            return nullptr;
        // begin() is const in the interface, yet end() has to write the resources. The cast
        // requires that the editor object itself was not declared const.
        return std::make_unique<Update>(const_cast<FakeResourceEditor *>(this));
    }

    // Shows the committed state: writes of an update that has not ended are not in it.
    QList<FakeResource> ofType(quint16 type) const
    {
        QList<FakeResource> result;
        for (const FakeResource &r : resources) {
            if (r.type == type)
                result << r;
        }
        return result;
    }

    static QString label(quint16 type, const vtl::ResourceName &name, quint16 language)
    {
        return QStringLiteral("%1 %2 %3")
            .arg(type)
            .arg(name.isNumber() ? QStringLiteral("#%1").arg(name.number) : name.text)
            .arg(language);
    }

private:
    // Serves both the current list and an update's pending copy; -1 when no entry matches in all
    // three parts.
    static qsizetype find(const QList<FakeResource> &list, quint16 type, const vtl::ResourceName &name,
                          quint16 language)
    {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).type == type && list.at(i).name == name && list.at(i).language == language)
                return i;
        }
        return -1;
    }

    class Reader : public vtl::ResourceReader
    {
    public:
        explicit Reader(const FakeResourceEditor *editor) : m_editor(editor) { ++m_editor->openReaders; }
        ~Reader() override { --m_editor->openReaders; }

        QList<vtl::ResourceName> names(quint16 type) const override
        {
            QList<vtl::ResourceName> result;
            for (const FakeResource &r : m_editor->resources) {
                // A name stored in several languages is listed once, at the place of its first
                // entry.
                if (r.type == type && !result.contains(r.name))
                    result << r.name;
            }
            return result;
        }
        QList<quint16> languages(quint16 type, const vtl::ResourceName &name) const override
        {
            QList<quint16> result;
            for (const FakeResource &r : m_editor->resources) {
                if (r.type == type && r.name == name)
                    result << r.language;
            }
            return result;
        }
        std::optional<QByteArray> read(quint16 type, const vtl::ResourceName &name, quint16 language) const override
        {
            const qsizetype at = find(m_editor->resources, type, name, language);
            // No value means there is no such resource, which differs from a resource with empty
            // data.
            if (at < 0)
                return std::nullopt;
            return m_editor->resources.at(at).data;
        }

    private:
        const FakeResourceEditor *m_editor;
    };

    class Update : public vtl::ResourceUpdate
    {
    public:
        explicit Update(FakeResourceEditor *editor) : m_editor(editor), m_pending(editor->resources) {}

        bool write(quint16 type, const vtl::ResourceName &name, quint16 language, const QByteArray &data) override
        {
            m_editor->calls << QStringLiteral("write ") + label(type, name, language);
            // Counted up before the comparison, so the first write is 1 and a refuseWrite of 0
            // never matches. A refused write leaves the pending copy as it was.
            if (++m_writes == m_editor->refuseWrite)
                return false;
            const qsizetype at = find(m_pending, type, name, language);
            // Existing data is replaced in place, which keeps the listing order; a new resource
            // goes to the end.
            if (at >= 0)
                m_pending[at].data = data;
            else
                m_pending << FakeResource{type, name, language, data};
            return true;
        }
        bool remove(quint16 type, const vtl::ResourceName &name, quint16 language) override
        {
            m_editor->calls << QStringLiteral("remove ") + label(type, name, language);
            const qsizetype at = find(m_pending, type, name, language);
            if (at < 0)
                return false;
            m_pending.removeAt(at);
            return true;
        }
        bool end(bool discard) override
        {
            m_editor->calls << (discard ? QStringLiteral("end discard") : QStringLiteral("end"));
            // Discarding succeeds even with failEnd set, and the pending copy is simply not taken
            // over.
            if (discard)
                return true;
            if (m_editor->failEnd)
                return false;
            m_editor->resources = m_pending;
            return true;
        }

    private:
        FakeResourceEditor *m_editor;
        QList<FakeResource> m_pending;
        int m_writes = 0;
    };
};

} // namespace vtltest
