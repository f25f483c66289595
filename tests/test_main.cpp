#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // Tests never need a display (test discovery runs this binary at build time); the offscreen
    // platform keeps its options (a screen of a given size).
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); !platform || std::strncmp(platform, "offscreen", 9) != 0)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
