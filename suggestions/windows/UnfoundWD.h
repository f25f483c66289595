#pragma once
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class SuggestionWindows;

// "Unfound Words": the stored words not found. A click on a word, or Return or Space on the
// current one, puts it into the new-entry window, the keyboard with it; Clear List empties the
// stored list. Reached through SuggestionWindows::unfoundWindow().
class UnfoundWD : public QWidget
{
    Q_OBJECT
public:
    explicit UnfoundWD(SuggestionWindows* windows);
    ~UnfoundWD() override;

    // Font, stored geometry, the rows and the count.
    void Event_Open();
    void ClearUnfoundedBTN_Action();
    void ListBoxUnfoundWords_CellClick(int row);

    QListWidget* ListBoxUnfoundWords = nullptr;
    QPushButton* ClearUnfoundedBTN = nullptr;
    QLabel* LabelShowWords = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showCount();
    // A stored place kept on the screen; none: beside the new-entry and example windows.
    void placeOnScreen(bool stored);
    static constexpr int kGap = 4;
    SuggestionWindows* m_windows;
    // The strip under the list that holds the button and the count: as designed, or taller for
    // a larger font.
    int m_buttonWidth = 90;
    int m_buttonHeight = 18;
    int m_labelHeight = 16;
    int m_strip = 26;
};
