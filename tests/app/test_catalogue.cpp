/*
 * Tests the Catalogue of pictures and text pages, which are looked up by number under a resource
 * root. Pictures are cached as one shared object once found, while a missing picture is looked for
 * again on each call; text pages are read once even when missing or empty. readCount shows how
 * many files were read, so the tests can tell cache hits from reads. The fixture points the
 * catalogue at the shipped resources before and after each test, and ScratchResources moves it to
 * an empty temporary folder that tests fill one file at a time.
 */
#include "TestApp.h"
#include "app/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString kShipped = QStringLiteral(":/catalogue");

class CatalogueTest : public ::testing::Test
{
protected:
    // Setting the root on both sides means no test starts on, or leaves behind, a scratch root set
    // by ScratchResources.
    void SetUp() override { Catalogue::setResourceRoot(kShipped); }
    void TearDown() override { Catalogue::setResourceRoot(kShipped); }
};

// An empty resource folder that tests fill item by item.
class ScratchResources
{
public:
    // Makes the PICT and TEXT folders that pictures and text pages are read from and points the
    // catalogue at them; it does not set the root back, which the fixture's TearDown does.
    ScratchResources()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("PICT"));
        QDir(m_dir.path()).mkpath(QStringLiteral("TEXT"));
        Catalogue::setResourceRoot(m_dir.path());
    }
    // Files are named by id: addPicture(213, ...) writes PICT/213.png, the file back_available
    // reads.
    void addPicture(int id, const QImage& image) { image.save(m_dir.path() + QStringLiteral("/PICT/%1.png").arg(id)); }
    void addText(int id, const QByteArray& text)
    {
        // Writing again to an id replaces the file's content, which the caching tests rely on.
        QFile f(m_dir.path() + QStringLiteral("/TEXT/%1.txt").arg(id));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

private:
    QTemporaryDir m_dir;
};

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST_F(CatalogueTest, PictureAccessorReturnsTheSameObject)
{
    QPixmap* a = Catalogue::back_available();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isNull());
    // readCount counts the files the catalogue has read, so an unchanged count shows that the
    // later lookups came from the cache.
    const int reads = Catalogue::readCount();
    EXPECT_EQ(Catalogue::back_available(), a);
    // back_available and picture(213) are the same entry, so both give one object.
    EXPECT_EQ(Catalogue::picture(213), a);
    EXPECT_EQ(Catalogue::readCount(), reads); // not read again
    EXPECT_NE(Catalogue::UpdateIcon1(), Catalogue::UpdateIcon2());
}

