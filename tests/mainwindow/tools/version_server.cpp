// The publisher's server for the desktop tests: on 127.0.0.1, it answers every request with a
// version file that offers version 903. Prints its port on a line, then serves until it is ended.
// Usage: version_server
#include "tests/platform/ScriptedHttpServer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = "<jedictionary><english><lastversion>903</lastversion>"
                            "<downloadurl>http://download.test/dictionary</downloadurl>"
                            "<titletext>Version 903</titletext><infotext>A newer version.</infotext>"
                            "</english></jedictionary>";
    const ScriptedHttpServer server(
        {"HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body});
    if (server.port() == 0)
        return 1;
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
