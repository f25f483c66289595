// Draws the program's pictures (toolbar icons, edition icons, splash pictures) as PNG files.
// Run by hand after changing a drawing:  draw_pictures <resources/pictures folder>
// Each picture is drawn with transparency; its mask (where one exists) is the black
// silhouette of the picture's visible pixels on white.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The output folder; main sets it from the first argument before any save, and save puts it in
// front of every file name.
QString g_out;

QImage canvas(int w, int h)
{
    // Each pixel starts at alpha 0, so whatever is not drawn stays transparent and becomes white
    // in maskOf.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void save(const QImage& img, const char* name)
{
    // For example, an output folder "pics" and the name "SpeakerPict" give "pics/SpeakerPict.png".
    // A failed write is only printed; main goes on and still returns 0.
    const QString path = g_out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!img.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Black where the picture shows, white elsewhere.
QImage maskOf(const QImage& img)
{
    // Alpha 128 or more turns black and below it white, so antialiased edge pixels fainter than
    // half go to the white side. The mask format has no alpha channel.
    QImage m(img.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            m.setPixel(x, y, qAlpha(img.pixel(x, y)) >= 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return m;
}

// Round toolbar button face.
void buttonFace(QPainter& p, const QRectF& r, QColor top, QColor bottom)
{
    // A vertical gradient from top to bottom fills the face; its outline is the bottom colour
    // darkened.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(140), 1.2));
    p.setBrush(g);
    p.drawEllipse(r);
    // soft highlight
    QRectF hl(r.left() + r.width() * 0.18, r.top() + r.height() * 0.06, r.width() * 0.64, r.height() * 0.42);
    QLinearGradient hg(hl.topLeft(), hl.bottomLeft());
    hg.setColorAt(0, QColor(255, 255, 255, 150));
    hg.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(hg);
    p.drawEllipse(hl);
}

QImage arrow(bool back, bool available)
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (available)
        buttonFace(p, QRectF(1.5, 1.5, 29, 29), QColor(120, 170, 235), QColor(30, 80, 170));
    else
        buttonFace(p, QRectF(1.5, 1.5, 29, 29), QColor(235, 235, 235), QColor(175, 175, 175));
    // The arrow points left, with its tip at (9, 16), its head from x 9 to 17 and its shaft from x
    // 17 to 24 between y 13 and 19.
    QPainterPath a;
    a.moveTo(9, 16);
    a.lineTo(17, 8.5);
    a.lineTo(17, 13);
    a.lineTo(24, 13);
    a.lineTo(24, 19);
    a.lineTo(17, 19);
    a.lineTo(17, 23.5);
    a.closeSubpath();
    // The forward arrow is the back arrow mirrored about x = 16: each x becomes 32 - x, so the tip
    // moves from 9 to 23.
    if (!back) {
        QTransform t;
        t.translate(32, 0);
        t.scale(-1, 1);
        a = t.map(a);
    }
    p.setPen(Qt::NoPen);
    // On the grey face of an unavailable button the arrow is a slightly translucent white.
    p.setBrush(available ? QColor(255, 255, 255) : QColor(250, 250, 250, 210));
    p.drawPath(a);
    return img;
}

QImage speaker()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(4, 12);
    body.lineTo(9, 12);
    body.lineTo(16, 5);
    body.lineTo(16, 27);
    body.lineTo(9, 20);
    body.lineTo(4, 20);
    body.closeSubpath();
    QLinearGradient g(0, 5, 0, 27);
    g.setColorAt(0, QColor(110, 110, 120));
    g.setColorAt(1, QColor(40, 40, 50));
    p.setPen(QPen(QColor(30, 30, 35), 1));
    p.setBrush(g);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 90, 190), 2.4, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree: each arc runs from -50 to +50 degrees, opening
    // to the right of the speaker, in three growing boxes.
    p.drawArc(QRectF(12, 10, 10, 12), -50 * 16, 100 * 16);
    p.drawArc(QRectF(11, 6, 16, 20), -50 * 16, 100 * 16);
    p.drawArc(QRectF(10, 2, 21, 28), -50 * 16, 100 * 16);
    return img;
}

QImage findClipboard()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // board
    p.setPen(QPen(QColor(110, 70, 30), 1));
    p.setBrush(QColor(190, 135, 75));
    p.drawRoundedRect(QRectF(3.5, 4.5, 20, 25), 2.5, 2.5);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(170, 170, 170), 0.8));
    p.drawRect(QRectF(6, 8, 15, 19));
    p.setPen(QPen(QColor(150, 150, 160), 1.2));
    // Draws lines at y 12, 15, 18 and 21; 24 is past the limit, so there are four lines.
    for (int y = 12; y <= 22; y += 3)
        p.drawLine(QPointF(8, y), QPointF(19, y));
    // clip
    p.setPen(QPen(QColor(90, 90, 95), 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRectF(9, 2, 9, 5), 1.5, 1.5);
    // magnifier
    p.setPen(QPen(QColor(40, 40, 45), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The handle goes down first so that the lens, drawn after it, covers its inner end.
    p.drawLine(QPointF(25, 25), QPointF(30, 30));
    p.setPen(QPen(QColor(40, 40, 45), 2));
    QRadialGradient lens(QPointF(21, 20), 6);
    lens.setColorAt(0, QColor(220, 240, 255, 230));
    lens.setColorAt(1, QColor(150, 200, 240, 230));
    p.setBrush(lens);
    p.drawEllipse(QPointF(21, 20), 6, 6);
    return img;
}

void windowShape(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(r, 2, 2);
    // The title bar is the top 5 units of the window, shaded from the top edge down.
    QLinearGradient tb(r.topLeft(), QPointF(r.left(), r.top() + 5));
    tb.setColorAt(0, QColor(200, 205, 215));
    tb.setColorAt(1, QColor(160, 165, 180));
    p.setBrush(tb);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 5));
}

