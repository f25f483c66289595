#pragma once

#include "mainwindow/SelectDictionariesModel.h"
#include "windows/SingleInstanceWindow.h"

#include <QDialog>
#include <QPointer>

class MainWindow;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The dictionary selection sheet: a window-modal dialog over the lookup window listing the
// dictionaries with check boxes; OK stores the checked ones as the dictionary choice.
class SelectDictionariesWD : public QDialog, public SingleInstanceWindow<SelectDictionariesWD>
{
    Q_OBJECT
public:
    // instance() makes the one sheet when none exists; closing the sheet ends it.

    // Fills the list from w's database and the current choice, and shows the sheet over w.
    void prompt(MainWindow* w);

    // A click on a row; optionHeld stands for the Option (Alt) key.
    void DictionariesLIST_CellClick(int row, bool optionHeld);
    void OkBTN_Action();
    void CancelBTN_Action();
    void SelectAllBTN_Action();
    void DeselectAllBTN_Action();
    void setAllSelection(bool checked);
    int CountSelected() const { return m_model.CountSelected(); }

    const SelectDictionariesModel& model() const { return m_model; }
    QList<int> RecIDs() const;

    QListWidget* DictionariesLIST = nullptr;
    QPushButton* OkBTN = nullptr;
    QPushButton* CancelBTN = nullptr;
    QPushButton* SelectAllBTN = nullptr;
    QPushButton* DeselectAllBTN = nullptr;
    QPointer<MainWindow> myWin;

    // Escape presses Cancel.
    void reject() override;

protected:
    // Space on the list toggles its current row as a click would.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SingleInstanceWindow<SelectDictionariesWD>;
    SelectDictionariesWD();
    void refreshChecks();

    SelectDictionariesModel m_model;
};
