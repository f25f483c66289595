#pragma once

class App;
class MainWindow;
class SuggestionWindows;

// Hands the suggestion windows what they need of this run (preference store, edition, the
// main window's dictionaries and result view, mail command, publisher's server) and lets the
// result view's modify-entry links open the sheet. The windows close (storing their
// positions) when the application is about to quit.
SuggestionWindows* setUpSuggestions(App* app, MainWindow* mainWindow);
