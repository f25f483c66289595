/*
 * Wraps a shared stored string array so that the words-not-found window can read, count and empty
 * it; each method treats a null pointer as an empty list.
 */
#include "suggestions/UnfoundWordsList.h"

#include "settings/Locales.h"
#include "settings/PrefStringArray.h"

UnfoundWordsList::UnfoundWordsList(std::shared_ptr<PrefStringArray> words)
    : m_words(std::move(words))
{
}

QStringList UnfoundWordsList::words() const
{
    return m_words ? m_words->arr : QStringList();
}

int UnfoundWordsList::count() const
{
    return m_words ? int(m_words->arr.size()) : 0;
}

void UnfoundWordsList::clear()
{
    if (m_words)
        m_words->arr.clear();
}

QString UnfoundWordsList::countLabel(int count)
{
    return QString::number(count) + Locales::kBuildDBWDRecordLABEL();
}
