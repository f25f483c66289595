/*
 * Starts the Qt application, shows one label reading "Dictionary", and runs its event loop until
 * it quits.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication a(argc, argv);
    QLabel l("Dictionary");
    l.show();
    return a.exec();
}
