// Builds the bundled dictionary database from Debian's EDICT and KANJIDIC files.
//   build_database [--times=N] <output.vdb> <edict> <compdic> <kanjidic>
// --times=N writes every entry N times (a dictionary N times the size, for measuring lookups).
#include "dictionary/DictionaryBuilder.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int times = 1;
    if (args.size() > 1 && args.at(1).startsWith(QStringLiteral("--times="))) {
        times = args.at(1).mid(8).toInt();
        args.removeAt(1);
    }
    if (args.size() != 5 || times < 1) {
        std::fprintf(stderr, "usage: build_database [--times=N] <output.vdb> <edict> <compdic> <kanjidic>\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const DictionaryBuilder::Stats stats = DictionaryBuilder::buildFromEdictFiles(args.at(1), args.at(2), args.at(3),
                                                                                       args.at(4), times);
        std::printf("database: %lld entries (%lld in the Phrase Book), %lld lines skipped, %lld ms\n",
                    static_cast<long long>(stats.entries), static_cast<long long>(stats.phrases),
                    static_cast<long long>(stats.skipped), static_cast<long long>(timer.elapsed()));
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "build_database: %s\n", e.what());
        return 1;
    }
    return 0;
}
