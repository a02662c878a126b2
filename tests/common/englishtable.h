#pragma once

// The English table, installed for as long as this object lives, so that one test can look
// at a screen in both languages.
#include "core/i18n/translator.h"

#include <QCoreApplication>

namespace vtltest {

class EnglishTable
{
public:
    EnglishTable()
    {
        if (m_table.load(vtl::kEnglishTablePath))
            QCoreApplication::installTranslator(&m_table);
    }
    ~EnglishTable() { QCoreApplication::removeTranslator(&m_table); }
    EnglishTable(const EnglishTable &) = delete;
    EnglishTable &operator=(const EnglishTable &) = delete;

    bool loaded() const { return !m_table.isEmpty(); }

private:
    vtl::TableTranslator m_table;
};

} // namespace vtltest
