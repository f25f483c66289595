// The queries, kinds of match and book filters both benchmarks run, and their median.
#pragma once

#include "dictionary/SearchPattern.h"

#include <QList>

#include <algorithm>
#include <vector>

namespace bench {

// English words, kana, kanji; one- and two-character queries of both scripts; "the" is in more
// than 20,000 entries; words whose pattern starts with an accent group; single frequent letters
// and a short common word; İ, whose lower case (i and a combining dot) holds an i alone; two
// common words with a space between them, found in many rows.
inline const char* const kQueries[] = {"dog", "water", "computer", "いぬ", "たべる", "犬", "水", "日", "外科",
                                       "みず", "a", "e", "to", "ß", "the", "apple", "aero-", "asunder",
                                       "exaggeration", "s", "t", "sun", "İ", "of the", "to be"};

struct Kind {
    const char* name;
    int row;
};
inline const Kind kKinds[] = {{"begin with", SearchPattern::BeginWith},
                              {"equal", SearchPattern::Equal},
                              {"contain", SearchPattern::Contain}};

struct Filter {
    const char* name;
    QList<int> ids;
};
inline const Filter kFilters[] = {{"all", {}}, {"book 1", {1}}};

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace bench
