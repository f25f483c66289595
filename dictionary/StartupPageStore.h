#pragma once

#include "dictionary/PageHistory.h"

#include <QString>
#include <optional>

// The saved start-up page: the page the lookup window shows when it opens, kept between runs
// in a file of the per-edition support folder (Globals::kStartupFileNAME). The lookup window
// owns one; a page it loads enters the history through the window's one append path.
// The file format is not written yet: load() finds no page and save() keeps none.
class StartupPageStore
{
public:
    explicit StartupPageStore(const QString& filePath = QString()) : m_path(filePath) {}

    QString filePath() const { return m_path; }
    void setFilePath(const QString& filePath) { m_path = filePath; }

    // The kept page, or none.
    std::optional<PageRecord> load() const { return std::nullopt; }
    // Keeps page as the next start-up page; false when it was not kept.
    bool save(const PageRecord& page) const
    {
        Q_UNUSED(page);
        return false;
    }

private:
    QString m_path;
};
