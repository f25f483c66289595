#include <gtest/gtest.h>
#include <QGuiApplication>
#include <cstdlib>

// Entry point of the tests of the widget-free libraries: a GUI application without widgets.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qapp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
