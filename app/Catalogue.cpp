/*
 * Loads pictures and text pages by id from a resource folder into one process-wide cache guarded
 * by a single mutex. picture() and textPage() answer from the cache and read the resources only on
 * a miss, counting each such read. The cache owns the picture objects, while texts are kept by
 * value, empty ones included. The first picture loaded registers release() to run at application
 * shutdown, and release() and setResourceRoot() both empty the cache. The named accessors are
 * fixed-id wrappers over the two readers.
 */
#include "app/Catalogue.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function, which Store
// calls.
static void initCatalogueResources()
{
    Q_INIT_RESOURCE(catalogue);
}

namespace {

// The single cache behind every Catalogue call; each member is read or changed only while mutex is
// held.
struct Store
{
    // The resources are registered the first time the store is touched, before any path under root
    // is opened.
    Store() { initCatalogueResources(); }
    QMutex mutex;
    QString root = QStringLiteral(":/catalogue");
    QHash<int, QPixmap*> pictures;
    // An empty value still marks the page as read, so a missing or empty page is not read again.
    QHash<int, QString> texts; // present = loaded
    // Counts trips to the resources, including picture reads that found nothing.
    int reads = 0;
    bool releaseAtExit = false;  // release() is due when the application object ends
    // Resets releaseAtExit so that the next picture loaded after a clear registers the shutdown
    // release again.
    void clear()
    {
        releaseAtExit = false;
        qDeleteAll(pictures);
        pictures.clear();
        texts.clear();
    }
};

// A function-local static, built on first use; C++ makes that first construction thread-safe.
Store& store()
{
    static Store s;
    return s;
}

} // namespace

QPixmap* Catalogue::picture(int id)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    // value() gives nullptr for an absent id, and a missing picture is never stored, so each call
    // for it reads the resources again and counts.
    if (QPixmap* p = s.pictures.value(id))
        return p;
    ++s.reads;
    // For id 213 under the default root this opens ":/catalogue/PICT/213.png".
    QImage image(s.root + QStringLiteral("/PICT/%1.png").arg(id));
    if (image.isNull())
        return nullptr;
    QPixmap* p = new QPixmap(QPixmap::fromImage(image));
    if (!s.releaseAtExit) {
        // Pictures go with the application object, while their backing still exists.
        qAddPostRoutine(&Catalogue::release);
        s.releaseAtExit = true;
    }
    // The cache keeps ownership. Callers must not delete the pointer, and it stays valid only
    // until release() or setResourceRoot().
    s.pictures.insert(id, p);
    return p;
}

QString Catalogue::textPage(int id)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    // constFind, not value(), so that a stored empty string counts as a hit and is not read again.
    const auto it = s.texts.constFind(id);
    if (it != s.texts.constEnd())
        return it.value();
    ++s.reads;
    QString text;
    QFile f(s.root + QStringLiteral("/TEXT/%1.txt").arg(id));
    // A failed open leaves text empty, and that empty text is still stored.
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    s.texts.insert(id, text);
    return text;
}

// Builds a one-bit shape as large as the picture: bit 1 where the mask pixel has alpha ≥ 128 and
// gray < 128, bit 0 everywhere else. For example, (30,30,30, alpha 255) shows the pixel,
// (200,200,200) hides it, and any pixel with alpha 100 hides it.
void Catalogue::applyMask(QPixmap* picture, const QPixmap* mask)
{
    if (!picture || !mask || picture->isNull() || mask->isNull())
        return;
    // Black (opaque, dark) mask pixels show the picture; the rest hides it.
    QImage m = mask->toImage().convertToFormat(QImage::Format_ARGB32);
    // Index 1 is black, which matches QBitmap's color1, the value that keeps a pixel visible under
    // setMask.
    QImage shape(picture->size(), QImage::Format_MonoLSB);
    shape.setColorCount(2);
    shape.setColor(0, qRgb(255, 255, 255));
    shape.setColor(1, qRgb(0, 0, 0));
    // Everything starts hidden, so picture pixels beyond the mask's width or height stay hidden.
    shape.fill(0);
    const int w = qMin(picture->width(), m.width());
    const int h = qMin(picture->height(), m.height());
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = row[x];
            if (qAlpha(px) >= 128 && qGray(px) < 128)
                shape.setPixel(x, y, 1);
        }
    }
    // Replaces any earlier mask rather than combining with it, which is why applying the same mask
    // twice gives the same result.
    picture->setMask(QBitmap::fromImage(shape));
}

// Deletes every cached picture, so pointers handed out before this call must not be used
// afterwards.
void Catalogue::release()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.clear();
}

// The reset read count makes readCount() count only reads made under the new root.
void Catalogue::setResourceRoot(const QString& root)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.clear();
    s.root = root;
    s.reads = 0;
}

QString Catalogue::resourceRoot()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.root;
}

int Catalogue::readCount()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.reads;
}