QImage miniWindow()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    windowShape(p, QRectF(2.5, 3.5, 27, 22));
    p.setPen(QPen(QColor(150, 150, 160), 1));
    // Four text lines, at y 13, 16, 19 and 22, drawn under the arrow.
    for (int y = 13; y <= 22; y += 3)
        p.drawLine(QPointF(5, y), QPointF(27, y));
    // the window folds up to its search row
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 210));
    QPainterPath up;
    up.moveTo(16, 10);
    up.lineTo(23, 18);
    up.lineTo(19, 18);
    up.lineTo(19, 29);
    up.lineTo(13, 29);
    up.lineTo(13, 18);
    up.lineTo(9, 18);
    up.closeSubpath();
    p.drawPath(up);
    return img;
}

QImage iconize()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    windowShape(p, QRectF(2.5, 2.5, 21, 16));
    // small icon in the corner, with an arrow towards it
    p.setPen(QPen(QColor(120, 40, 20), 1));
    p.setBrush(QColor(220, 70, 40));
    p.drawRoundedRect(QRectF(20.5, 20.5, 10, 10), 2.5, 2.5);
    p.setPen(QPen(QColor(30, 110, 210), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 9), QPointF(17, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 210));
    QPainterPath head;
    // The head's tip is at (20, 20), the corner of the small icon, continuing the line from (9, 9)
    // to (17, 17).
    head.moveTo(20, 20);
    head.lineTo(12, 19);
    head.lineTo(19, 12);
    head.closeSubpath();
    p.drawPath(head);
    return img;
}

QImage prefsGeneral()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 130), 1));
    p.setBrush(QColor(255, 255, 255));
    QPainterPath page;
    page.moveTo(5.5, 2.5);
    page.lineTo(21.5, 2.5);
    page.lineTo(27.5, 8.5);
    page.lineTo(27.5, 29.5);
    page.lineTo(5.5, 29.5);
    page.closeSubpath();
    p.drawPath(page);
    p.setBrush(QColor(225, 225, 230));
    QPainterPath fold;
    fold.moveTo(21.5, 2.5);
    fold.lineTo(21.5, 8.5);
    fold.lineTo(27.5, 8.5);
    fold.closeSubpath();
    p.drawPath(fold);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 80, 170));
    p.drawText(QRectF(5, 9, 23, 18), Qt::AlignCenter, QStringLiteral("Aa"));
    return img;
}

