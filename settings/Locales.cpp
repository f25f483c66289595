/*
 * Supplies user-visible texts as a namespace of zero-argument functions, each returning a QString.
 * Each function pairs a fixed key, "Locales." followed by its own name, with a built-in English
 * text and asks Localizer::lookup for the result, so the English text always travels along as the
 * second argument. Before any lookup, a namespace-scope object registers the compiled Qt resource
 * named locales during static initialization. A table of name, function and default triples, read
 * through entries() and entryCount(), lets other code walk the 132 looked-up texts without naming
 * each function.
 */
#include "settings/Locales.h"

#include "platform/Localizer.h"

// Kept at global scope, outside both namespaces below, because Q_INIT_RESOURCE declares and calls
// an extern function whose name is derived from the resource name. That declaration has to be in
// the global namespace for the linker to match it with the function generated from the resource
// file.
static void initLocaleResources()
{
    // The argument is the base name of the .qrc resource file, written as a bare token rather than
    // a string, so renaming that file means changing this token. Registration is what lets
    // ":"-prefixed paths reach the compiled-in files in builds where the resource is not
    // registered automatically, as with static libraries.
    Q_INIT_RESOURCE(locales);
}

namespace {
// Exists only for its constructor, so that a namespace-scope instance triggers resource
// registration without any caller having to remember to do it.
struct LocaleResourcesInit
{
    // Runs during dynamic initialization of this translation unit. The order of that
    // initialization across translation units is unspecified, so static initializers in other
    // files that read the locales resource cannot rely on this having run first.
    LocaleResourcesInit() { initLocaleResources(); }
};
// Const and never read; defining it is what forces the constructor above to run. Removing it
// leaves the resource unregistered unless some other code calls Q_INIT_RESOURCE for it.
const LocaleResourcesInit localeResourcesInit;

// Shared by every accessor below. The key is a narrow string treated as Latin-1, and the default
// is a null-terminated UTF-16 array. Both are wrapped into Qt types, and whatever
// Localizer::lookup returns is passed straight back. Nothing is cached here, so each call to an
// accessor repeats the lookup and sees whatever lookup returns at that moment.
QString lookupText(const char* key, const char16_t* englishDefault)
{
    // QLatin1String only views the key bytes, so the key must outlive the call, which string
    // literals do. fromUtf16 is called without a length, so it reads up to the terminating zero;
    // every d_ array below is a string literal and so carries one.
    return Localizer::lookup(QLatin1String(key), QString::fromUtf16(englishDefault));
}
} // namespace