// Every picture wrapper goes through picture(), so repeated calls return the same pointer once the
// file has been found.
QPixmap* Catalogue::back_available() { return picture(213); }
QPixmap* Catalogue::back_unavailable() { return picture(214); }
QPixmap* Catalogue::forward_available() { return picture(216); }
QPixmap* Catalogue::forward_unavailable() { return picture(218); }
QPixmap* Catalogue::back_forwardmask() { return picture(215); }
QPixmap* Catalogue::SpeakerPict() { return picture(230); }
QPixmap* Catalogue::SpeakerMask() { return picture(229); }
QPixmap* Catalogue::icon_find_clipboard() { return picture(199); }
QPixmap* Catalogue::icon_find_clipboard_mask() { return picture(196); }
QPixmap* Catalogue::icon_miniwindow() { return picture(198); }
QPixmap* Catalogue::icon_miniwindow_mask() { return picture(194); }
QPixmap* Catalogue::icon_iconize() { return picture(197); }
QPixmap* Catalogue::icon_iconize_mask() { return picture(195); }
QPixmap* Catalogue::PrefsGeneralIcon() { return picture(190); }
QPixmap* Catalogue::PrefsGeneralMask() { return picture(191); }
QPixmap* Catalogue::UpdatePrefIcon() { return picture(174); }
QPixmap* Catalogue::UpdatePrefMask() { return picture(173); }
QPixmap* Catalogue::Icona_Italiano() { return picture(207); }
QPixmap* Catalogue::AppIconMask() { return picture(176); }
QPixmap* Catalogue::UpdateIcon1() { return picture(177); }
QPixmap* Catalogue::UpdateIcon2() { return picture(175); }
QPixmap* Catalogue::Icona_Tedesco() { return picture(205); }
QPixmap* Catalogue::Icona_Spagnolo() { return picture(206); }
QPixmap* Catalogue::Icona_Giapponese() { return picture(228); }
QPixmap* Catalogue::Icona_Giapponese_Mask() { return picture(227); }
QPixmap* Catalogue::SplashScreen_deu() { return picture(209); }
QPixmap* Catalogue::SplashScreen_esp() { return picture(210); }
QPixmap* Catalogue::SplashScreen_ita() { return picture(208); }
QPixmap* Catalogue::SplashScreen_jap() { return picture(224); }

// Every text wrapper goes through textPage(), so each call after the first returns the stored
// string without reading the resources.
QString Catalogue::AbbreviationsLabel() { return textPage(168); }
QString Catalogue::EGaE() { return textPage(169); }
QString Catalogue::EGbE() { return textPage(170); }
QString Catalogue::EGdE() { return textPage(171); }
QString Catalogue::EGeE() { return textPage(172); }
QString Catalogue::EGgE() { return textPage(173); }
QString Catalogue::EGhE() { return textPage(174); }
QString Catalogue::EGlE() { return textPage(175); }
QString Catalogue::EGmE() { return textPage(176); }
QString Catalogue::ESaE() { return textPage(185); }
QString Catalogue::ESbE() { return textPage(186); }
QString Catalogue::EScE() { return textPage(187); }
QString Catalogue::ESdE() { return textPage(188); }
QString Catalogue::ESeE() { return textPage(189); }
QString Catalogue::ESfE() { return textPage(190); }
QString Catalogue::ESgE() { return textPage(191); }
QString Catalogue::EShE() { return textPage(192); }
QString Catalogue::ESiE() { return textPage(193); }
QString Catalogue::ESlE() { return textPage(194); }
QString Catalogue::ESmE() { return textPage(195); }
QString Catalogue::ESnE() { return textPage(196); }
QString Catalogue::EIaE() { return textPage(197); }
QString Catalogue::EIbE() { return textPage(198); }
QString Catalogue::EIcE() { return textPage(199); }
QString Catalogue::EIdE() { return textPage(200); }
QString Catalogue::EIeE() { return textPage(201); }
QString Catalogue::EIfE() { return textPage(202); }
QString Catalogue::EIgE() { return textPage(203); }
QString Catalogue::EIhE() { return textPage(204); }
QString Catalogue::EIiE() { return textPage(205); }
QString Catalogue::EIlE() { return textPage(206); }
QString Catalogue::EImE() { return textPage(207); }
QString Catalogue::EInE() { return textPage(208); }
QString Catalogue::EIaI() { return textPage(209); }
QString Catalogue::EIbI() { return textPage(210); }
QString Catalogue::EIcI() { return textPage(211); }
QString Catalogue::EIdI() { return textPage(212); }
QString Catalogue::EIeI() { return textPage(213); }
QString Catalogue::EIfI() { return textPage(214); }
QString Catalogue::EIgI() { return textPage(215); }
QString Catalogue::EIhI() { return textPage(216); }
QString Catalogue::EIiI() { return textPage(217); }
QString Catalogue::EIlI() { return textPage(218); }
QString Catalogue::EImI() { return textPage(219); }
QString Catalogue::EInI() { return textPage(220); }
QString Catalogue::JEaE() { return textPage(221); }
QString Catalogue::JEbE() { return textPage(222); }
QString Catalogue::JEcE() { return textPage(223); }
QString Catalogue::JEdE() { return textPage(224); }
QString Catalogue::JEeE() { return textPage(225); }
QString Catalogue::JEfE() { return textPage(226); }
QString Catalogue::JEgE() { return textPage(227); }
QString Catalogue::JEhE() { return textPage(228); }
QString Catalogue::JEiE() { return textPage(229); }
QString Catalogue::JElE() { return textPage(230); }
QString Catalogue::JEmE() { return textPage(231); }
QString Catalogue::JEnE() { return textPage(232); }
