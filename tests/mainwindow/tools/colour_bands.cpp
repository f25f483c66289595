// Prints where a colour shows on the screen inside a rectangle, for the desktop tests that click
// a link of a page: one line "top bottom left right" per band of rows holding pixels of that
// colour (each channel within 12 of it; a gap of a few rows, as under a line's brackets, does not
// end a band), the topmost band first; nothing when there is none.
// Usage: colour_bands RED GREEN BLUE X Y WIDTH HEIGHT
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 8 || !QGuiApplication::primaryScreen())
        return 2;
    int v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = std::atoi(argv[i + 1]);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, v[3], v[4], v[5], v[6]).toImage();
    const auto near = [&](QRgb p) {
        return std::abs(qRed(p) - v[0]) <= 12 && std::abs(qGreen(p) - v[1]) <= 12 && std::abs(qBlue(p) - v[2]) <= 12;
    };
    constexpr int kGap = 4;
    int top = -1, bottom = -1, left = 0, right = 0;
    for (int y = 0; y <= shot.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; y < shot.height() && x < shot.width(); ++x) {
            if (near(shot.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (top >= 0 && (y - bottom > kGap || y == shot.height())) {
            std::printf("%d %d %d %d\n", v[4] + top, v[4] + bottom, v[3] + left, v[3] + right);
            top = -1;
        }
        if (first < 0)
            continue;
        if (top < 0) {
            top = y;
            left = first;
            right = last;
        }
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return 0;
}