TEST_F(CatalogueTest, EveryPictureOfThisEditionIsShipped)
{
    // Each accessor is called once; a null result stops the test at the first missing picture.
    QPixmap* (*const pictures[])() = {
        &Catalogue::back_available, &Catalogue::back_unavailable, &Catalogue::forward_available,
        &Catalogue::forward_unavailable, &Catalogue::back_forwardmask, &Catalogue::SpeakerPict, &Catalogue::SpeakerMask,
        &Catalogue::icon_find_clipboard, &Catalogue::icon_find_clipboard_mask, &Catalogue::icon_miniwindow,
        &Catalogue::icon_miniwindow_mask, &Catalogue::icon_iconize, &Catalogue::icon_iconize_mask,
        &Catalogue::PrefsGeneralIcon, &Catalogue::PrefsGeneralMask, &Catalogue::UpdatePrefIcon, &Catalogue::UpdatePrefMask,
        &Catalogue::Icona_Italiano, &Catalogue::AppIconMask, &Catalogue::UpdateIcon1, &Catalogue::UpdateIcon2,
        &Catalogue::Icona_Tedesco, &Catalogue::Icona_Spagnolo, &Catalogue::Icona_Giapponese,
        &Catalogue::Icona_Giapponese_Mask, &Catalogue::SplashScreen_deu, &Catalogue::SplashScreen_esp,
        &Catalogue::SplashScreen_ita, &Catalogue::SplashScreen_jap};
    for (auto accessor : pictures) {
        QPixmap* p = accessor();
        ASSERT_NE(p, nullptr);
        EXPECT_GT(p->width(), 0);
    }
    // Pictures and their masks have the same size.
    EXPECT_EQ(Catalogue::back_available()->size(), Catalogue::back_forwardmask()->size());
    EXPECT_EQ(Catalogue::Icona_Italiano()->size(), Catalogue::AppIconMask()->size());
    EXPECT_EQ(Catalogue::Icona_Giapponese()->size(), Catalogue::Icona_Giapponese_Mask()->size());
    EXPECT_EQ(Catalogue::SpeakerPict()->size(), Catalogue::SpeakerMask()->size());
    // The splash pictures fill the splash window (495 x 219) and fit the About window's canvas.
    for (auto accessor : {&Catalogue::SplashScreen_deu, &Catalogue::SplashScreen_esp, &Catalogue::SplashScreen_ita,
                          &Catalogue::SplashScreen_jap})
        EXPECT_EQ(accessor()->size(), QSize(495, 219));
    // Icona_Italiano alternates with the update pictures in the update window's 70 x 70 canvas.
    EXPECT_EQ(Catalogue::Icona_Italiano()->size(), Catalogue::UpdateIcon1()->size());
    EXPECT_LE(Catalogue::Icona_Italiano()->width(), 70);
    EXPECT_LE(Catalogue::Icona_Italiano()->height(), 70);
    // The other editions' mini window pictures take AppIconMask as their mask.
    EXPECT_EQ(Catalogue::Icona_Tedesco()->size(), Catalogue::AppIconMask()->size());
    EXPECT_EQ(Catalogue::Icona_Spagnolo()->size(), Catalogue::AppIconMask()->size());
    // The pictures of the other masks match their masks too.
    EXPECT_EQ(Catalogue::icon_find_clipboard()->size(), Catalogue::icon_find_clipboard_mask()->size());
    EXPECT_EQ(Catalogue::icon_miniwindow()->size(), Catalogue::icon_miniwindow_mask()->size());
    EXPECT_EQ(Catalogue::icon_iconize()->size(), Catalogue::icon_iconize_mask()->size());
    EXPECT_EQ(Catalogue::PrefsGeneralIcon()->size(), Catalogue::PrefsGeneralMask()->size());
    EXPECT_EQ(Catalogue::UpdatePrefIcon()->size(), Catalogue::UpdatePrefMask()->size());
}

TEST_F(CatalogueTest, PictureAndTextIdsAreSeparate)
{
    // 173 names the picture UpdatePrefMask and the text page EGgE.
    QPixmap* mask = Catalogue::UpdatePrefMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(Catalogue::picture(173), mask);
    EXPECT_EQ(Catalogue::EGgE(), Catalogue::textPage(173));
    EXPECT_FALSE(Catalogue::EGgE().isEmpty());
    // Each id in this list names both a picture and a text page, and each is found on its own.
    const int shared[] = {174, 175, 176, 190, 191, 194, 195, 196, 197, 198, 199, 205, 206, 207, 208, 209, 210, 224, 227, 228, 229, 230};
    for (int id : shared) {
        EXPECT_NE(Catalogue::picture(id), nullptr) << id;
        EXPECT_FALSE(Catalogue::textPage(id).isEmpty()) << id;
    }
}

TEST_F(CatalogueTest, MissingPictureIsLookedForAgainAtEveryCall)
{
    ScratchResources res;
    const int before = Catalogue::readCount();
    // With nothing in the scratch folder, each call tries the file again: two calls, two reads.
    EXPECT_EQ(Catalogue::back_available(), nullptr);
    EXPECT_EQ(Catalogue::back_available(), nullptr);
    EXPECT_EQ(Catalogue::readCount(), before + 2);
    res.addPicture(213, solid(4, 3, Qt::red));
    QPixmap* p = Catalogue::back_available();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size(), QSize(4, 3));
    EXPECT_EQ(Catalogue::back_available(), p);
    // Once found, the picture is kept, so the fourth call reads nothing and the count stays at
    // before + 3.
    EXPECT_EQ(Catalogue::readCount(), before + 3);
}

