/*
 * Reads theme font families, point sizes and text colours through a replaceable ThemeSource, by
 * default Qt's system fonts and the application palette, and caches them in the static fields.
 * SetThemeProperties refreshes the group named by a change code and uses fixed fallbacks when the
 * source is unavailable or reports nothing. installChangeWatcher puts an event filter on the
 * application so that font and palette change events call SetThemeProperties with the matching
 * codes. The fields keep their initial empty, zero or black values until SetThemeProperties first
 * runs.
 */
#include "controls/AppearanceModule.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPalette>

QString AppearanceModule::ThemeSystemFont;
int AppearanceModule::ThemeSystemFontSize = 0;
QString AppearanceModule::ThemeSmallSystemFont;
int AppearanceModule::ThemeSmallSystemFontSize = 0;
QString AppearanceModule::ThemeSmallEmphasizedSystemFont;
int AppearanceModule::ThemeSmallEmphasizedSystemFontSize = 0;
QString AppearanceModule::ThemeViewsFont;
int AppearanceModule::ThemeViewsFontSize = 0;
int AppearanceModule::ThemeMenuItemFontSize = 0;
QColor AppearanceModule::ThemeTextColorActive = QColor(0, 0, 0);
QColor AppearanceModule::ThemeTextColorInactive = QColor(0, 0, 0);
QColor AppearanceModule::ThemeTextColorPressed = QColor(0, 0, 0);

namespace {
// The default source, which is available only once an application object exists.
class QtThemeSource : public AppearanceModule::ThemeSource
{
public:
    bool available() const override { return QCoreApplication::instance() != nullptr; }

    // The small emphasized font is the smallest readable font made bold. An unknown id gives a
    // font with an empty family.
    static QFont themeFont(int id)
    {
        switch (id) {
        case 0:
            return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        case 1:
            return QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
        case 2: {
            QFont f = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
            f.setBold(true);
            return f;
        }
        case 3:
            return QApplication::font("QAbstractItemView");
        case 101:
            return QApplication::font("QMenu");
        default:
            return QFont(QString());
        }
    }
    static bool known(int id) { return id == 0 || id == 1 || id == 2 || id == 3 || id == 101; }

    // font and size check known first, so an unknown id yields an empty family or 0 without
    // building a font.
    QString font(int id) const override { return known(id) ? themeFont(id).family() : QString(); }
    int size(int id) const override
    {
        if (!known(id))
            return 0;
        const QFont f = themeFont(id);
        // pointSize is -1 for a font sized in pixels, and that case reports 0 so callers fall
        // back.
        return f.pointSize() > 0 ? f.pointSize() : 0;
    }
    QColor textColor(int id) const override
    {
        const QPalette p = QGuiApplication::palette();
        switch (id) {
        case 1:
            return p.color(QPalette::Active, QPalette::WindowText);
        case 2:
            return p.color(QPalette::Disabled, QPalette::WindowText);
        case 17:
            return p.color(QPalette::Active, QPalette::HighlightedText);
        default:
            return QColor(0, 0, 0);
        }
    }
};

// There is one default source for the process; g_source overrides it while it is non-null.
QtThemeSource g_qtSource;
AppearanceModule::ThemeSource* g_source = nullptr;

class ThemeWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == QCoreApplication::instance()) {
            if (e->type() == QEvent::ApplicationFontChange) {
                AppearanceModule::SetThemeProperties(QStringLiteral("sysf"));
                AppearanceModule::SetThemeProperties(QStringLiteral("ssfn"));
                AppearanceModule::SetThemeProperties(QStringLiteral("vfnt"));
            } else if (e->type() == QEvent::ApplicationPaletteChange) {
                AppearanceModule::SetThemeProperties(QStringLiteral("thme"));
            }
        }
        // Returning false lets the application still process the change events itself.
        return false;
    }
};
} // namespace