// Draws two arcs of 140 degrees each, starting at 20 and 200 degrees, which leaves two 40 degree
// gaps. A head is drawn at the start of each arc. rotation turns the whole figure about c.
void circularArrows(QPainter& p, const QPointF& c, double r, double width, QColor colour, double rotation)
{
    p.save();
    p.translate(c);
    p.rotate(rotation);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF box(-r, -r, 2 * r, 2 * r);
    p.drawArc(box, 20 * 16, 140 * 16);
    p.drawArc(box, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int k = 0; k < 2; ++k) {
        // The angles 20 and 200 are where the arcs start. y is negated because image y runs down.
        // For r 8.5 and k 0, the tip is about (7.99, -2.91).
        const double a = (20 + 180 * k) * M_PI / 180.0;
        const QPointF tip(r * std::cos(a), -r * std::sin(a));
        // An arc runs counterclockwise from its start, so a head pointing along this tangent
        // points away from its own arc, and both arrows turn the same way.
        const QPointF dir(std::sin(a), std::cos(a)); // clockwise tangent
        const QPointF out(std::cos(a), -std::sin(a));
        QPainterPath head;
        // Each head is a triangle: its point lies 1.6 widths along the tangent and its base spans
        // 1.3 widths on each side of the arc.
        head.moveTo(tip + dir * width * 1.6);
        head.lineTo(tip + out * width * 1.3);
        head.lineTo(tip - out * width * 1.3);
        head.closeSubpath();
        p.drawPath(head);
    }
    p.restore();
}

QImage updatePref()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(13, 11), 16);
    g.setColorAt(0, QColor(150, 220, 130));
    g.setColorAt(1, QColor(40, 140, 50));
    p.setPen(QPen(QColor(30, 100, 40), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    circularArrows(p, QPointF(16, 16), 8.5, 3, Qt::white, 0);
    return img;
}

void globe(QPainter& p, const QRectF& r)
{
    QRadialGradient g(r.center() - QPointF(r.width() * 0.15, r.height() * 0.2), r.width() * 0.6);
    g.setColorAt(0, QColor(140, 200, 250));
    g.setColorAt(1, QColor(20, 80, 170));
    p.setPen(QPen(QColor(15, 55, 120), 1.2));
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.2));
    p.drawEllipse(QRectF(r.center().x() - r.width() * 0.2, r.top(), r.width() * 0.4, r.height()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.drawLine(QPointF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.3), QPointF(r.right() - r.width() * 0.08, r.top() + r.height() * 0.3));
    p.drawLine(QPointF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.7), QPointF(r.right() - r.width() * 0.08, r.top() + r.height() * 0.7));
}

QImage updateIcon(int frame)
{
    QImage img = canvas(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    globe(p, QRectF(10, 10, 44, 44));
    // Frame 1 draws the arrows unturned and any other frame turns them 90 degrees, so UpdateIcon1
    // and UpdateIcon2 differ only in where the arrows and their gaps lie.
    circularArrows(p, QPointF(32, 32), 27, 4, QColor(255, 150, 20), frame == 1 ? 0 : 90);
    return img;
}

// Rounded square book icon with the edition's colours; shape shared by the English editions.
QPainterPath iconShape(double size, double radius)
{
    QPainterPath path;
    // The square is inset 2 units on each side, so the 2-unit outline drawn over its edge stays
    // inside the picture.
    path.addRoundedRect(QRectF(2, 2, size - 4, size - 4), radius, radius);
    return path;
}

// Drawn on a 96-unit grid and scaled to size pixels.
QImage editionIcon(const QList<QColor>& stripes, const QString& a, const QString& b, double radius, bool japanese, int size)
{
    // All coordinates below are on the 96-unit grid. For size 64 the scale is 0.667, so a radius
    // of 18 becomes 12 pixels.
    const int s = 96;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / double(s), size / double(s));
    const QRectF all(0, 0, s, s);
    const QPainterPath shape = iconShape(s, radius);
    p.setClipPath(shape);
    if (japanese) {
        QLinearGradient g(0, 0, 0, s);
        g.setColorAt(0, QColor(255, 255, 255));
        g.setColorAt(1, QColor(228, 228, 232));
        p.fillRect(all, g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 16, 46));
        p.drawEllipse(QPointF(s * 0.5, s * 0.42), s * 0.27, s * 0.27);
    } else {
        // With three stripes each is 32 units wide. Each stripe is filled one unit wider so
        // neighbouring stripes overlap and no seam shows between them.
        const double w = double(s) / stripes.size();
        for (int i = 0; i < stripes.size(); ++i)
            p.fillRect(QRectF(i * w, 0, w + 1, s), stripes.at(i));
        QLinearGradient shade(0, 0, 0, s);
        shade.setColorAt(0, QColor(255, 255, 255, 70));
        shade.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillRect(all, shade);
    }
    // Clipping ends here, so the book, the letters and the outline are drawn without the rounded
    // square's clip.
    p.setClipping(false);
    // open book at the bottom
    p.setPen(QPen(QColor(60, 60, 70), 1.2));
    p.setBrush(QColor(255, 255, 250));
    QPainterPath left, right;
    left.moveTo(48, 66);
    left.cubicTo(38, 60, 26, 60, 16, 64);
    left.lineTo(16, 86);
    left.cubicTo(26, 82, 38, 82, 48, 88);
    left.closeSubpath();
    right.moveTo(48, 66);
    right.cubicTo(58, 60, 70, 60, 80, 64);
    right.lineTo(80, 86);
    right.cubicTo(70, 82, 58, 82, 48, 88);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    QFont f(japanese ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(japanese ? 28 : 30);
    p.setFont(f);
    p.setPen(japanese ? QColor(255, 255, 255) : QColor(255, 255, 255));
    if (japanese) {
        p.drawText(QRectF(0, s * 0.42 - 20, s, 40), Qt::AlignCenter, a);
    } else {
        p.setPen(QColor(20, 20, 30));
        p.drawText(QRectF(4, 8, s - 8, 46), Qt::AlignCenter, a);
    }
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    small.setBold(true);
    p.setFont(small);
    p.setPen(QColor(40, 40, 60));
    // The first two characters of b go on the left page and the two after the separator go on the
    // right: "EN-IT" gives "EN" and "IT".
    p.drawText(QRectF(16, 67, 32, 16), Qt::AlignCenter, b.left(2));
    p.drawText(QRectF(48, 67, 32, 16), Qt::AlignCenter, b.mid(3, 2));
    p.setPen(QPen(QColor(40, 40, 50, 200), 2));
    p.setBrush(Qt::NoBrush);
    // The outline goes last so that it lies over the background's edge.
    p.drawPath(shape);
    return img;
}

