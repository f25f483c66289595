#pragma once
#include <QPixmap>
#include <QString>

// Pictures and text pages of the program's resources, by id, one accessor per item.
// A picture is read on first use and the same object is returned for the rest of the run
// (nullptr while it is missing: it is looked for again at every call). A text page is read
// once, also when it is missing or empty. release() drops everything; it runs by itself when
// the application object ends.
// Pictures and text pages have separate id numberings. Use pictures on the GUI thread;
// text pages may be read from any thread.
class Catalogue
{
public:
    // Picture by id (nullptr when missing) and text page by id ("" when missing).
    static QPixmap* picture(int id);
    static QString textPage(int id);

    // Gives a picture its shape: the mask picture, drawn at the top-left at its own size,
    // hides the picture's pixels where the mask is white or transparent. Drawing the same
    // mask again changes nothing.
    static void applyMask(QPixmap* picture, const QPixmap* mask);

    static void release();

    // Where the items are read from (default ":/catalogue"); the folder holds PICT/<id>.png
    // and TEXT/<id>.txt. Changing it drops what was read.
    static void setResourceRoot(const QString& root);
    static QString resourceRoot();
    // Number of reads from the resources so far.
    static int readCount();

    // Pictures
    static QPixmap* back_available(); // 213
    static QPixmap* back_unavailable(); // 214
    static QPixmap* forward_available(); // 216
    static QPixmap* forward_unavailable(); // 218
    static QPixmap* back_forwardmask(); // 215
    static QPixmap* SpeakerPict(); // 230
    static QPixmap* SpeakerMask(); // 229
    static QPixmap* icon_find_clipboard(); // 199
    static QPixmap* icon_find_clipboard_mask(); // 196
    static QPixmap* icon_miniwindow(); // 198
    static QPixmap* icon_miniwindow_mask(); // 194
    static QPixmap* icon_iconize(); // 197
    static QPixmap* icon_iconize_mask(); // 195
    static QPixmap* PrefsGeneralIcon(); // 190
    static QPixmap* PrefsGeneralMask(); // 191
    static QPixmap* UpdatePrefIcon(); // 174
    static QPixmap* UpdatePrefMask(); // 173
    static QPixmap* Icona_Italiano(); // 207
    static QPixmap* AppIconMask(); // 176
    static QPixmap* UpdateIcon1(); // 177
    static QPixmap* UpdateIcon2(); // 175
    static QPixmap* Icona_Tedesco(); // 205
    static QPixmap* Icona_Spagnolo(); // 206
    static QPixmap* Icona_Giapponese(); // 228
    static QPixmap* Icona_Giapponese_Mask(); // 227
    static QPixmap* SplashScreen_deu(); // 209
    static QPixmap* SplashScreen_esp(); // 210
    static QPixmap* SplashScreen_ita(); // 208
    static QPixmap* SplashScreen_jap(); // 224

    // Text pages
    static QString AbbreviationsLabel(); // 168
    static QString EGaE(); // 169
    static QString EGbE(); // 170
    static QString EGdE(); // 171
    static QString EGeE(); // 172
    static QString EGgE(); // 173
    static QString EGhE(); // 174
    static QString EGlE(); // 175
    static QString EGmE(); // 176
    static QString ESaE(); // 185
    static QString ESbE(); // 186
    static QString EScE(); // 187
    static QString ESdE(); // 188
    static QString ESeE(); // 189
    static QString ESfE(); // 190
    static QString ESgE(); // 191
    static QString EShE(); // 192
    static QString ESiE(); // 193
    static QString ESlE(); // 194
    static QString ESmE(); // 195
    static QString ESnE(); // 196
    static QString EIaE(); // 197
    static QString EIbE(); // 198
    static QString EIcE(); // 199
    static QString EIdE(); // 200
    static QString EIeE(); // 201
    static QString EIfE(); // 202
    static QString EIgE(); // 203
    static QString EIhE(); // 204
    static QString EIiE(); // 205
    static QString EIlE(); // 206
    static QString EImE(); // 207
    static QString EInE(); // 208
    static QString EIaI(); // 209
    static QString EIbI(); // 210
    static QString EIcI(); // 211
    static QString EIdI(); // 212
    static QString EIeI(); // 213
    static QString EIfI(); // 214
    static QString EIgI(); // 215
    static QString EIhI(); // 216
    static QString EIiI(); // 217
    static QString EIlI(); // 218
    static QString EImI(); // 219
    static QString EInI(); // 220
    static QString JEaE(); // 221
    static QString JEbE(); // 222
    static QString JEcE(); // 223
    static QString JEdE(); // 224
    static QString JEeE(); // 225
    static QString JEfE(); // 226
    static QString JEgE(); // 227
    static QString JEhE(); // 228
    static QString JEiE(); // 229
    static QString JElE(); // 230
    static QString JEmE(); // 231
    static QString JEnE(); // 232
};
