#pragma once

#include "settings/PrefValue.h"

#include <QList>

// Every key the program keeps in its preference store, with its kind.
// All live in the section kVersion of the file kFileName in the per-edition preferences folder.
class PrefKeys
{
public:
    static constexpr const char* kFileName = "Preferences_02";
    static constexpr const char* kVersion = "685";

    // Window places (Int32; a value of 0 or less in the top/height key means "none stored").
    static constexpr const char* WINleft = "WINleft";
    static constexpr const char* WINtop = "WINtop";
    static constexpr const char* WINwidth = "WINwidth";
    static constexpr const char* WINheight = "WINheight";
    static constexpr const char* ICONtop = "ICONtop";
    static constexpr const char* ICONleft = "ICONleft";
    static constexpr const char* NewEntryTOP = "NewEntryTOP";
    static constexpr const char* NewEntryLEFT = "NewEntryLEFT";
    static constexpr const char* NewEntryExampleTOP = "NewEntryExampleTOP";
    static constexpr const char* NewEntryExampleLEFT = "NewEntryExampleLEFT";
    static constexpr const char* UnfoundedWordsTOP = "UnfoundedWordsTOP";
    static constexpr const char* UnfoundedWordsLEFT = "UnfoundedWordsLEFT";
    static constexpr const char* UnfoundedWordsWIDTH = "UnfoundedWordsWIDTH";
    static constexpr const char* UnfoundedWordsHEIGHT = "UnfoundedWordsHEIGHT";

    static constexpr const char* WINshowAbbr = "WINshowAbbr";                  // Boolean
    static constexpr const char* WINkindOfSearch = "WINkindOfSearch";          // Int32, 0..3
    static constexpr const char* LastPanel = "LastPanel";                      // Int32
    static constexpr const char* VOICEindex = "VOICEindex";                    // Int32, from 1
    static constexpr const char* VOICErate = "VOICErate";                      // Double (or Int32), read as Double
    static constexpr const char* MainWDTextFont = "MainWDTextFont";            // String, read as String
    static constexpr const char* MainWDTextSize = "MainWDTextSize";            // Int32
    static constexpr const char* AutoCheckForUpdates = "AutoCheckForUpdates";  // Boolean
    static constexpr const char* LastUpdateCheck = "LastUpdateCheck";          // Date; total seconds 0 = never
    static constexpr const char* selectedDictionaries = "selectedDictionaries"; // PrefsIntArray
    static constexpr const char* UnfoundedWords = "UnfoundedWords";            // PrefStringArray

    // First-run values set by the start-up.
    static constexpr const char* kFirstRunFont = "Baskerville";
    static constexpr qint32 kFirstRunTextSize = 16;

    struct Info {
        const char* key;
        PrefKind kind;
    };
    // The whole table, in the order above.
    static const QList<Info>& all();
};
