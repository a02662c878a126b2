// DBC files written from fuzzed choices, each read beside its plain-word copy (every comment,
// attribute and value text made plain words): the file must read as its text defines, or a
// warning must name each message, signal and value entry that differs, and its CRLF copy
// must read the same. A difference no warning names stops the run.
//
// The first byte picks the statement families and where they stand; every later pair of
// bytes is one choice of the generator (0 once the input runs out).
#include "tests/core/can/dbcgenerator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class FuzzChoices
{
public:
    FuzzChoices(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    quint32 bounded(quint32 n)
    {
        quint32 v = 0;
        for (int i = 0; i < 2 && m_at < m_size; ++i)
            v = v << 8 | m_data[m_at++];
        return n ? v % n : 0;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtltest::dbcgen;
    if (size < 1)
        return 0;
    const uint8_t head = data[0];
    QString families;
    for (int bit = 0; bit < 4; ++bit) {
        if (head & (1 << bit))
            families += QLatin1Char("CAVG"[bit]);
    }
    if (families.isEmpty())
        families = QStringLiteral("C");
    const GenConfig config = genConfig(families, (head & 0x10) != 0, (head >> 5) & 3, (head & 0x80) != 0);
    FuzzChoices choices(data + 1, size - 1);
    const GenModel model = genModel(choices, config);
    GenFile file;
    const QList<std::pair<QString, QString>> found = genFindings(model, &file);
    if (found.isEmpty())
        return 0;
    for (const auto &[kind, what] : found)
        std::fprintf(stderr, "%s: %s\n", qPrintable(kind), qPrintable(what));
    std::fprintf(stderr, "--- text ---\n%s\n", file.text.constData());
    std::abort();
}
