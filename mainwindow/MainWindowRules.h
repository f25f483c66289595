#pragma once

#include "dictionary/TextLimits.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>

// The lookup window's rules that need no widget: status line, Find Clipboard, kind of match,
// dictionary chooser rows and selection, geometry and vertical layout, the order of the panes.
class MainWindowRules
{
public:
    // Design values of the window's content area.
    static constexpr int kDesignWidth = 680;
    static constexpr int kDesignHeight = 520;
    static constexpr int kShortWindowLimit = 424;   // below this height the window is "short"
    static constexpr int kShortWindowHeight = 200;  // the toolbar's short window (links panel closed)
    static constexpr int kClipboardWordLimit = 30;  // characters taken from the clipboard
    static constexpr int kMainFldTop = 47;
    static constexpr int kControlGroupTop = -1;

    // Decimal digits grouped by three with "," ("###,###"); 0 gives "0".
    static QString groupThousands(qint64 n);

    // The status line for setFound: total < 1 gives foundTemplate with "%f" = displayed (grouped);
    // otherwise tooManyTemplate with "%d" = displayed (plain digits), then "%f" = total (grouped).
    // Only the first occurrence of each placeholder is replaced.
    static QString statusLine(const QString& foundTemplate, const QString& tooManyTemplate, int displayed, int total);

    // Find Clipboard: the first 30 characters of the clipboard text, trimmed, up to the first space.
    static QString clipboardWord(const QString& clipboardText);

    // Row of kindOfSearchPOP for a stored or read kind: 0, 2 and 3 stand; anything else
    // (the separator row 1 included) reads as 0.
    static int validKindOfSearch(int kind);

    // One row of the dictionary chooser.
    struct ChooserRow
    {
        enum Kind { Text, Separator };
        Kind kind = Text;
        QString text;
        QVariant tag;   // the dictionary's RecID on dictionary rows; invalid elsewhere
        bool operator==(const ChooserRow&) const = default;
    };
    // Rows of the chooser: "all", separator, "some", separator, then one row per dictionary
    // (a separator where the name is "-").
    static QList<ChooserRow> chooserRows(const QString& allText, const QString& someText,
                                         const QStringList& names, const QList<int>& ids);
    // The row that shows a dictionary choice: none -> 0, several -> 2, one -> the first row
    // tagged with it; when no row carries it, row 0 if nothing is selected (currentRow < 0),
    // else the current row.
    static int chooserRowFor(const QList<int>& seldict, const QList<ChooserRow>& rows, int currentRow);
    // The stored selection kept to the books the chooser lists (each once, in order), so a
    // selection of books that no longer exist cannot grow every statement. Rows without
    // books (the books could not be read) keep the selection as it is.
    static QList<int> existingSelection(const QList<int>& seldict, const QList<ChooserRow>& rows);
    // What a choice of the user does: row 0 -> all (empty list); row 2 -> open the sheet
    // (opensSheet); a dictionary row -> that id alone; a row without tag or no row -> nothing.
    struct ChooserAction
    {
        bool changesSelection = false;
        bool opensSheet = false;
        QList<int> selection;
    };
    static ChooserAction chooserChoice(int row, const QList<ChooserRow>& rows);

    // Saved window geometry fitted onto the available screen area: the size is reduced to
    // fit (never below the minimum), then the rectangle is moved inside the area.
    static QRect fitOnScreen(const QRect& saved, const QRect& available, const QSize& minimum);
    // The same for a window's inside (wanted) within its frame (the title bar and borders around
    // it): moved, and made smaller where it must, so that the frame stays on the available area.
    static QRect fitFrameOnScreen(const QRect& wanted, const QMargins& frame, const QRect& available,
                                  const QSize& minimum);
    // The rectangle of a stored geometry (any Int32 values), built without overflow: computed
    // in 64 bits, the size bounded to 1..the largest widget size, the position to as far
    // either side. fitOnScreen then puts it on the screen.
    static QRect storedGeometry(qint64 left, qint64 top, qint64 width, qint64 height);
    // The result text's point size from the stored one: within the range of the preferences'
    // size list (8 to 36); 0 or less stays 0, the default size.
    static constexpr int kMinTextSize = ResultTextSize::kMin;
    static constexpr int kMaxTextSize = ResultTextSize::kMax;
    static int resultTextSize(qint64 stored);
    // CheckExpandCollapseStatus: the height that keeps the window's bottom on its screen's
    // available area, but never below heightBefore (the height before the action that grew it):
    // where there is no room the window keeps what it had rather than shrinking.
    static int heightKeptOnScreen(int top, int height, const QRect& available, int heightBefore = 0);
    static bool isShortWindow(int height) { return height < kShortWindowLimit; }
    // CheckMinSize: minimum height with the links panel open or closed.
    static int minimumHeight(bool panelOpen, int toolbarHeight) { return (panelOpen ? 183 : 136) + toolbarHeight; }

    // Vertical layout after a resize; H is the height of the content area below the toolbar.
    struct VerticalLayout
    {
        int controlGroupHeight = 0;
        int mainFldHeight = 0;
        int statusTop = 0;
        int triangleTop = 0;
        int linkRowTop[3] = {0, 0, 0};   // only meaningful with the panel open
    };
    static VerticalLayout verticalLayout(int H, bool panelOpen);

    // The window's panes in the order F6 walks them (Shift+F6 walks them back).
    enum class Pane { Search, Page, Links, Toolbar };
    static constexpr int kPanes = 4;
    // The pane F6 (forward) or Shift+F6 moves to from pane `from`: the next one round the
    // cycle whose first control can take the keyboard now (canTake, by pane); `from` itself
    // when no other can.
    static Pane nextPane(Pane from, bool forward, const std::function<bool(Pane)>& canTake);
};
