#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

class NuvrikPrefs;

// The preferences window's decisions that need no window: which rows the panes show, what OK
// stores, what Restore puts back, and the Update pane's status line.
namespace PreferencesLogic {

enum Page { General = 0, Speech = 1, Update = 2 };

// The page to open on for a stored LastPanel; anything but 0, 1, 2 opens General.
int pageToShow(int storedPage);

// --- General pane ----------------------------------------------------------------------
// The size list, in numeric order.
const QStringList& sizeRows();
// Row of text in the size list (searched from the top: the list is not in string order); -1.
int sizeRow(const QString& text);
// A family name without the foundry that the font database adds when several foundries
// make a family of that name ("Nimbus Sans [URW ]" is "Nimbus Sans").
QString familyName(const QString& fontName);
// The font list: each family once (foundries folded together), in byte order of its UTF-8
// name (capitals first).
QStringList fontRows(const QStringList& installedFamilies);
// The row to select for a wanted font: the font itself, else the fallback, else the family
// the result view really draws with (resolvedFamily), each by its family name; -1 when none
// of them is listed.
int fontRow(const QStringList& rows, const QString& wanted, const QString& fallback, const QString& resolvedFamily);
constexpr const char* kInitialFont = "Baskerville";
constexpr const char* kInitialSize = "16";

// --- Speech pane -----------------------------------------------------------------------
constexpr int kMinRate = 1;
constexpr int kMaxRate = 350;
constexpr int kInitialRate = 175;
// The slider's value for a channel's rate (kept within the slider's range).
int sliderRate(double channelRate);
// The sentence Try speaks.
QString tryText(const QString& voiceName);

// --- Update pane -----------------------------------------------------------------------
// The check box as the pane shows it: the stored setting, or on while no preference file exists.
bool autoCheckShown(const NuvrikPrefs& prefs, bool preferenceFileExists);
// "Status: " with the time of the last check, or "never run." when none has run.
QString lastCheckLine(const NuvrikPrefs& prefs);
// "Status: " with the message of a check's result code.
QString resultLine(int code);
// The update timer's mode for an automatic-checking setting (2 repeating, 0 off).
int timerMode(bool autoCheck);

// --- OK --------------------------------------------------------------------------------
// What the three panes hold when OK is pressed.
struct Choices
{
    bool autoCheck = false;
    int voiceRow = -1;         // selected row of the voice list; -1 none
    int rate = kInitialRate;
    bool fontListFilled = false;
    bool fontChosen = false;   // the user chose the font (in the list, or by Restore)
    QString font;              // the chosen font's name
    QString sizeText;          // text of the size list ("" without a selection)
    int page = General;
};
// Stores the choices in the order AutoCheckForUpdates, VOICEindex, VOICErate, MainWDTextFont,
// MainWDTextSize, LastPanel. The font and size are stored only while the font list is filled,
// the font only when the user chose one (the row the list opens on may merely stand in for a
// font that is not installed), and never as an empty name or a size below 1: the stored value
// then stays.
void store(NuvrikPrefs& prefs, const Choices& choices);

} // namespace PreferencesLogic
