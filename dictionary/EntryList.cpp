/*
 * Builds and reads the keyed item list of one result page. Entries are added as four keyed items
 * plus a closing query item. fromValues rebuilds the keys from bare texts by their position alone.
 * item and key map 1-based positions onto the stored list and return "" outside its range.
 */
#include "dictionary/EntryList.h"

EntryList EntryList::fromValues(const QStringList& values)
{
    // Keys follow the index mod 4, so 9 values get W, T, K, D, W, T, K, D, W.
    static const char* const keys[] = {kKeyHeadword, kKeyTranslation, kKeySearchAlt, kKeyDictionary};
    EntryList list;
    for (int i = 0; i < values.size(); ++i)
        list.add(QString::fromLatin1(keys[i % 4]), values.at(i));
    // The text after the last whole entry is the query.
    if (values.size() % 4 == 1)
        list.m_items.last().key = QString::fromLatin1(kKeyQuery);
    return list;
}

void EntryList::addEntry(const QString& headword, const QString& translation, const QString& searchAlt,
                         const QString& dictionary)
{
    add(QString::fromLatin1(kKeyHeadword), headword);
    add(QString::fromLatin1(kKeyTranslation), translation);
    add(QString::fromLatin1(kKeySearchAlt), searchAlt);
    add(QString::fromLatin1(kKeyDictionary), dictionary);
}

QString EntryList::item(int position) const
{
    // Position 0, negative positions and positions past the end give "". This is why the per-entry
    // helpers return "" for entries beyond the list.
    if (position < 1 || position > count())
        return {};
    return m_items.at(position - 1).value;
}

QString EntryList::key(int position) const
{
    if (position < 1 || position > count())
        return {};
    return m_items.at(position - 1).key;
}

QStringList EntryList::values() const
{
    QStringList out;
    out.reserve(count());
    for (const Item& it : m_items)
        out.append(it.value);
    return out;
}
