#pragma once
#include <QColor>
#include <QString>

// Theme fonts, sizes and text colours of the desktop, with fixed fallbacks where the theme
// gives nothing. Theme font ids: 0 system, 1 small system, 2 small emphasized system, 3 views,
// 101 menu items; text colour ids: 1 active, 2 inactive, 17 pressed.
class AppearanceModule
{
public:
    // Where the theme values come from; the default reads Qt's system fonts and palette.
    // Tests install their own. A source that is not available gives every fallback.
    class ThemeSource
    {
    public:
        virtual ~ThemeSource() = default;
        virtual bool available() const = 0;
        virtual QString font(int id) const = 0;    // "" when unknown
        virtual int size(int id) const = 0;        // 0 when unknown
        virtual QColor textColor(int id) const = 0;
    };
    static ThemeSource* setThemeSource(ThemeSource* source); // not owned; nullptr: the default
    static ThemeSource* themeSource();

    static QString ThemeSystemFont;
    static int ThemeSystemFontSize;
    static QString ThemeSmallSystemFont;
    static int ThemeSmallSystemFontSize;
    static QString ThemeSmallEmphasizedSystemFont;
    static int ThemeSmallEmphasizedSystemFontSize;
    static QString ThemeViewsFont;
    static int ThemeViewsFontSize;
    static int ThemeMenuItemFontSize;
    static QColor ThemeTextColorActive;
    static QColor ThemeTextColorInactive;
    static QColor ThemeTextColorPressed;

    // Refreshes the properties of one change code ("sysf", "ssfn", "vfnt", "thme"); "" all.
    // The menu item size is refreshed for every code.
    static void SetThemeProperties(const QString& code);

    static QString TBGetThemeFont(int id);
    static QString TBGetThemeFont(int id, const QString& fallback);
    static int TBGetThemeSize(int id);
    static int TBGetThemeSize(int id, int fallback);
    static QColor TBGetThemeTextColorActive();
    static QColor TBGetThemeTextColorInactive();
    static QColor TBGetThemeTextColorPressed();

    // Refreshes the properties when the application's font ("sysf", "ssfn", "vfnt") or palette
    // ("thme") changes. Call once after the application object exists.
    static void installChangeWatcher();

    // 8-bit components (the high-order byte of each 16-bit one); pure white is kept as
    // (255, 255, 254).
    static QColor themeColor(const QColor& c);
};