AppearanceModule::ThemeSource* AppearanceModule::setThemeSource(ThemeSource* source)
{
    // Returns the previous effective source, which is the default when none was set, so a test can
    // pass it back to restore the old behaviour.
    ThemeSource* previous = themeSource();
    g_source = source;
    return previous;
}

AppearanceModule::ThemeSource* AppearanceModule::themeSource()
{
    return g_source ? g_source : &g_qtSource;
}

QString AppearanceModule::TBGetThemeFont(int id)
{
    return themeSource()->font(id);
}

QString AppearanceModule::TBGetThemeFont(int id, const QString& fallback)
{
    // An unavailable source is not asked at all. An available one that reports an empty family
    // also yields the fallback.
    if (!themeSource()->available())
        return fallback;
    const QString name = TBGetThemeFont(id);
    return name.isEmpty() ? fallback : name;
}

int AppearanceModule::TBGetThemeSize(int id)
{
    return themeSource()->size(id);
}

int AppearanceModule::TBGetThemeSize(int id, int fallback)
{
    if (!themeSource()->available())
        return fallback;
    // 0 means unknown and is replaced: a views font sized in pixels reports 0 and becomes 16.
    const int size = TBGetThemeSize(id);
    return size == 0 ? fallback : size;
}

QColor AppearanceModule::themeColor(const QColor& c)
{
    // Each 16-bit component keeps its high-order byte.
    const QRgba64 wide = c.rgba64();
    // Alpha is dropped, so the result is opaque. For example, a component of 0x8080 becomes 0x80
    // (128).
    const int r = wide.red() >> 8, g = wide.green() >> 8, b = wide.blue() >> 8;
    if (r == 255 && g == 255 && b == 255)
        return QColor(255, 255, 254);
    return QColor(r, g, b);
}

QColor AppearanceModule::TBGetThemeTextColorActive()
{
    return themeColor(themeSource()->textColor(1));
}

QColor AppearanceModule::TBGetThemeTextColorInactive()
{
    return themeColor(themeSource()->textColor(2));
}

QColor AppearanceModule::TBGetThemeTextColorPressed()
{
    return themeColor(themeSource()->textColor(17));
}

void AppearanceModule::SetThemeProperties(const QString& code)
{
    // Families fall back to Baskerville. Sizes fall back to 0 for the system font and to 16 for
    // the small and views fonts.
    const QString baskerville = QStringLiteral("Baskerville");
    const bool all = code.isEmpty();
    if (all || code == QLatin1String("sysf")) {
        ThemeSystemFont = TBGetThemeFont(0, baskerville);
        ThemeSystemFontSize = TBGetThemeSize(0, 0);
    }
    if (all || code == QLatin1String("ssfn")) {
        ThemeSmallEmphasizedSystemFont = TBGetThemeFont(2, baskerville);
        ThemeSmallSystemFont = TBGetThemeFont(1, baskerville);
        ThemeSmallEmphasizedSystemFontSize = TBGetThemeSize(2, 16);
        ThemeSmallSystemFontSize = TBGetThemeSize(1, 16);
    }
    if (all || code == QLatin1String("vfnt")) {
        ThemeViewsFont = TBGetThemeFont(3, baskerville);
        ThemeViewsFontSize = TBGetThemeSize(3, 16);
    }
    if (all || code == QLatin1String("thme")) {
        ThemeTextColorActive = TBGetThemeTextColorActive();
        ThemeTextColorInactive = TBGetThemeTextColorInactive();
        ThemeTextColorPressed = TBGetThemeTextColorPressed();
    }
    // This sits outside every group, so even an unrecognised code refreshes the menu item size.
    ThemeMenuItemFontSize = TBGetThemeSize(101, 0);
}

void AppearanceModule::installChangeWatcher()
{
    // At most one watcher exists. It is parented to the application, so it is deleted with it, and
    // its destroyed signal clears the pointer so that a later call can install a new one.
    static QObject* watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new ThemeWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
    QObject::connect(watcher, &QObject::destroyed, [] { watcher = nullptr; });
}