TEST_F(CatalogueTest, TextPageIsReadOnceEvenWhenMissingOrEmpty)
{
    ScratchResources res;
    const int before = Catalogue::readCount();
    // The first call finds no file 168 and keeps an empty text, so adding the file afterwards
    // changes nothing.
    EXPECT_EQ(Catalogue::AbbreviationsLabel(), QString());
    res.addText(168, "<jee>late</jee>");
    EXPECT_EQ(Catalogue::AbbreviationsLabel(), QString()); // kept: not read again
    EXPECT_EQ(Catalogue::readCount(), before + 1);

    // An empty file is kept the same way: the later content of 221 is not seen, and the count
    // rises by one only.
    res.addText(221, "");
    EXPECT_EQ(Catalogue::JEaE(), QString());
    res.addText(221, "changed");
    EXPECT_EQ(Catalogue::JEaE(), QString());
    EXPECT_EQ(Catalogue::readCount(), before + 2);

    // Two calls for a page that is found read it once, for three reads in all since before.
    res.addText(222, "Caption\nhttp://example.org/\nTip");
    EXPECT_EQ(Catalogue::JEbE(), QStringLiteral("Caption\nhttp://example.org/\nTip"));
    EXPECT_EQ(Catalogue::JEbE(), QStringLiteral("Caption\nhttp://example.org/\nTip"));
    EXPECT_EQ(Catalogue::readCount(), before + 3);
}

TEST_F(CatalogueTest, ReleaseDropsWhatWasRead)
{
    ScratchResources res;
    res.addText(169, "first");
    EXPECT_EQ(Catalogue::EGaE(), QStringLiteral("first"));
    res.addText(169, "second");
    // release drops the cached text, so the next call reads the file again and sees the new
    // content.
    Catalogue::release();
    EXPECT_EQ(Catalogue::EGaE(), QStringLiteral("second"));
}

TEST_F(CatalogueTest, MaskGivesThePictureItsShapeAndIsIdempotent)
{
    ScratchResources res;
    res.addPicture(213, solid(4, 2, QColor(10, 20, 30)));
    // In the mask, black pixels at (0, 0) and (3, 1) keep the picture opaque there with its own
    // colour, and white pixels make it fully transparent, as the checks below show.
    QImage mask(4, 2, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    mask.setPixel(3, 1, qRgb(0, 0, 0));
    res.addPicture(215, mask);

    QPixmap* pic = Catalogue::back_available();
    ASSERT_NE(pic, nullptr);
    Catalogue::applyMask(pic, Catalogue::back_forwardmask());
    const QImage once = pic->toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(once.pixel(0, 0)), 255);
    EXPECT_EQ(once.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(qAlpha(once.pixel(3, 1)), 255);
    EXPECT_EQ(qAlpha(once.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(once.pixel(3, 0)), 0);

    // Applying the mask a second time to the already shaped picture leaves it unchanged.
    Catalogue::applyMask(Catalogue::back_available(), Catalogue::back_forwardmask());
    EXPECT_EQ(Catalogue::back_available()->toImage().convertToFormat(QImage::Format_ARGB32), once);
    // The shape stays for every later user of the shared picture.
    EXPECT_EQ(Catalogue::back_available(), pic);

    Catalogue::applyMask(nullptr, Catalogue::back_forwardmask()); // no picture: nothing happens
    // A null mask leaves the picture as it was, as the comparison below checks.
    Catalogue::applyMask(pic, nullptr);
    EXPECT_EQ(pic->toImage().convertToFormat(QImage::Format_ARGB32), once);
}

TEST_F(CatalogueTest, ShippedLinkPagesHaveCaptionAddressAndTooltip)
{
    // Each shipped link page is three lines: a caption, an http or https address that QUrl accepts
    // in strict mode, and a tooltip, all in ASCII.
    QString (*const pages[])() = {&Catalogue::JEaE, &Catalogue::JEbE, &Catalogue::JEcE, &Catalogue::JEdE,
                                  &Catalogue::JEeE, &Catalogue::JEfE, &Catalogue::JEgE, &Catalogue::JEhE,
                                  &Catalogue::JEiE, &Catalogue::JElE, &Catalogue::JEmE, &Catalogue::JEnE,
                                  &Catalogue::EGaE, &Catalogue::EGmE, &Catalogue::ESaE, &Catalogue::ESnE,
                                  &Catalogue::EIaE, &Catalogue::EInE, &Catalogue::EIaI, &Catalogue::EInI};
    for (auto page : pages) {
        const QString text = page();
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << text.toStdString();
        EXPECT_FALSE(lines[0].isEmpty());
        const QUrl url(lines[1], QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << lines[1].toStdString();
        EXPECT_TRUE(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        EXPECT_FALSE(lines[2].isEmpty());
        for (QChar c : text)
            EXPECT_LT(c.unicode(), 128) << "link pages are plain ASCII";
    }
}