namespace Locales {

// The d_ arrays hold the built-in English text for each key. Being static constexpr gives them
// internal linkage and storage for the whole run, so their addresses can sit in kEntries and stay
// valid. Texts such as this one carry %-tokens (%a here) that are returned unchanged. Nothing in
// this file replaces them, and a translation that drops a token loses whatever would be put in its
// place where the text is used.
static constexpr char16_t d_kMENUApple[] = u"About %a";
// Constant names follow the key, not ordinary casing: this one has a lower-case f while its
// neighbours use File, and the key string below copies that spelling exactly. A translation stored
// under differently cased text is not the one asked for.
static constexpr char16_t d_kMENUfile[] = u"File";
static constexpr char16_t d_kMENUFileCheckUpdates[] = u"Check for Updates";
static constexpr char16_t d_kMENUFileClose[] = u"Close";
static constexpr char16_t d_kMENUFileQuit[] = u"Quit %a";
static constexpr char16_t d_kMENUEdit[] = u"Edit";
static constexpr char16_t d_kMENUEditUndo[] = u"Undo";
static constexpr char16_t d_kMENUEditCut[] = u"Cut";
static constexpr char16_t d_kMENUEditCopy[] = u"Copy";
static constexpr char16_t d_kMENUEditPaste[] = u"Paste";
static constexpr char16_t d_kMENUEditClear[] = u"Clear";
static constexpr char16_t d_kMENUEditSelectAll[] = u"Select All";
static constexpr char16_t d_kMENUEditSpeak[] = u"Speak";
static constexpr char16_t d_kMENUEditFind[] = u"Find in Field";
static constexpr char16_t d_kMENUEditFindAgain[] = u"Find in Field Again";
static constexpr char16_t d_kMENUEditPreferences[] = u"Preferences...";
static constexpr char16_t d_kMENUEditFindClipboard[] = u"Find Clipboard";
// The window-group keys are numbered 0 to 3, with Iconize declared between 2 and 3. Numeric
// suffixes therefore do not follow declaration order, and code walking kEntries sees declaration
// order, not numeric order.
static constexpr char16_t d_klabelmenuwindow0[] = u"Window";
static constexpr char16_t d_klabelmenuwindow1[] = u"Zoom";
static constexpr char16_t d_klabelmenuwindow2[] = u"Minimize";
static constexpr char16_t d_klabelmenuwindowIconize[] = u"Iconize";
static constexpr char16_t d_klabelmenuwindow3[] = u"Bring All to Front";
// Here %a comes before the word, while in the About and Quit texts it sits elsewhere, so token
// position is part of each text and a translation may move it.
static constexpr char16_t d_kMENUHelpManual2[] = u"%a Help";
static constexpr char16_t d_kMENUFileVisitUs[] = u"Visit Nuvrik";
static constexpr char16_t d_kMainWDFindWordsThatLABEL[] = u"find words that:";
// The three kindOfSearch texts are numbered 1 to 3. Nothing here ties them to any index, so code
// that maps a choice to one of these functions must keep that mapping itself.
static constexpr char16_t d_kMainWDkindOfSearchPOP1[] = u"begin with";
static constexpr char16_t d_kMainWDkindOfSearchPOP2[] = u"equal";
static constexpr char16_t d_kMainWDkindOfSearchPOP3[] = u"contain";
static constexpr char16_t d_kMainWDFindBTN[] = u"Find";
static constexpr char16_t d_kMainWDChooseDictFileLABEL[] = u"In:";
// The chooseDictFile texts are declared in the order POP1, POP4, POP2, POP3, so the suffix, not
// the position, identifies each one.
static constexpr char16_t d_kMainWDchooseDictFilePOP1[] = u"all the dictionaries";
static constexpr char16_t d_kMainWDchooseDictFilePOP4[] = u"some dictionaries";
// Two different tokens, %f and %d, appear in the Found texts, and the next text holds both. A
// translation of it must keep both tokens, and whatever substitution happens later has to handle
// each one separately.
static constexpr char16_t d_kMainWDFoundLABEL[] = u"Found: %f";
static constexpr char16_t d_kMainWDFoundTooManyLABEL[] = u"Found %f, displayed %d";
static constexpr char16_t d_kMainWDBackRecent[] = u"Back";
static constexpr char16_t d_kMainWDForwardRecent[] = u"Forward";
// Several keys share their English text with other keys (Speak, Find Clipboard, Iconize, Find, OK,
// Cancel). They stay separate keys so each can receive its own translation; merging them would
// force one wording on every use.
static constexpr char16_t d_kMainWDSpeakHELPTAG[] = u"Speak";
static constexpr char16_t d_kMainWDFindClipboardHELPTAG[] = u"Find Clipboard";
static constexpr char16_t d_kMainWDCollapseHELPTAG[] = u"MiniWindow";
static constexpr char16_t d_kMainWDIconizeTAG[] = u"Iconize";
static constexpr char16_t d_kMainWindowSpeakErrorTEXT[] = u"An error occured trying to speak the text.";
static constexpr char16_t d_kMainWDchooseDictFilePOP2[] = u"Phrase Book";
static constexpr char16_t d_kMainWDchooseDictFilePOP3[] = u"Main Dictionary";
// Even a service name is looked up like any other text, so a locale may still replace it.
static constexpr char16_t d_kGoogleSearch[] = u"Google";
static constexpr char16_t d_kGoogleImagesSearch[] = u"Images";
// This group's OK, Cancel, All and None texts repeat words used elsewhere. Each still has its own
// key, so changing one translation leaves the others untouched.
static constexpr char16_t d_kSelectDictionariesWDTITLE[] = u"Select the Dictionaries";
static constexpr char16_t d_kSelectDictionariesWDOkLABEL[] = u"OK";
static constexpr char16_t d_kSelectDictionariesWDCancelLABEL[] = u"Cancel";
static constexpr char16_t d_kSelectDictionariesWDSelectAllLABEL[] = u"All";
static constexpr char16_t d_kSelectDictionariesWDDeselectAllLABEL[] = u"None";
// Unlike the rest, the three Find window names start with FindWD and no k. The keys repeat that
// spelling, giving Locales.FindWDTITLE and so on.
static constexpr char16_t d_FindWDTITLE[] = u"Find in Field";
static constexpr char16_t d_FindWDFindBUTTON[] = u"Find";
static constexpr char16_t d_FindWDCancelBUTTON[] = u"Cancel";
static constexpr char16_t d_kPreferencesWDTitle[] = u"%a Preferences";
static constexpr char16_t d_kPrefWDTextOptionsGRP[] = u"General";
static constexpr char16_t d_kPrefWDSpeechGRP[] = u"Speech";
static constexpr char16_t d_kPrefWDVersionGRP[] = u"Updates";
// The ampersand stays in the text. In Qt labels and actions it marks the following letter as a
// keyboard mnemonic, and a doubled && shows a literal ampersand. Translations should therefore
// keep one single & before a letter of their own.
static constexpr char16_t d_kPrefWDShowTextAsTEXT[] = u"Show &text as:";
static constexpr char16_t d_kPrefWDShowTextSizeTEXT[] = u"&Size:";
static constexpr char16_t d_kPrefWDVoiceLABEL[] = u"Voices:";
static constexpr char16_t d_kPrefWDSpeedLABEL[] = u"Speed:";
static constexpr char16_t d_kPrefWDTryBTN[] = u"Try";
static constexpr char16_t d_kPrefWDAllowCHK[] = u"Check for new versions";
static constexpr char16_t d_kPrefWDCheckBTN[] = u"Check Now";
// Long texts like this one contain no line breaks, so wrapping depends on whatever displays them.
static constexpr char16_t d_kPrefWDDescriptTEXT[] = u"This application can periodically check for new versions to let you take advantage of new and updated features. Checking require a network connection. No personal information about you is sent.";
// The trailing space is returned as part of the text. If this text is joined to another string,
// that space is the only separator between them.
static constexpr char16_t d_kPrefWDStatusTEXT[] = u"Status: ";
// This text and the next two read as fragments rather than full sentences, so their meaning
// depends on the text they are joined with where they are used.
static constexpr char16_t d_kPrefWDLastCheckTEXT[] = u"version checking was last run at";
static constexpr char16_t d_kPrefWDLastCheckPrefixTEXT[] = u"on";
static constexpr char16_t d_kPrefWDNeverUpdatedTEXT[] = u"never run.";
static constexpr char16_t d_kVersChecResWDrestoreBTN[] = u"Restore Initial Settings";
static constexpr char16_t d_kPrefWDSaveBTN[] = u"OK";
static constexpr char16_t d_kPrefWDCancelBTN[] = u"Cancel";
// The eight ErrMsg texts are numbered 1 to 8 and start in lower case. Their numbers are part of
// the keys, so reordering these lines changes only the order in kEntries, not which key a number
// maps to.
static constexpr char16_t d_kPrefWDErrMsg1TEXT[] = u"error during connection.";
static constexpr char16_t d_kPrefWDErrMsg2TEXT[] = u"no updates available.";
static constexpr char16_t d_kPrefWDErrMsg3TEXT[] = u"version file error.";
static constexpr char16_t d_kPrefWDErrMsg4TEXT[] = u"Open Transport not installed.";
static constexpr char16_t d_kPrefWDErrMsg5TEXT[] = u"error opening connection.";
static constexpr char16_t d_kPrefWDErrMsg6TEXT[] = u"site address not found.";
static constexpr char16_t d_kPrefWDErrMsg7TEXT[] = u"connection dropped.";
// Like the status text, this one ends in a space that fromUtf16 keeps and the accessor returns as
// is.
static constexpr char16_t d_kPrefWDErrMsg8TEXT[] = u"unknown error. ";
// The three CheckUpdates texts are declared in the order 2, NoUpdates, unnumbered. Rely on the
// text stored under each key, not on the suffix, to know which outcome it describes.
static constexpr char16_t d_kMENUFileCheckUpdatesErrorTEXT2[] = u"Your software is up to date.";
static constexpr char16_t d_kMENUFileCheckUpdatesNoUpdatesTEXT[] = u"There is no update available. You have the latest version of %a.";
static constexpr char16_t d_kMENUFileCheckUpdatesErrorTEXT[] = u"Un error occured.";
static constexpr char16_t d_kMessageAlertSendEmail[] = u"You are not connected to the Internet.";
static constexpr char16_t d_kExplanationAlertSendEmail[] = u"This operation cannot be accomplished because your computer isn\u2019t connected to the Internet.";
// These three VersChecRes button texts are declared here, while kVersChecResWDrestoreBTN sits
// among the Pref texts above. The key prefix, not the position, groups them.
static constexpr char16_t d_kVersChecResWDokBTN[] = u"Download";
static constexpr char16_t d_kVersChecResWDcancBTN[] = u"Later";
static constexpr char16_t d_kVersChecResWDdisableBTN[] = u"Disable Checking";
static constexpr char16_t d_kNewModifyEntryWDTitle[] = u"Suggest New Entry";
static constexpr char16_t d_kNewModifyEntryWDLabel1[] = u"Suggest new entry for";
// The entry-suggestion texts name languages in their defaults. Each language has its own key
// (Label1, Label1bis, Label1tris) rather than one text with a token, so adding a language means
// adding a constant, an accessor and a table row.
static constexpr char16_t d_kNewModifyEntryWDWordLabel1[] = u"English entry:";
static constexpr char16_t d_kNewModifyEntryWDTranslateLabel1[] = u"Italian translation:";
static constexpr char16_t d_kNewModifyEntryWDTranslateLabel1bis[] = u"German translation:";
static constexpr char16_t d_kNewModifyEntryWDTranslateLabel1tris[] = u"Spanish translation:";
static constexpr char16_t d_kNewModifyEntryWDKeysLabel[] = u"More keys:";
static constexpr char16_t d_kNewModifyEntryWDKeysInfo[] = u"Enter here eventually words not included in the other two fields (for example plural versions of a term). They will not sown in the result but help the searching. The words has to be separated by spaces.";
static constexpr char16_t d_kNewModifyEntryWDAbbreviations[] = u"Abbreviations to use in translation field:";
static constexpr char16_t d_kNewModifyEntryWDSubmitButton[] = u"Submit";
static constexpr char16_t d_kNewModifyEntryWDCancelButton[] = u"Cancel";
static constexpr char16_t d_kNewModifyEntryWDButton1[] = u"Suggest New Entry...";
static constexpr char16_t d_kNewModifyEntryWDButton2[] = u"Show Unfounded Words";
static constexpr char16_t d_kNewEntryWDexampleBTNCaption[] = u"Example";
// \r is a carriage return used as a line break, and \r\r leaves an empty line. The escaped double
// quotes become plain quote characters. QString keeps \r as a character, so how it renders depends
// on whatever shows the text.
static constexpr char16_t d_kNewEntryWDAlertMessage[] = u"To send an entry suggestion to our language experts please be sure to fill either the \"Word\" and the \"Transation\" fields.\r\rThank you.";
// The three kconstant texts read as names of dictionary collections, one per key, each looked up
// like any other text.
static constexpr char16_t d_kconstantAmericanSlang[] = u"American Slang";
static constexpr char16_t d_kconstantInternet[] = u"Internet Words\r";
static constexpr char16_t d_kconstantIngleseCommerciale[] = u"Business English";
static constexpr char16_t d_kUnfoundTITLE[] = u"Unfound Words";
static constexpr char16_t d_kUnfoundedWordsClearListBTN[] = u"Clear List";
// Begins with a space, so it can follow a number or another text without a separator of its own; a
// translation should keep that leading space.
static constexpr char16_t d_kBuildDBWDRecordLABEL[] = u" items";
// The whole default is the token %a, so with no translation the returned text is that token alone.
static constexpr char16_t d_kAboutBoxWDTITLE[] = u"%a";
static constexpr char16_t d_kAboutBoxWDDefaultBUTTON[] = u"OK";
static constexpr char16_t d_kAboutBoxWDcreditsBTN[] = u"Credits...";
static constexpr char16_t d_kAboutBoxWDCopryrightTEXT[] = u"This application uses the EDICT, COMPDIC and KANJIDIC dictionary files. These files are the property of the Electronic Dictionary Research and Development Group, and are used in conformance with the Group's licence, Creative Commons Attribution-ShareAlike 3.0 (www.edrdg.org).";
static constexpr char16_t d_kCreditsWDtitle[] = u"Credits";
static constexpr char16_t d_kCreditsWDokBTN[] = u"OK";
// Lines are separated by \r and blocks by \r\r. The JE variant below repeats this text minus one
// block, and the two are looked up under separate keys.
static constexpr char16_t d_kCreditsWDcreditsTEXT[] = u"Software Engineering\rNuvrik Software Team\r\rQuality Engineering\rNuvrik Quality Team\r\rSoftware Design\rNuvrik Design Team\r\rWritten by\rNuvrik Language Team\r\rSpecial Thanks to:\rOur families and friends, and all our beta testers and users for their numerous suggestions and advice";
static constexpr char16_t d_kCreditsWDcreditsTEXTJE[] = u"Software Engineering\rNuvrik Software Team\r\rQuality Engineering\rNuvrik Quality Team\r\rSoftware Design\rNuvrik Design Team\r\rSpecial Thanks to:\rOur families and friends, and all our beta testers and users for their numerous suggestions and advice";
// Looked up like display text, so a locale can supply a different value. It is returned as a plain
// QString, not a QUrl.
static constexpr char16_t d_OurSiteURL[] = u"http://www.nuvrik.com/";
// Both dictionary-name texts contain the %l token and share one default. Separate keys let locales
// word them differently.
static constexpr char16_t d_kNameDictionaryJE[] = u"%l Dictionary";
static constexpr char16_t d_kNameDictionary[] = u"%l Dictionary";
// Each language name is its own key, so a locale can render every name in its own language.
static constexpr char16_t d_kLangItalian[] = u"Italian";
static constexpr char16_t d_kLangEnglish[] = u"English";
static constexpr char16_t d_kLangSpanish[] = u"Spanish";
static constexpr char16_t d_kLangGerman[] = u"German";
static constexpr char16_t d_kLangJapanese[] = u"Japanese";
// kLangCurrent and kLangCurrent2 both default to English. A locale can give them different values,
// and nothing in this file relates them to the language names above.
static constexpr char16_t d_kLangCurrent[] = u"English";
static constexpr char16_t d_kLangCurrent2[] = u"English";
// The following texts are failure messages and their buttons. The two Quit buttons share a default
// but not a key, so they can be translated independently.
static constexpr char16_t d_kSorryValentinaWasNotInitializedTEXT[] = u"Sorry, Valentina was not initialized.";
static constexpr char16_t d_kSorryValentinaWasNotInitializedTEXT2[] = u"Please try to open the application again.";
static constexpr char16_t d_kSorryValentinaWasNotInitializedBTN[] = u"Quit";
static constexpr char16_t d_kSorryNoAvailableDictsQuitBTN[] = u"Quit";
// Uses \r\r to leave a blank line between its two sentences.
static constexpr char16_t d_kErrorPref[] = u"An error occured reading the preferences file.\r\rPlease relaunch the application.";

// Each accessor is a one-line call to lookupText, with a key equal to "Locales." plus the
// function's own name and the matching d_ default. Renaming a function does not change its key:
// the literal must be edited too, or lookups keep asking for the old key.
QString kMENUApple() { return lookupText("Locales.kMENUApple", d_kMENUApple); }
QString kMENUfile() { return lookupText("Locales.kMENUfile", d_kMENUfile); }
QString kMENUFileCheckUpdates() { return lookupText("Locales.kMENUFileCheckUpdates", d_kMENUFileCheckUpdates); }
QString kMENUFileClose() { return lookupText("Locales.kMENUFileClose", d_kMENUFileClose); }
QString kMENUFileQuit() { return lookupText("Locales.kMENUFileQuit", d_kMENUFileQuit); }
QString kMENUEdit() { return lookupText("Locales.kMENUEdit", d_kMENUEdit); }
QString kMENUEditUndo() { return lookupText("Locales.kMENUEditUndo", d_kMENUEditUndo); }
QString kMENUEditCut() { return lookupText("Locales.kMENUEditCut", d_kMENUEditCut); }
QString kMENUEditCopy() { return lookupText("Locales.kMENUEditCopy", d_kMENUEditCopy); }
QString kMENUEditPaste() { return lookupText("Locales.kMENUEditPaste", d_kMENUEditPaste); }
QString kMENUEditClear() { return lookupText("Locales.kMENUEditClear", d_kMENUEditClear); }
QString kMENUEditSelectAll() { return lookupText("Locales.kMENUEditSelectAll", d_kMENUEditSelectAll); }
QString kMENUEditSpeak() { return lookupText("Locales.kMENUEditSpeak", d_kMENUEditSpeak); }
QString kMENUEditFind() { return lookupText("Locales.kMENUEditFind", d_kMENUEditFind); }
QString kMENUEditFindAgain() { return lookupText("Locales.kMENUEditFindAgain", d_kMENUEditFindAgain); }
QString kMENUEditPreferences() { return lookupText("Locales.kMENUEditPreferences", d_kMENUEditPreferences); }
QString kMENUEditFindClipboard() { return lookupText("Locales.kMENUEditFindClipboard", d_kMENUEditFindClipboard); }
// Keys match function names exactly, including all-lower-case spellings like this one, so any
// store of translations has to use the same case.
QString klabelmenuwindow0() { return lookupText("Locales.klabelmenuwindow0", d_klabelmenuwindow0); }
QString klabelmenuwindow1() { return lookupText("Locales.klabelmenuwindow1", d_klabelmenuwindow1); }
QString klabelmenuwindow2() { return lookupText("Locales.klabelmenuwindow2", d_klabelmenuwindow2); }
QString klabelmenuwindowIconize() { return lookupText("Locales.klabelmenuwindowIconize", d_klabelmenuwindowIconize); }
QString klabelmenuwindow3() { return lookupText("Locales.klabelmenuwindow3", d_klabelmenuwindow3); }
QString kMENUHelpManual2() { return lookupText("Locales.kMENUHelpManual2", d_kMENUHelpManual2); }
QString kMENUFileVisitUs() { return lookupText("Locales.kMENUFileVisitUs", d_kMENUFileVisitUs); }
QString kMainWDFindWordsThatLABEL() { return lookupText("Locales.kMainWDFindWordsThatLABEL", d_kMainWDFindWordsThatLABEL); }
QString kMainWDkindOfSearchPOP1() { return lookupText("Locales.kMainWDkindOfSearchPOP1", d_kMainWDkindOfSearchPOP1); }
QString kMainWDkindOfSearchPOP2() { return lookupText("Locales.kMainWDkindOfSearchPOP2", d_kMainWDkindOfSearchPOP2); }
QString kMainWDkindOfSearchPOP3() { return lookupText("Locales.kMainWDkindOfSearchPOP3", d_kMainWDkindOfSearchPOP3); }
QString kMainWDFindBTN() { return lookupText("Locales.kMainWDFindBTN", d_kMainWDFindBTN); }
QString kMainWDChooseDictFileLABEL() { return lookupText("Locales.kMainWDChooseDictFileLABEL", d_kMainWDChooseDictFileLABEL); }
QString kMainWDchooseDictFilePOP1() { return lookupText("Locales.kMainWDchooseDictFilePOP1", d_kMainWDchooseDictFilePOP1); }
QString kMainWDchooseDictFilePOP4() { return lookupText("Locales.kMainWDchooseDictFilePOP4", d_kMainWDchooseDictFilePOP4); }
QString kMainWDFoundLABEL() { return lookupText("Locales.kMainWDFoundLABEL", d_kMainWDFoundLABEL); }
QString kMainWDFoundTooManyLABEL() { return lookupText("Locales.kMainWDFoundTooManyLABEL", d_kMainWDFoundTooManyLABEL); }
QString kMainWDBackRecent() { return lookupText("Locales.kMainWDBackRecent", d_kMainWDBackRecent); }
QString kMainWDForwardRecent() { return lookupText("Locales.kMainWDForwardRecent", d_kMainWDForwardRecent); }
QString kMainWDSpeakHELPTAG() { return lookupText("Locales.kMainWDSpeakHELPTAG", d_kMainWDSpeakHELPTAG); }
QString kMainWDFindClipboardHELPTAG() { return lookupText("Locales.kMainWDFindClipboardHELPTAG", d_kMainWDFindClipboardHELPTAG); }
QString kMainWDCollapseHELPTAG() { return lookupText("Locales.kMainWDCollapseHELPTAG", d_kMainWDCollapseHELPTAG); }
QString kMainWDIconizeTAG() { return lookupText("Locales.kMainWDIconizeTAG", d_kMainWDIconizeTAG); }
QString kMainWindowSpeakErrorTEXT() { return lookupText("Locales.kMainWindowSpeakErrorTEXT", d_kMainWindowSpeakErrorTEXT); }
QString kMainWDchooseDictFilePOP2() { return lookupText("Locales.kMainWDchooseDictFilePOP2", d_kMainWDchooseDictFilePOP2); }
QString kMainWDchooseDictFilePOP3() { return lookupText("Locales.kMainWDchooseDictFilePOP3", d_kMainWDchooseDictFilePOP3); }
QString kGoogleSearch() { return lookupText("Locales.kGoogleSearch", d_kGoogleSearch); }
QString kGoogleImagesSearch() { return lookupText("Locales.kGoogleImagesSearch", d_kGoogleImagesSearch); }
QString kSelectDictionariesWDTITLE() { return lookupText("Locales.kSelectDictionariesWDTITLE", d_kSelectDictionariesWDTITLE); }
QString kSelectDictionariesWDOkLABEL() { return lookupText("Locales.kSelectDictionariesWDOkLABEL", d_kSelectDictionariesWDOkLABEL); }
QString kSelectDictionariesWDCancelLABEL() { return lookupText("Locales.kSelectDictionariesWDCancelLABEL", d_kSelectDictionariesWDCancelLABEL); }
QString kSelectDictionariesWDSelectAllLABEL() { return lookupText("Locales.kSelectDictionariesWDSelectAllLABEL", d_kSelectDictionariesWDSelectAllLABEL); }
QString kSelectDictionariesWDDeselectAllLABEL() { return lookupText("Locales.kSelectDictionariesWDDeselectAllLABEL", d_kSelectDictionariesWDDeselectAllLABEL); }
// Here the key is Locales.FindWDTITLE, without a k, matching the function name rather than the
// prefix most keys use.
QString FindWDTITLE() { return lookupText("Locales.FindWDTITLE", d_FindWDTITLE); }
QString FindWDFindBUTTON() { return lookupText("Locales.FindWDFindBUTTON", d_FindWDFindBUTTON); }
QString FindWDCancelBUTTON() { return lookupText("Locales.FindWDCancelBUTTON", d_FindWDCancelBUTTON); }
QString kPreferencesWDTitle() { return lookupText("Locales.kPreferencesWDTitle", d_kPreferencesWDTitle); }
QString kPrefWDTextOptionsGRP() { return lookupText("Locales.kPrefWDTextOptionsGRP", d_kPrefWDTextOptionsGRP); }
QString kPrefWDSpeechGRP() { return lookupText("Locales.kPrefWDSpeechGRP", d_kPrefWDSpeechGRP); }
QString kPrefWDVersionGRP() { return lookupText("Locales.kPrefWDVersionGRP", d_kPrefWDVersionGRP); }
QString kPrefWDShowTextAsTEXT() { return lookupText("Locales.kPrefWDShowTextAsTEXT", d_kPrefWDShowTextAsTEXT); }
QString kPrefWDShowTextSizeTEXT() { return lookupText("Locales.kPrefWDShowTextSizeTEXT", d_kPrefWDShowTextSizeTEXT); }
QString kPrefWDVoiceLABEL() { return lookupText("Locales.kPrefWDVoiceLABEL", d_kPrefWDVoiceLABEL); }
QString kPrefWDSpeedLABEL() { return lookupText("Locales.kPrefWDSpeedLABEL", d_kPrefWDSpeedLABEL); }
QString kPrefWDTryBTN() { return lookupText("Locales.kPrefWDTryBTN", d_kPrefWDTryBTN); }
QString kPrefWDAllowCHK() { return lookupText("Locales.kPrefWDAllowCHK", d_kPrefWDAllowCHK); }
QString kPrefWDCheckBTN() { return lookupText("Locales.kPrefWDCheckBTN", d_kPrefWDCheckBTN); }
QString kPrefWDDescriptTEXT() { return lookupText("Locales.kPrefWDDescriptTEXT", d_kPrefWDDescriptTEXT); }
QString kPrefWDStatusTEXT() { return lookupText("Locales.kPrefWDStatusTEXT", d_kPrefWDStatusTEXT); }
QString kPrefWDLastCheckTEXT() { return lookupText("Locales.kPrefWDLastCheckTEXT", d_kPrefWDLastCheckTEXT); }
QString kPrefWDLastCheckPrefixTEXT() { return lookupText("Locales.kPrefWDLastCheckPrefixTEXT", d_kPrefWDLastCheckPrefixTEXT); }
QString kPrefWDNeverUpdatedTEXT() { return lookupText("Locales.kPrefWDNeverUpdatedTEXT", d_kPrefWDNeverUpdatedTEXT); }
QString kVersChecResWDrestoreBTN() { return lookupText("Locales.kVersChecResWDrestoreBTN", d_kVersChecResWDrestoreBTN); }
QString kPrefWDSaveBTN() { return lookupText("Locales.kPrefWDSaveBTN", d_kPrefWDSaveBTN); }
QString kPrefWDCancelBTN() { return lookupText("Locales.kPrefWDCancelBTN", d_kPrefWDCancelBTN); }
QString kPrefWDErrMsg1TEXT() { return lookupText("Locales.kPrefWDErrMsg1TEXT", d_kPrefWDErrMsg1TEXT); }
QString kPrefWDErrMsg2TEXT() { return lookupText("Locales.kPrefWDErrMsg2TEXT", d_kPrefWDErrMsg2TEXT); }
QString kPrefWDErrMsg3TEXT() { return lookupText("Locales.kPrefWDErrMsg3TEXT", d_kPrefWDErrMsg3TEXT); }
QString kPrefWDErrMsg4TEXT() { return lookupText("Locales.kPrefWDErrMsg4TEXT", d_kPrefWDErrMsg4TEXT); }
QString kPrefWDErrMsg5TEXT() { return lookupText("Locales.kPrefWDErrMsg5TEXT", d_kPrefWDErrMsg5TEXT); }
QString kPrefWDErrMsg6TEXT() { return lookupText("Locales.kPrefWDErrMsg6TEXT", d_kPrefWDErrMsg6TEXT); }
QString kPrefWDErrMsg7TEXT() { return lookupText("Locales.kPrefWDErrMsg7TEXT", d_kPrefWDErrMsg7TEXT); }
QString kPrefWDErrMsg8TEXT() { return lookupText("Locales.kPrefWDErrMsg8TEXT", d_kPrefWDErrMsg8TEXT); }
QString kMENUFileCheckUpdatesErrorTEXT2() { return lookupText("Locales.kMENUFileCheckUpdatesErrorTEXT2", d_kMENUFileCheckUpdatesErrorTEXT2); }
QString kMENUFileCheckUpdatesNoUpdatesTEXT() { return lookupText("Locales.kMENUFileCheckUpdatesNoUpdatesTEXT", d_kMENUFileCheckUpdatesNoUpdatesTEXT); }
QString kMENUFileCheckUpdatesErrorTEXT() { return lookupText("Locales.kMENUFileCheckUpdatesErrorTEXT", d_kMENUFileCheckUpdatesErrorTEXT); }
QString kMessageAlertSendEmail() { return lookupText("Locales.kMessageAlertSendEmail", d_kMessageAlertSendEmail); }
QString kExplanationAlertSendEmail() { return lookupText("Locales.kExplanationAlertSendEmail", d_kExplanationAlertSendEmail); }
QString kVersChecResWDokBTN() { return lookupText("Locales.kVersChecResWDokBTN", d_kVersChecResWDokBTN); }
QString kVersChecResWDcancBTN() { return lookupText("Locales.kVersChecResWDcancBTN", d_kVersChecResWDcancBTN); }
QString kVersChecResWDdisableBTN() { return lookupText("Locales.kVersChecResWDdisableBTN", d_kVersChecResWDdisableBTN); }
QString kNewModifyEntryWDTitle() { return lookupText("Locales.kNewModifyEntryWDTitle", d_kNewModifyEntryWDTitle); }
QString kNewModifyEntryWDLabel1() { return lookupText("Locales.kNewModifyEntryWDLabel1", d_kNewModifyEntryWDLabel1); }
QString kNewModifyEntryWDWordLabel1() { return lookupText("Locales.kNewModifyEntryWDWordLabel1", d_kNewModifyEntryWDWordLabel1); }
QString kNewModifyEntryWDTranslateLabel1() { return lookupText("Locales.kNewModifyEntryWDTranslateLabel1", d_kNewModifyEntryWDTranslateLabel1); }
QString kNewModifyEntryWDTranslateLabel1bis() { return lookupText("Locales.kNewModifyEntryWDTranslateLabel1bis", d_kNewModifyEntryWDTranslateLabel1bis); }
QString kNewModifyEntryWDTranslateLabel1tris() { return lookupText("Locales.kNewModifyEntryWDTranslateLabel1tris", d_kNewModifyEntryWDTranslateLabel1tris); }
QString kNewModifyEntryWDKeysLabel() { return lookupText("Locales.kNewModifyEntryWDKeysLabel", d_kNewModifyEntryWDKeysLabel); }
QString kNewModifyEntryWDKeysInfo() { return lookupText("Locales.kNewModifyEntryWDKeysInfo", d_kNewModifyEntryWDKeysInfo); }
QString kNewModifyEntryWDAbbreviations() { return lookupText("Locales.kNewModifyEntryWDAbbreviations", d_kNewModifyEntryWDAbbreviations); }
QString kNewModifyEntryWDSubmitButton() { return lookupText("Locales.kNewModifyEntryWDSubmitButton", d_kNewModifyEntryWDSubmitButton); }
QString kNewModifyEntryWDCancelButton() { return lookupText("Locales.kNewModifyEntryWDCancelButton", d_kNewModifyEntryWDCancelButton); }
QString kNewModifyEntryWDButton1() { return lookupText("Locales.kNewModifyEntryWDButton1", d_kNewModifyEntryWDButton1); }
QString kNewModifyEntryWDButton2() { return lookupText("Locales.kNewModifyEntryWDButton2", d_kNewModifyEntryWDButton2); }
QString kNewEntryWDexampleBTNCaption() { return lookupText("Locales.kNewEntryWDexampleBTNCaption", d_kNewEntryWDexampleBTNCaption); }
QString kNewEntryWDAlertMessage() { return lookupText("Locales.kNewEntryWDAlertMessage", d_kNewEntryWDAlertMessage); }
QString kconstantAmericanSlang() { return lookupText("Locales.kconstantAmericanSlang", d_kconstantAmericanSlang); }
QString kconstantInternet() { return lookupText("Locales.kconstantInternet", d_kconstantInternet); }
QString kconstantIngleseCommerciale() { return lookupText("Locales.kconstantIngleseCommerciale", d_kconstantIngleseCommerciale); }
QString kUnfoundTITLE() { return lookupText("Locales.kUnfoundTITLE", d_kUnfoundTITLE); }
QString kUnfoundedWordsClearListBTN() { return lookupText("Locales.kUnfoundedWordsClearListBTN", d_kUnfoundedWordsClearListBTN); }
QString kBuildDBWDRecordLABEL() { return lookupText("Locales.kBuildDBWDRecordLABEL", d_kBuildDBWDRecordLABEL); }
QString kAboutBoxWDTITLE() { return lookupText("Locales.kAboutBoxWDTITLE", d_kAboutBoxWDTITLE); }
QString kAboutBoxWDDefaultBUTTON() { return lookupText("Locales.kAboutBoxWDDefaultBUTTON", d_kAboutBoxWDDefaultBUTTON); }
QString kAboutBoxWDcreditsBTN() { return lookupText("Locales.kAboutBoxWDcreditsBTN", d_kAboutBoxWDcreditsBTN); }
QString kAboutBoxWDCopryrightTEXT() { return lookupText("Locales.kAboutBoxWDCopryrightTEXT", d_kAboutBoxWDCopryrightTEXT); }
QString kCreditsWDtitle() { return lookupText("Locales.kCreditsWDtitle", d_kCreditsWDtitle); }
QString kCreditsWDokBTN() { return lookupText("Locales.kCreditsWDokBTN", d_kCreditsWDokBTN); }
QString kCreditsWDcreditsTEXT() { return lookupText("Locales.kCreditsWDcreditsTEXT", d_kCreditsWDcreditsTEXT); }
QString kCreditsWDcreditsTEXTJE() { return lookupText("Locales.kCreditsWDcreditsTEXTJE", d_kCreditsWDcreditsTEXTJE); }
// Goes through the same lookup as display text, so the returned value can differ per locale.
QString OurSiteURL() { return lookupText("Locales.OurSiteURL", d_OurSiteURL); }
QString kNameDictionaryJE() { return lookupText("Locales.kNameDictionaryJE", d_kNameDictionaryJE); }
QString kNameDictionary() { return lookupText("Locales.kNameDictionary", d_kNameDictionary); }
QString kLangItalian() { return lookupText("Locales.kLangItalian", d_kLangItalian); }
QString kLangEnglish() { return lookupText("Locales.kLangEnglish", d_kLangEnglish); }
QString kLangSpanish() { return lookupText("Locales.kLangSpanish", d_kLangSpanish); }
QString kLangGerman() { return lookupText("Locales.kLangGerman", d_kLangGerman); }
QString kLangJapanese() { return lookupText("Locales.kLangJapanese", d_kLangJapanese); }
QString kLangCurrent() { return lookupText("Locales.kLangCurrent", d_kLangCurrent); }
QString kLangCurrent2() { return lookupText("Locales.kLangCurrent2", d_kLangCurrent2); }
QString kSorryValentinaWasNotInitializedTEXT() { return lookupText("Locales.kSorryValentinaWasNotInitializedTEXT", d_kSorryValentinaWasNotInitializedTEXT); }
QString kSorryValentinaWasNotInitializedTEXT2() { return lookupText("Locales.kSorryValentinaWasNotInitializedTEXT2", d_kSorryValentinaWasNotInitializedTEXT2); }
QString kSorryValentinaWasNotInitializedBTN() { return lookupText("Locales.kSorryValentinaWasNotInitializedBTN", d_kSorryValentinaWasNotInitializedBTN); }
QString kSorryNoAvailableDictsQuitBTN() { return lookupText("Locales.kSorryNoAvailableDictsQuitBTN", d_kSorryNoAvailableDictsQuitBTN); }
// Last looked-up accessor. It and the 131 before it each have one row in kEntries, in the same
// order as the constants and accessors.
QString kErrorPref() { return lookupText("Locales.kErrorPref", d_kErrorPref); }

// Each row is built by aggregate initialization of Entry from three values: the name without the
// "Locales." prefix, a pointer to the accessor, and a pointer to the English default. Calling the
// stored pointer gives the same result as calling the accessor by name, while the default pointer
// lets code read the English text without a lookup. A text without a row here is hidden from
// entries() even though its accessor still works.
static const Entry kEntries[] = {
    {"kMENUApple", &kMENUApple, d_kMENUApple},
    {"kMENUfile", &kMENUfile, d_kMENUfile},
    {"kMENUFileCheckUpdates", &kMENUFileCheckUpdates, d_kMENUFileCheckUpdates},
    {"kMENUFileClose", &kMENUFileClose, d_kMENUFileClose},
    {"kMENUFileQuit", &kMENUFileQuit, d_kMENUFileQuit},
    {"kMENUEdit", &kMENUEdit, d_kMENUEdit},
    {"kMENUEditUndo", &kMENUEditUndo, d_kMENUEditUndo},
    {"kMENUEditCut", &kMENUEditCut, d_kMENUEditCut},
    {"kMENUEditCopy", &kMENUEditCopy, d_kMENUEditCopy},
    {"kMENUEditPaste", &kMENUEditPaste, d_kMENUEditPaste},
    {"kMENUEditClear", &kMENUEditClear, d_kMENUEditClear},
    {"kMENUEditSelectAll", &kMENUEditSelectAll, d_kMENUEditSelectAll},
    {"kMENUEditSpeak", &kMENUEditSpeak, d_kMENUEditSpeak},
    {"kMENUEditFind", &kMENUEditFind, d_kMENUEditFind},
    {"kMENUEditFindAgain", &kMENUEditFindAgain, d_kMENUEditFindAgain},
    {"kMENUEditPreferences", &kMENUEditPreferences, d_kMENUEditPreferences},
    {"kMENUEditFindClipboard", &kMENUEditFindClipboard, d_kMENUEditFindClipboard},
    {"klabelmenuwindow0", &klabelmenuwindow0, d_klabelmenuwindow0},
    {"klabelmenuwindow1", &klabelmenuwindow1, d_klabelmenuwindow1},
    {"klabelmenuwindow2", &klabelmenuwindow2, d_klabelmenuwindow2},
    {"klabelmenuwindowIconize", &klabelmenuwindowIconize, d_klabelmenuwindowIconize},
    {"klabelmenuwindow3", &klabelmenuwindow3, d_klabelmenuwindow3},
    {"kMENUHelpManual2", &kMENUHelpManual2, d_kMENUHelpManual2},
    {"kMENUFileVisitUs", &kMENUFileVisitUs, d_kMENUFileVisitUs},
    {"kMainWDFindWordsThatLABEL", &kMainWDFindWordsThatLABEL, d_kMainWDFindWordsThatLABEL},
    {"kMainWDkindOfSearchPOP1", &kMainWDkindOfSearchPOP1, d_kMainWDkindOfSearchPOP1},
    {"kMainWDkindOfSearchPOP2", &kMainWDkindOfSearchPOP2, d_kMainWDkindOfSearchPOP2},
    {"kMainWDkindOfSearchPOP3", &kMainWDkindOfSearchPOP3, d_kMainWDkindOfSearchPOP3},
    {"kMainWDFindBTN", &kMainWDFindBTN, d_kMainWDFindBTN},
    {"kMainWDChooseDictFileLABEL", &kMainWDChooseDictFileLABEL, d_kMainWDChooseDictFileLABEL},
    {"kMainWDchooseDictFilePOP1", &kMainWDchooseDictFilePOP1, d_kMainWDchooseDictFilePOP1},
    {"kMainWDchooseDictFilePOP4", &kMainWDchooseDictFilePOP4, d_kMainWDchooseDictFilePOP4},
    {"kMainWDFoundLABEL", &kMainWDFoundLABEL, d_kMainWDFoundLABEL},
    {"kMainWDFoundTooManyLABEL", &kMainWDFoundTooManyLABEL, d_kMainWDFoundTooManyLABEL},
    {"kMainWDBackRecent", &kMainWDBackRecent, d_kMainWDBackRecent},
    {"kMainWDForwardRecent", &kMainWDForwardRecent, d_kMainWDForwardRecent},
    {"kMainWDSpeakHELPTAG", &kMainWDSpeakHELPTAG, d_kMainWDSpeakHELPTAG},
    {"kMainWDFindClipboardHELPTAG", &kMainWDFindClipboardHELPTAG, d_kMainWDFindClipboardHELPTAG},
    {"kMainWDCollapseHELPTAG", &kMainWDCollapseHELPTAG, d_kMainWDCollapseHELPTAG},
    {"kMainWDIconizeTAG", &kMainWDIconizeTAG, d_kMainWDIconizeTAG},
    {"kMainWindowSpeakErrorTEXT", &kMainWindowSpeakErrorTEXT, d_kMainWindowSpeakErrorTEXT},
    {"kMainWDchooseDictFilePOP2", &kMainWDchooseDictFilePOP2, d_kMainWDchooseDictFilePOP2},
    {"kMainWDchooseDictFilePOP3", &kMainWDchooseDictFilePOP3, d_kMainWDchooseDictFilePOP3},
    {"kGoogleSearch", &kGoogleSearch, d_kGoogleSearch},
    {"kGoogleImagesSearch", &kGoogleImagesSearch, d_kGoogleImagesSearch},
    {"kSelectDictionariesWDTITLE", &kSelectDictionariesWDTITLE, d_kSelectDictionariesWDTITLE},
    {"kSelectDictionariesWDOkLABEL", &kSelectDictionariesWDOkLABEL, d_kSelectDictionariesWDOkLABEL},
    {"kSelectDictionariesWDCancelLABEL", &kSelectDictionariesWDCancelLABEL, d_kSelectDictionariesWDCancelLABEL},
    {"kSelectDictionariesWDSelectAllLABEL", &kSelectDictionariesWDSelectAllLABEL, d_kSelectDictionariesWDSelectAllLABEL},
    {"kSelectDictionariesWDDeselectAllLABEL", &kSelectDictionariesWDDeselectAllLABEL, d_kSelectDictionariesWDDeselectAllLABEL},
    {"FindWDTITLE", &FindWDTITLE, d_FindWDTITLE},
    {"FindWDFindBUTTON", &FindWDFindBUTTON, d_FindWDFindBUTTON},
    {"FindWDCancelBUTTON", &FindWDCancelBUTTON, d_FindWDCancelBUTTON},
    {"kPreferencesWDTitle", &kPreferencesWDTitle, d_kPreferencesWDTitle},
    {"kPrefWDTextOptionsGRP", &kPrefWDTextOptionsGRP, d_kPrefWDTextOptionsGRP},
    {"kPrefWDSpeechGRP", &kPrefWDSpeechGRP, d_kPrefWDSpeechGRP},
    {"kPrefWDVersionGRP", &kPrefWDVersionGRP, d_kPrefWDVersionGRP},
    {"kPrefWDShowTextAsTEXT", &kPrefWDShowTextAsTEXT, d_kPrefWDShowTextAsTEXT},
    {"kPrefWDShowTextSizeTEXT", &kPrefWDShowTextSizeTEXT, d_kPrefWDShowTextSizeTEXT},
    {"kPrefWDVoiceLABEL", &kPrefWDVoiceLABEL, d_kPrefWDVoiceLABEL},
    {"kPrefWDSpeedLABEL", &kPrefWDSpeedLABEL, d_kPrefWDSpeedLABEL},
    {"kPrefWDTryBTN", &kPrefWDTryBTN, d_kPrefWDTryBTN},
    {"kPrefWDAllowCHK", &kPrefWDAllowCHK, d_kPrefWDAllowCHK},
    {"kPrefWDCheckBTN", &kPrefWDCheckBTN, d_kPrefWDCheckBTN},
    {"kPrefWDDescriptTEXT", &kPrefWDDescriptTEXT, d_kPrefWDDescriptTEXT},
    {"kPrefWDStatusTEXT", &kPrefWDStatusTEXT, d_kPrefWDStatusTEXT},
    {"kPrefWDLastCheckTEXT", &kPrefWDLastCheckTEXT, d_kPrefWDLastCheckTEXT},
    {"kPrefWDLastCheckPrefixTEXT", &kPrefWDLastCheckPrefixTEXT, d_kPrefWDLastCheckPrefixTEXT},
    {"kPrefWDNeverUpdatedTEXT", &kPrefWDNeverUpdatedTEXT, d_kPrefWDNeverUpdatedTEXT},
    {"kVersChecResWDrestoreBTN", &kVersChecResWDrestoreBTN, d_kVersChecResWDrestoreBTN},
    {"kPrefWDSaveBTN", &kPrefWDSaveBTN, d_kPrefWDSaveBTN},
    {"kPrefWDCancelBTN", &kPrefWDCancelBTN, d_kPrefWDCancelBTN},
    {"kPrefWDErrMsg1TEXT", &kPrefWDErrMsg1TEXT, d_kPrefWDErrMsg1TEXT},
    {"kPrefWDErrMsg2TEXT", &kPrefWDErrMsg2TEXT, d_kPrefWDErrMsg2TEXT},
    {"kPrefWDErrMsg3TEXT", &kPrefWDErrMsg3TEXT, d_kPrefWDErrMsg3TEXT},
    {"kPrefWDErrMsg4TEXT", &kPrefWDErrMsg4TEXT, d_kPrefWDErrMsg4TEXT},
    {"kPrefWDErrMsg5TEXT", &kPrefWDErrMsg5TEXT, d_kPrefWDErrMsg5TEXT},
    {"kPrefWDErrMsg6TEXT", &kPrefWDErrMsg6TEXT, d_kPrefWDErrMsg6TEXT},
    {"kPrefWDErrMsg7TEXT", &kPrefWDErrMsg7TEXT, d_kPrefWDErrMsg7TEXT},
    {"kPrefWDErrMsg8TEXT", &kPrefWDErrMsg8TEXT, d_kPrefWDErrMsg8TEXT},
    {"kMENUFileCheckUpdatesErrorTEXT2", &kMENUFileCheckUpdatesErrorTEXT2, d_kMENUFileCheckUpdatesErrorTEXT2},
    {"kMENUFileCheckUpdatesNoUpdatesTEXT", &kMENUFileCheckUpdatesNoUpdatesTEXT, d_kMENUFileCheckUpdatesNoUpdatesTEXT},
    {"kMENUFileCheckUpdatesErrorTEXT", &kMENUFileCheckUpdatesErrorTEXT, d_kMENUFileCheckUpdatesErrorTEXT},
    {"kMessageAlertSendEmail", &kMessageAlertSendEmail, d_kMessageAlertSendEmail},
    {"kExplanationAlertSendEmail", &kExplanationAlertSendEmail, d_kExplanationAlertSendEmail},
    {"kVersChecResWDokBTN", &kVersChecResWDokBTN, d_kVersChecResWDokBTN},
    {"kVersChecResWDcancBTN", &kVersChecResWDcancBTN, d_kVersChecResWDcancBTN},
    {"kVersChecResWDdisableBTN", &kVersChecResWDdisableBTN, d_kVersChecResWDdisableBTN},
    {"kNewModifyEntryWDTitle", &kNewModifyEntryWDTitle, d_kNewModifyEntryWDTitle},
    {"kNewModifyEntryWDLabel1", &kNewModifyEntryWDLabel1, d_kNewModifyEntryWDLabel1},
    {"kNewModifyEntryWDWordLabel1", &kNewModifyEntryWDWordLabel1, d_kNewModifyEntryWDWordLabel1},
    {"kNewModifyEntryWDTranslateLabel1", &kNewModifyEntryWDTranslateLabel1, d_kNewModifyEntryWDTranslateLabel1},
    {"kNewModifyEntryWDTranslateLabel1bis", &kNewModifyEntryWDTranslateLabel1bis, d_kNewModifyEntryWDTranslateLabel1bis},
    {"kNewModifyEntryWDTranslateLabel1tris", &kNewModifyEntryWDTranslateLabel1tris, d_kNewModifyEntryWDTranslateLabel1tris},
    {"kNewModifyEntryWDKeysLabel", &kNewModifyEntryWDKeysLabel, d_kNewModifyEntryWDKeysLabel},
    {"kNewModifyEntryWDKeysInfo", &kNewModifyEntryWDKeysInfo, d_kNewModifyEntryWDKeysInfo},
    {"kNewModifyEntryWDAbbreviations", &kNewModifyEntryWDAbbreviations, d_kNewModifyEntryWDAbbreviations},
    {"kNewModifyEntryWDSubmitButton", &kNewModifyEntryWDSubmitButton, d_kNewModifyEntryWDSubmitButton},
    {"kNewModifyEntryWDCancelButton", &kNewModifyEntryWDCancelButton, d_kNewModifyEntryWDCancelButton},
    {"kNewModifyEntryWDButton1", &kNewModifyEntryWDButton1, d_kNewModifyEntryWDButton1},
    {"kNewModifyEntryWDButton2", &kNewModifyEntryWDButton2, d_kNewModifyEntryWDButton2},
    {"kNewEntryWDexampleBTNCaption", &kNewEntryWDexampleBTNCaption, d_kNewEntryWDexampleBTNCaption},
    {"kNewEntryWDAlertMessage", &kNewEntryWDAlertMessage, d_kNewEntryWDAlertMessage},
    {"kconstantAmericanSlang", &kconstantAmericanSlang, d_kconstantAmericanSlang},
    {"kconstantInternet", &kconstantInternet, d_kconstantInternet},
    {"kconstantIngleseCommerciale", &kconstantIngleseCommerciale, d_kconstantIngleseCommerciale},
    {"kUnfoundTITLE", &kUnfoundTITLE, d_kUnfoundTITLE},
    {"kUnfoundedWordsClearListBTN", &kUnfoundedWordsClearListBTN, d_kUnfoundedWordsClearListBTN},
    {"kBuildDBWDRecordLABEL", &kBuildDBWDRecordLABEL, d_kBuildDBWDRecordLABEL},
    {"kAboutBoxWDTITLE", &kAboutBoxWDTITLE, d_kAboutBoxWDTITLE},
    {"kAboutBoxWDDefaultBUTTON", &kAboutBoxWDDefaultBUTTON, d_kAboutBoxWDDefaultBUTTON},
    {"kAboutBoxWDcreditsBTN", &kAboutBoxWDcreditsBTN, d_kAboutBoxWDcreditsBTN},
    {"kAboutBoxWDCopryrightTEXT", &kAboutBoxWDCopryrightTEXT, d_kAboutBoxWDCopryrightTEXT},
    {"kCreditsWDtitle", &kCreditsWDtitle, d_kCreditsWDtitle},
    {"kCreditsWDokBTN", &kCreditsWDokBTN, d_kCreditsWDokBTN},
    {"kCreditsWDcreditsTEXT", &kCreditsWDcreditsTEXT, d_kCreditsWDcreditsTEXT},
    {"kCreditsWDcreditsTEXTJE", &kCreditsWDcreditsTEXTJE, d_kCreditsWDcreditsTEXTJE},
    {"OurSiteURL", &OurSiteURL, d_OurSiteURL},
    {"kNameDictionaryJE", &kNameDictionaryJE, d_kNameDictionaryJE},
    {"kNameDictionary", &kNameDictionary, d_kNameDictionary},
    {"kLangItalian", &kLangItalian, d_kLangItalian},
    {"kLangEnglish", &kLangEnglish, d_kLangEnglish},
    {"kLangSpanish", &kLangSpanish, d_kLangSpanish},
    {"kLangGerman", &kLangGerman, d_kLangGerman},
    {"kLangJapanese", &kLangJapanese, d_kLangJapanese},
    {"kLangCurrent", &kLangCurrent, d_kLangCurrent},
    {"kLangCurrent2", &kLangCurrent2, d_kLangCurrent2},
    {"kSorryValentinaWasNotInitializedTEXT", &kSorryValentinaWasNotInitializedTEXT, d_kSorryValentinaWasNotInitializedTEXT},
    {"kSorryValentinaWasNotInitializedTEXT2", &kSorryValentinaWasNotInitializedTEXT2, d_kSorryValentinaWasNotInitializedTEXT2},
    {"kSorryValentinaWasNotInitializedBTN", &kSorryValentinaWasNotInitializedBTN, d_kSorryValentinaWasNotInitializedBTN},
    {"kSorryNoAvailableDictsQuitBTN", &kSorryNoAvailableDictsQuitBTN, d_kSorryNoAvailableDictsQuitBTN},
    {"kErrorPref", &kErrorPref, d_kErrorPref},
};

// Has no d_ constant, no key and no row in kEntries. It is never passed to Localizer::lookup,
// entries() does not include it, and every call returns the same English text.
QString kPrefsNotSavedTEXT()
{
    // QStringLiteral builds the string's data at compile time, so no conversion happens per call.
    return QStringLiteral("The preferences file cannot be saved.");
}

// Returns the address of the first row. The array has static storage, so the pointer stays valid
// for the rest of the program. No row marks the end, so callers need entryCount() to know where to
// stop.
const Entry* entries() { return kEntries; }
// The size of the whole array divided by the size of one row gives the row count at compile time:
// with the 132 rows above, this returns 132. The cast to int cannot lose anything for a count this
// small.
int entryCount() { return int(sizeof(kEntries) / sizeof(kEntries[0])); }
} // namespace Locales
