/*
 * Fills one SuggestionContext from the application and the main window, then passes it to a new
 * SuggestionWindows owned through the app argument. The callbacks put into the context run later,
 * from the suggestion windows, so they check that the main window and its database still exist on
 * each call. Leaving one of them out of the context changes what the windows can do.
 */
#include "program/SuggestionsSetup.h"

#include "program/App.h"
#include "app/AppTypeConst.h"
#include "app/Globals.h"
#include "dictionary/EIdb.h"
#include "mainwindow/MainWindow.h"
#include "platform/HttpClient.h"
#include "settings/Locales.h"
#include "suggestions/VersionFileRecipients.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QPointer>

SuggestionWindows* setUpSuggestions(App* app, MainWindow* mainWindow)
{
    SuggestionContext c;
    c.prefs = app->prefs;
    c.publisher = PublisherSettings::current();
    c.recipients = std::make_shared<VersionFileRecipients>(systemHttpClient(), c.publisher);
    c.editionCode = Globals::kAppType2();
    if (app->AppType) {
        c.applicationName = app->AppType->ApplicationName;
        c.version = app->AppType->version;
        c.productTag = app->AppType->versionCheckingTag;
        c.abbreviations = app->AppType->getAbbreviations();
    }
    c.language = Locales::kLangCurrent();
    // The Japanese-English edition names its source language in the new-entry window's request.
    c.newEntryAgentComment = Edition::of(c.editionCode).japaneseEnglish ? QStringLiteral("Japanese") : c.language;
    // The callbacks hold a guarded pointer, so after the main window is destroyed they see null
    // and do nothing.
    QPointer<MainWindow> w(mainWindow);
    c.listBooks = [w](QStringList& names, QList<int>& ids) {
        if (!w || !w->theDatabase || !w->theDatabase->booksT)
            return;
        // A database error while listing the books leaves both lists empty, so a partly filled
        // list is never handed back.
        try {
            w->theDatabase->booksT->getList(names, ids);
        } catch (const DatabaseError&) {
            names.clear();
            ids.clear();
        }
    };
    c.unfoundWords = [] { return Globals::unfoundWord; };
    c.showMainWindow = [w] {
        if (w)
            w->Show();
    };
    c.mainWindow = mainWindow;
    c.quit = app->quitControl();

    auto* windows = new SuggestionWindows(std::move(c), app);
    // mainWindow is used here without a check, unlike in the callbacks, so the caller must pass
    // one that exists.
    windows->followModifyLinks(mainWindow->MainFLD);
    QObject::connect(app, &QCoreApplication::aboutToQuit, windows, &SuggestionWindows::closeAll);
    return windows;
}
