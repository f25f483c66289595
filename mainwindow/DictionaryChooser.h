#pragma once

#include "mainwindow/MainWindowRules.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QLabel;
class QWidget;
class SafePopupMenu;

// The dictionary chooser of the lookup window: "all", "some..." (the selection sheet) or one
// dictionary. It shows a choice and reports the user's; the window keeps the choice.
// Stepping onto "some dictionaries" with the keys of the closed chooser only shows the row:
// Return (or a choice in the open list) opens the sheet; leaving the chooser shows the
// choice again.
class DictionaryChooser : public QObject
{
    Q_OBJECT
public:
    explicit DictionaryChooser(QWidget* content);

    // Refills the rows from the dictionaries' names and ids, then shows selected.
    void fill(const QStringList& names, const QList<int>& ids, const QList<int>& selected);
    // Shows the row for a choice (empty = all) without reporting it.
    void showSelection(const QList<int>& selected);
    QList<MainWindowRules::ChooserRow> rows() const { return m_rows; }
    // "some dictionaries" is shown after a step onto it and the sheet is not yet asked for.
    bool sheetPending() const { return m_sheetPending; }

    QLabel* chooseDictLabel = nullptr;
    SafePopupMenu* chooseDictFilePOP = nullptr;

signals:
    // The user chose all (empty list) or one dictionary.
    void selectionChosen(const QList<int>& selection);
    // The user chose "some dictionaries...".
    void sheetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseDictFilePOP_Change();

    QList<MainWindowRules::ChooserRow> m_rows;
    // Set while the popup is refilled or set by code: its change signals are no choice.
    bool m_quiet = false;
    bool m_sheetPending = false;
    // The choice last shown or chosen, shown again when a pending step is left.
    QList<int> m_shown;
};
