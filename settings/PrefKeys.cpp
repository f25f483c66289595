/*
 * Pairs each preference key constant with the kind its value is stored as, in the header's
 * declaration order, so that code can go through every key and the kind it expects.
 */
#include "settings/PrefKeys.h"

const QList<PrefKeys::Info>& PrefKeys::all()
{
    // A function-local static list is built only on the first call, and every later call returns
    // that same list without building it again.
    static const QList<Info> table = {
        {WINleft, PrefKind::Int32},
        {WINtop, PrefKind::Int32},
        {WINwidth, PrefKind::Int32},
        {WINheight, PrefKind::Int32},
        {ICONtop, PrefKind::Int32},
        {ICONleft, PrefKind::Int32},
        {NewEntryTOP, PrefKind::Int32},
        {NewEntryLEFT, PrefKind::Int32},
        {NewEntryExampleTOP, PrefKind::Int32},
        {NewEntryExampleLEFT, PrefKind::Int32},
        {UnfoundedWordsTOP, PrefKind::Int32},
        {UnfoundedWordsLEFT, PrefKind::Int32},
        {UnfoundedWordsWIDTH, PrefKind::Int32},
        {UnfoundedWordsHEIGHT, PrefKind::Int32},
        {WINshowAbbr, PrefKind::Boolean},
        {WINkindOfSearch, PrefKind::Int32},
        {LastPanel, PrefKind::Int32},
        {VOICEindex, PrefKind::Int32},
        {VOICErate, PrefKind::Double},
        {MainWDTextFont, PrefKind::String},
        {MainWDTextSize, PrefKind::Int32},
        {AutoCheckForUpdates, PrefKind::Boolean},
        {LastUpdateCheck, PrefKind::Date},
        {selectedDictionaries, PrefKind::IntList},
        {UnfoundedWords, PrefKind::StringList},
    };
    // The reference stays valid for the program's whole run because the table is static.
    return table;
}
