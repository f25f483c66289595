#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class PrefStringArray;

// The stored words not found, as the words-not-found window shows and empties them.
class UnfoundWordsList
{
public:
    explicit UnfoundWordsList(std::shared_ptr<PrefStringArray> words);

    // The words in stored order (none without a list).
    QStringList words() const;
    int count() const;
    // Empties the stored list itself, so that quitting stores it empty.
    void clear();

    // The count as the window shows it: the number followed by " items".
    static QString countLabel(int count);

private:
    std::shared_ptr<PrefStringArray> m_words;
};
