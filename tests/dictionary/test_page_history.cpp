/*
 * Checks PageHistory, a browser-like list of PageRecords with a current position, plus the Base64
 * form of style blocks and EntryList's flat item layout. page() builds a record whose every field
 * derives from the query, so a test can tell when fields of different pages got mixed. Page
 * numbers are 1-based, and 0 or nullptr stand for no current page.
 */
#include "dictionary/PageHistory.h"

#include <gtest/gtest.h>

namespace {

PageRecord page(const QString& q)
{
    PageRecord r;
    r.query = q;
    r.statusLine = QStringLiteral("Found: 1");
    r.pageText = ("\r  " + q + "\r").toUtf8();
    // The style block is just the query's bytes, so decoding it back to the query proves the
    // record kept its own style.
    r.styleBase64 = PageRecord::encodeStyleBlock(q.toUtf8());
    r.entries.addEntry(q, QStringLiteral("t"), QString(), QStringLiteral("Main Dictionary"));
    r.entries.addQuery(q);
    return r;
}

} // namespace

TEST(PageHistory, EmptyHistory)
{
    PageHistory h;
    EXPECT_EQ(h.count(), 0);
    EXPECT_EQ(h.currentPage(), 0);
    EXPECT_EQ(h.current(), nullptr);
    EXPECT_FALSE(h.back());
    EXPECT_FALSE(h.forward());
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
}

TEST(PageHistory, AppendBackForward)
{
    PageHistory h;
    // Returns the new page's 1-based number and makes it current.
    EXPECT_EQ(h.append(page("start")), 1);
    EXPECT_FALSE(h.canGoBack());
    EXPECT_EQ(h.append(page("apple")), 2);
    EXPECT_TRUE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
    EXPECT_TRUE(h.back());
    EXPECT_EQ(h.currentPage(), 1);
    EXPECT_EQ(h.current()->query, "start");
    EXPECT_FALSE(h.back());
    EXPECT_TRUE(h.canGoForward());
    EXPECT_TRUE(h.forward());
    EXPECT_EQ(h.current()->query, "apple");
    EXPECT_FALSE(h.forward());
}

TEST(PageHistory, NewPageAfterBackReplacesLaterPagesAndKeepsRecordsTogether)
{
    PageHistory h;
    h.append(page("one"));
    h.append(page("two"));
    h.append(page("three"));
    ASSERT_TRUE(h.back());
    ASSERT_TRUE(h.back());
    // Appending from page 1 drops pages 2 and 3 first, so the new page becomes 2 and there is
    // nothing to go forward to.
    EXPECT_EQ(h.append(page("four")), 2);
    EXPECT_EQ(h.count(), 2);
    EXPECT_FALSE(h.canGoForward());
    // Every field of a page belongs to that page.
    for (int n = 1; n <= h.count(); ++n) {
        const PageRecord* r = h.page(n);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->entries.headword(0), r->query);
        // item() is 1-based and its last position holds the query.
        EXPECT_EQ(r->entries.item(r->entries.count()), r->query);
        EXPECT_EQ(r->styleBlock(), r->query.toUtf8());
    }
    EXPECT_EQ(h.page(2)->query, "four");
    EXPECT_TRUE(h.back());
    EXPECT_EQ(h.current()->query, "one");
}

TEST(PageHistory, Base64In76CharacterLines)
{
    QByteArray block;
    for (int i = 0; i < 200; ++i)
        block.append(char(i));
    const QByteArray b64 = PageRecord::encodeStyleBlock(block);
    const QList<QByteArray> lines = b64.split('\n');
    // 200 bytes make 67 groups of 3, times 4 = 268 characters; broken every 76 with CRLF that is
    // three lines of 76 plus CR and a last line of 40.
    ASSERT_EQ(lines.size(), 4);   // 268 Base64 characters
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        EXPECT_EQ(lines[i].size(), 77);
    }
    EXPECT_EQ(lines[3].size(), 268 - 3 * 76);
    EXPECT_EQ(b64.left(76), block.toBase64().left(76));
    EXPECT_EQ(PageRecord::decodeStyleBlock(b64), block);
    // A reader that used other line breaks still decodes.
    QByteArray lf = b64;
    lf.replace("\r\n", "\n");
    EXPECT_EQ(PageRecord::decodeStyleBlock(lf), block);
    // An empty block encodes to an empty string, not a lone line break.
    EXPECT_EQ(PageRecord::encodeStyleBlock(QByteArray()), QByteArray());
}

TEST(EntryList, PositionsAndKeys)
{
    EntryList l;
    l.addEntry("w1", "t1", "k1", "d1");
    l.addEntry("w2", "t2", "", "d2");
    l.addQuery(" q ");
    // Four items per entry and one for the query: 2 * 4 + 1 = 9.
    ASSERT_EQ(l.count(), 9);
    EXPECT_EQ(l.entryCount(), 2);
    const QStringList want = {"w1", "t1", "k1", "d1", "w2", "t2", "", "d2", " q "};
    EXPECT_EQ(l.values(), want);
    // Keys cycle by position within an entry, 1 being "W" and 4 "D"; the query slot has its own
    // key.
    EXPECT_EQ(l.key(1), "W");
    EXPECT_EQ(l.key(4), "D");
    EXPECT_EQ(l.key(9), "ParolaRicercata");
    // Positions 0 and 10 fall outside 1..9 and give an empty string.
    EXPECT_EQ(l.item(0), QString());
    EXPECT_EQ(l.item(10), QString());
    // searchAlt and dictionary take a 0-based entry index, unlike item and key.
    EXPECT_EQ(l.searchAlt(1), QString());
    EXPECT_EQ(l.dictionary(1), "d2");
    const EntryList back = EntryList::fromValues(l.values());
    EXPECT_EQ(back.values(), want);
    EXPECT_EQ(back.key(5), "W");
    EXPECT_EQ(back.key(9), "ParolaRicercata");
    EXPECT_EQ(back, l);
    // An incomplete list keeps cycling keys.
    const EntryList partial = EntryList::fromValues({"w", "t", "k"});
    EXPECT_EQ(partial.key(3), "K");
    // Three items do not complete an entry, so none is counted.
    EXPECT_EQ(partial.entryCount(), 0);
}
