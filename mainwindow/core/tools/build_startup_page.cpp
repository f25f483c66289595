// Composes the edition's default start-up page from the bundled database.
//   build_startup_page <database.vdb> <output file> <edition code>
// The page is an ordinary result page of the lookup, and every entry also carries a link that
// opens the entry-modification sheet: "    [<dictionary>] " followed by the link text in the
// modify-link colour, so that the result view finds the entry by counting "] S".
#include "dictionary/EIdb.h"
#include "dictionary/PageHistory.h"
#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"
#include "mainwindow/core/StartupPageFile.h"
#include "platform/SafeFile.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

// The query of the page and how it matches ("begin with").
const char* const kQuery = "日本";
const char* const kModifyLink = "Suggest a correction";
const char* const kFont = "Baskerville";
constexpr int kFontSize = 16;

// Inserts a modify-entry line after each entry's search links, shifting the runs behind it.
void addModifyLinks(ResultPage& page, const QList<ResultRow>& rows, const ResultPageTexts& texts)
{
    const QColor linkColor(146, 146, 147);
    QList<int> linkEnds;
    for (const CStyleRun& run : page.styles.StyleRun)
        if (run.TextColor == linkColor)
            linkEnds.append(run.Start + run.Length);
    if (linkEnds.size() != rows.size())
        throw std::runtime_error("unexpected page layout");

    QByteArray text = page.text;
    QList<CStyleRun> runs = page.styles.StyleRun;
    for (qsizetype i = linkEnds.size() - 1; i >= 0; --i) {
        const int at = linkEnds.at(i);
        const QByteArray label = QByteArray() + ResultPageText::kCR + ResultPageText::kTab
                               + ResultPageText::label(texts.shownBookName(rows.at(i).bookName).toUtf8());
        const QByteArray link(kModifyLink);
        for (CStyleRun& run : runs)
            if (run.Start >= at)
                run.Start += int(label.size() + link.size());
        CStyleRun labelRun(at + 2, int(label.size()) - 2);   // after CR and tab, as the lookup's label
        labelRun.TextFont = QString::fromLatin1(kFont);
        labelRun.TextSize = kFontSize;
        labelRun.TextColor = texts.labelColor;
        labelRun.Italic = true;
        CStyleRun linkRun(at + int(label.size()), int(link.size()));
        linkRun.TextFont = QString::fromLatin1(kFont);
        linkRun.TextSize = kFontSize;
        linkRun.TextColor = QColor(147, 147, 147);
        runs.append(labelRun);
        runs.append(linkRun);
        text.insert(at, label + link);
    }
    std::stable_sort(runs.begin(), runs.end(), [](const CStyleRun& a, const CStyleRun& b) { return a.Start < b.Start; });
    page.text = text;
    page.styles.StyleRun = runs;
    page.styles.deOverlap();
    page.styleBlock = page.styles.BinaryData();
}

} // namespace

int main(int argc, char** argv)
{
    // Style runs number their fonts through the font database, which needs a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: build_startup_page <database.vdb> <output> <edition>\n");
        return 2;
    }
    try {
        EIdb db;
        db.Open(args.at(1));
        const QString query = QString::fromUtf8(kQuery);
        const int count = StartupPageFile::editionDefaultCount(args.at(3));
        const Database::Page found = SearchPattern::select(db.database(), query, SearchPattern::BeginWith, {});
        QList<ResultRow> rows;
        for (const Database::Row& r : found.rows) {
            if (rows.size() == count)
                break;
            rows.append({r.at(0), r.at(2), r.at(3), r.at(4)});
        }
        if (rows.size() != count) {
            std::fprintf(stderr, "build_startup_page: %lld entries found, %d needed\n", qlonglong(rows.size()), count);
            return 1;
        }
        const ResultPageTexts texts;
        ResultPage page = composeResultPage(rows, SearchPattern::makePattern(query), SearchPattern::BeginWith, texts,
                                            QString::fromLatin1(kFont), kFontSize);
        addModifyLinks(page, rows, texts);

        StartupPage out;
        out.hasPage = true;
        out.text = page.text;
        out.styleBase64 = PageRecord::encodeStyleBlock(page.styleBlock);
        out.items = page.entries.values();
        out.items.append(query);
        QString error;
        if (!SafeFile::writeFile(args.at(2), StartupPageFormat::encode(out), &error)) {
            std::fprintf(stderr, "build_startup_page: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("start-up page: %d entries\n", count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "build_startup_page: %s\n", e.what());
        return 1;
    }
    return 0;
}
