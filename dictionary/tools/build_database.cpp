// Builds the bundled dictionary database from Debian's EDICT and KANJIDIC files.
//   build_database <output.vdb> <edict> <compdic> <kanjidic>
#include "dictionary/DictionaryBuilder.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: build_database <output.vdb> <edict> <compdic> <kanjidic>\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const DictionaryBuilder::Stats stats = DictionaryBuilder::buildFromEdictFiles(args.at(1), args.at(2), args.at(3),
                                                                                       args.at(4));
        std::printf("database: %lld entries (%lld in the Phrase Book), %lld lines skipped, %lld ms\n",
                    static_cast<long long>(stats.entries), static_cast<long long>(stats.phrases),
                    static_cast<long long>(stats.skipped), static_cast<long long>(timer.elapsed()));
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "build_database: %s\n", e.what());
        return 1;
    }
    return 0;
}
