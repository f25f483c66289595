#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The entry list of one result page: an ordered list of texts, each stored with a key.
// A page of n entries holds 4n + 1 items: per entry "W" (headword), "T" (translation),
// "K" (further search words, may be empty), "D" (dictionary name as stored), and last the
// query under "ParolaRicercata". Readers address items by 1-based position, never by key.
// A plain value type: copies are independent, so a page's list cannot change after its
// page has gone into the history.
class EntryList
{
public:
    static constexpr const char* kKeyHeadword = "W";
    static constexpr const char* kKeyTranslation = "T";
    static constexpr const char* kKeySearchAlt = "K";
    static constexpr const char* kKeyDictionary = "D";
    static constexpr const char* kKeyQuery = "ParolaRicercata";

    struct Item
    {
        QString key;
        QString value;
        bool operator==(const Item&) const = default;
    };

    EntryList() = default;

    // Rebuilds a list from its item texts (as the saved start-up page stores them):
    // keys cycle "W", "T", "K", "D" over the texts; the last text of a list of 4n + 1
    // texts is the query ("ParolaRicercata").
    static EntryList fromValues(const QStringList& values);

    void add(const QString& key, const QString& value) { m_items.append({key, value}); }
    // Adds the four items of one entry in the order W, T, K, D.
    void addEntry(const QString& headword, const QString& translation, const QString& searchAlt,
                  const QString& dictionary);
    // Adds the closing query item ("ParolaRicercata").
    void addQuery(const QString& query) { add(QString::fromLatin1(kKeyQuery), query); }

    int count() const { return int(m_items.size()); }   // number of items (4n + 1 when complete)
    bool isEmpty() const { return m_items.isEmpty(); }
    // 1-based access; "" outside 1..count().
    QString item(int position) const;
    QString key(int position) const;
    QStringList values() const;                           // all item texts in order
    const QList<Item>& items() const { return m_items; }

    // Per-entry helpers; entry counts from 0, "" when absent.
    int entryCount() const { return count() / 4; }
    QString headword(int entry) const { return item(4 * entry + 1); }
    QString translation(int entry) const { return item(4 * entry + 2); }
    QString searchAlt(int entry) const { return item(4 * entry + 3); }
    QString dictionary(int entry) const { return item(4 * entry + 4); }

    bool operator==(const EntryList&) const = default;

private:
    QList<Item> m_items;
};