// The splash window's picture, also shown by the About window. The splash window is
// 495 x 219; the About window places an invisible link to the maker's site over the top
// right corner (x 348-496, y 20-47), so the address is drawn there.
QImage splash(const QString& title, const QString& subtitle, const QImage& icon, QColor accent)
{
    // The image is not cleared first; the background fill below sets every pixel.
    const int w = 495, h = 219;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(250, 250, 252));
    bg.setColorAt(1, QColor(224, 228, 236));
    p.fillRect(img.rect(), bg);
    p.fillRect(QRectF(0, 0, w, 6), accent);
    p.fillRect(QRectF(0, h - 6, w, 6), accent);

    QFont uf(QStringLiteral("DejaVu Sans"));
    uf.setPixelSize(12);
    p.setFont(uf);
    p.setPen(QColor(60, 90, 150));
    // The text box runs from x 348 to 482 and y 20 to 47, inside the area the About window covers
    // with its link, with the text set against its right edge.
    p.drawText(QRectF(348, 20, 134, 27), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("www.nuvrik.com"));

    // At (26, 58) the 88 x 88 icon reaches x 114, leaving a gap before the title starts at x 134.
    p.drawImage(QPointF(26, 58), icon);  // 88 x 88
    QFont tf(QStringLiteral("DejaVu Serif"));
    tf.setPixelSize(26);
    tf.setBold(true);
    p.setFont(tf);
    p.setPen(QColor(30, 35, 50));
    p.drawText(QRectF(134, 48, 345, 70), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
    // Any character at U+3000 or above picks the CJK font: the Japanese subtitle starts with such
    // a character, while the German one's highest is U+00F6, so it keeps DejaVu Sans.
    bool cjk = false;
    for (const QChar c : subtitle)
        cjk = cjk || c.unicode() >= 0x3000;
    QFont sf(cjk ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("DejaVu Sans"));
    sf.setPixelSize(16);
    p.setFont(sf);
    p.setPen(accent.darker(120));
    p.drawText(QRectF(134, 120, 345, 28), Qt::AlignLeft | Qt::AlignVCenter, subtitle);

    p.setPen(QColor(190, 195, 205));
    // The half-pixel y puts the 1-pixel line exactly on one pixel row, so it is not smeared over
    // two.
    p.drawLine(QPointF(26, 170.5), QPointF(w - 26, 170.5));
    QFont mf(QStringLiteral("DejaVu Sans"));
    mf.setPixelSize(11);
    p.setFont(mf);
    p.setPen(QColor(100, 105, 120));
    p.drawText(QRectF(26, 178, w - 52, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nuvrik Software"));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is made before the argument check because the font and text drawing
    // below need it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_pictures <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // mkpath makes the folder and any missing parents. Its result is not checked; a folder that
    // cannot be made shows up as the messages of each failed save.
    QDir().mkpath(g_out);

    const QImage backOn = arrow(true, true);
    save(backOn, "back_available");
    save(arrow(true, false), "back_unavailable");
    save(arrow(false, true), "forward_available");
    save(arrow(false, false), "forward_unavailable");
    save(maskOf(backOn), "back_forwardmask");

    const QImage sp = speaker();
    save(sp, "SpeakerPict");
    save(maskOf(sp), "SpeakerMask");
    const QImage fc = findClipboard();
    save(fc, "icon_find_clipboard");
    save(maskOf(fc), "icon_find_clipboard_mask");
    const QImage mw = miniWindow();
    save(mw, "icon_miniwindow");
    save(maskOf(mw), "icon_miniwindow_mask");
    const QImage ic = iconize();
    save(ic, "icon_iconize");
    save(maskOf(ic), "icon_iconize_mask");
    const QImage pg = prefsGeneral();
    save(pg, "PrefsGeneralIcon");
    save(maskOf(pg), "PrefsGeneralMask");
    const QImage up = updatePref();
    save(up, "UpdatePrefIcon");
    save(maskOf(up), "UpdatePrefMask");
    save(updateIcon(1), "UpdateIcon1");
    save(updateIcon(2), "UpdateIcon2");

    // Each edition's icon is a function of its size, so the same drawing is made fresh at 64 or 96
    // pixels and again at 88 for the splash pictures, not scaled from one image.
    const auto itaIcon = [](int size) { return editionIcon({QColor(0, 146, 70), QColor(245, 245, 245), QColor(206, 43, 55)}, QStringLiteral("A\u2194I"), QStringLiteral("EN-IT"), 18, false, size); };
    const auto deuIcon = [](int size) { return editionIcon({QColor(25, 25, 25), QColor(221, 0, 0), QColor(255, 206, 0)}, QStringLiteral("A\u2194D"), QStringLiteral("EN-DE"), 18, false, size); };
    const auto espIcon = [](int size) { return editionIcon({QColor(170, 21, 27), QColor(241, 191, 0), QColor(170, 21, 27)}, QStringLiteral("A\u2194E"), QStringLiteral("EN-ES"), 18, false, size); };
    const auto japIcon = [](int size) { return editionIcon({}, QStringLiteral("\u548C\u82F1"), QStringLiteral("JA-EN"), 26, true, size); };
    // The mini window pictures; Icona_Italiano is also shown in the update window's 70 x 70
    // canvas, in turn with the 64 x 64 update pictures.
    const QImage ita = itaIcon(64);
    const QImage deu = deuIcon(64);
    const QImage esp = espIcon(64);
    // The Japanese icon is drawn at 96 pixels, unlike the three others at 64.
    const QImage jap = japIcon(96);
    save(ita, "Icona_Italiano");
    save(deu, "Icona_Tedesco");
    save(esp, "Icona_Spagnolo");
    // One mask serves the three English editions: they share the size, the radius of 18 and the
    // book, so their silhouettes are the same. The Japanese icon, with radius 26 and size 96, gets
    // its own.
    save(maskOf(ita), "AppIconMask");
    save(jap, "Icona_Giapponese");
    save(maskOf(jap), "Icona_Giapponese_Mask");

    // Each splash gets its edition's icon at 88 pixels, the size of the slot that splash leaves
    // for it at (26, 58).
    save(splash(QStringLiteral("English-Italian Dictionary"), QStringLiteral("Dizionario Inglese-Italiano"), itaIcon(88), QColor(0, 146, 70)), "SplashScreen_ita");
    save(splash(QStringLiteral("English-German Dictionary"), QStringLiteral("W\u00F6rterbuch Englisch-Deutsch"), deuIcon(88), QColor(221, 0, 0)), "SplashScreen_deu");
    save(splash(QStringLiteral("English-Spanish Dictionary"), QStringLiteral("Diccionario Ingl\u00E9s-Espa\u00F1ol"), espIcon(88), QColor(170, 21, 27)), "SplashScreen_esp");
    save(splash(QStringLiteral("Japanese-English Dictionary"), QStringLiteral("\u548C\u82F1\u8F9E\u5178  Japanese \u2192 English"), japIcon(88), QColor(200, 16, 46)), "SplashScreen_jap");
    return 0;
}
