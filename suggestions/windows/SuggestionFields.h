#pragma once
#include <QRect>
#include <QString>
#include <QWidget>

class NuvrikPrefs;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct SuggestionContext;

// Pieces the new-entry window and the modify-entry sheet share.
namespace SuggestionFields {

// Where the shared controls of the new-entry window and the modify-entry sheet stand: the
// top of each row (the fields are 576 pixels wide at left 20) and the width of the button
// that leads to the other window.
struct EntryLayout
{
    int wordLabelTop, wordTop, translationLabelTop, translationTop, abbreviationsLabelTop, abbreviationsTop;
    int keysLabelTop, keysTop, infoTop, separatorTop, buttonsTop, otherButtonWidth;
};

// The controls both windows have, under their design names; the windows derive from it.
struct EntryControls
{
    QLineEdit* WordtoTranslate = nullptr;
    QPlainTextEdit* WordTranslate = nullptr;
    QLineEdit* Keys = nullptr;
    QPushButton* OtherActionButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* SubmitButton = nullptr;
};

// Creates the labels, the three fields (the main two in the result text's font) and the
// three buttons, with their design names; otherCaption is the caption of the button that
// leads to the other window.
EntryControls addEntryControls(QWidget* parent, const SuggestionContext& context, const EntryLayout& at,
                               const QString& otherCaption);
// File > Close closes the window while it is the active window (and is enabled then; with
// enableQuit the Quit item too). unbindMenu drops the window's handlers as it goes away.
void bindFileClose(QWidget* window, bool enableQuit = false);
void unbindMenu(QWidget* window);
// A label with its design name.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& r);
// Grey of the explanatory labels.
void makeGrey(QLabel* label);
// The abbreviation list's first twelve items in four columns of three rows, each item whole: a
// column is as wide as its longest item while the row has room, narrower ones wrap their
// items; cells are named "Abbreviation<column>_<row>".
class AbbreviationGrid : public QWidget
{
    Q_OBJECT
public:
    AbbreviationGrid(const QString& abbreviations, QWidget* parent);
    QLabel* cell(int column, int row) const { return m_cells[column][row]; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The least width at which no word of an item is cut.
    int neededWidth() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Columns
    {
        int widths[4];
        int rowHeights[3];
    };
    Columns columnsFor(int width) const;
    QLabel* m_cells[4][3];
};
// The abbreviation grid at the design place of the four abbreviation labels.
AbbreviationGrid* addAbbreviationGrid(QWidget* parent, const QString& abbreviations, int top);
// Lets the window fit its texts and fonts: buttons widened to their captions, controls grown
// and moved down (the window and its grid widened when a word needs it). Content taller than
// maxHeight (when given) is made shorter by the translation field, which gives up lines down
// to one (it scrolls) while every control below it moves up. Returns the new size of the
// window's content.
QSize fitEntryWindow(QWidget* content, const EntryControls& controls, QSize design, int maxHeight = 0);
// The result text's font (MainWDTextFont, MainWDTextSize) for a main field; a missing or
// unknown value keeps the field's own.
void applyResultFont(QWidget* field, const NuvrikPrefs* prefs);
// Editor text from a CR-separated text, and back (line ends as the composer expects).
void setEditorText(QPlainTextEdit* editor, const QString& crText);
QString editorText(const QPlainTextEdit* editor);
} // namespace SuggestionFields
