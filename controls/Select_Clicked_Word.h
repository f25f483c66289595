#pragma once
#include "controls/EditMenuBinding.h"
#include "controls/ResultViewPage.h"
#include "dictionary/EntryList.h"

#include <QLineF>
#include <QPoint>
#include <QRectF>
#include <QStringList>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <utility>

class CStyleData;
class Menu;

// The result view: a read-only styled text view showing one result page (UTF-8 text plus
// style block, never markup). A double click on a word asks for a lookup of that word; a
// click on an entry's link words opens the web or image search for the entry's headword;
// a click on a modify-entry link asks for the modify-entry sheet.
// The keyboard reaches the links as in a browser: Tab and Shift+Tab in the view move through
// the page's links (each selected while it has the keyboard) before they leave the view, and
// Return, Enter or Space on one does what a click on it does. The link's selection goes when
// the keyboard leaves the view; the view's own stop shows a focus frame.
// Select All behaves as in SelectAllEditField (bound in the menu bar the view is handed).
class Select_Clicked_Word : public QTextEdit
{
    Q_OBJECT
public:
    // menu: the menu bar serving Edit > Select All and the shortcuts (none: the view alone).
    explicit Select_Clicked_Word(QWidget* parent = nullptr, Menu* menu = nullptr);
    ~Select_Clicked_Word() override;

    // Set while the program changes the text or selection (a lookup runs, find in the text):
    // clicks and double clicks do nothing meanwhile.
    bool avoidClickWord = false;

    // Hosts of the search addresses.
    QString webSearchHost = QStringLiteral("www.google.com");
    QString imageSearchHost = QStringLiteral("images.google.com");

    // Shows a page: UTF-8 text and its style block (CStyleData::BinaryData); "" clears.
    void SetTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock);
    void SetTextAndStyle(const QByteArray& utf8Text, const CStyleData& styles);
    // The page as shown (text and runs in document positions).
    const ResultViewPage& page() const { return m_page; }

    // The entry list of the shown page (MainWindow::cParallela), read when a link is clicked.
    void setEntryListProvider(std::function<EntryList()> provider) { m_entries = std::move(provider); }
    // The font the user chose for result text ("" for none), read when the page is laid out.
    void setChosenFontProvider(std::function<QString()> provider) { m_chosenFont = std::move(provider); }

    // Edit-field properties, in positions of the text.
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    int textLength() const;

    // Select All, its menu enabling and menu handler (as SelectAllEditField).
    void selectAll();
    void Event_EnableMenuItems();
    bool selectAllMenuAction();

    // The rule for a word character.
    static bool isNotAletter(QChar c) { return ResultViewPage::isNotAletter(c); }

    // What a click on the character at position c does (used by the mouse handling; public for
    // callers that click from code). Returns true when it acted.
    bool clickAt(int c);
    // The link the keyboard is on (an index of page().links()), -1 when none.
    int keyboardLink() const;
    // What a double click at caret position caret does. Returns true when it started a lookup.
    bool doubleClickAt(int caret);
    // Position of the character under a viewport point, -1 when the point is not on text.
    int characterAt(const QPoint& viewportPos) const;

    // The font name for text whose run names no installed font: the chosen font (see
    // setChosenFontProvider) when it is set, else the view's own font family.
    QString textFontName() const;
    // Font families for a run: its own font (or fallbackName when it has none), then fonts
    // with Japanese glyphs for what the first one lacks.
    static QStringList fontFamiliesFor(const QString& runFont, const QString& fallbackName);

    // A line of blanks and underscores only (the divider between entries).
    static bool isRulerLine(const QString& line);
    // The rules drawn for the divider lines now visible, in viewport coordinates: the middle of
    // each rule's band (whole device pixels, equally thick for all). A divider is laid out as
    // one line of no visible width and drawn as a rule clipped to the view's width.
    QList<QLineF> ruleLines() const;

signals:
    // A double click asks to look this word up; "" when the click was on no word (the lookup
    // then answers with a beep).
    void wordLookupRequested(const QString& word);
    // A modify-entry link asks for the sheet with the entry's headword, translation (senses on
    // separate lines: "; " replaced by CR), further search keys and dictionary name.
    void modifyEntryRequested(const QString& headword, const QString& translation, const QString& keys,
                              const QString& dictionary);
    // A search address was opened in the browser.
    void searchOpened(const QUrl& url);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    ResultViewPage m_page;
    std::function<EntryList()> m_entries;
    std::function<QString()> m_chosenFont;
    std::unique_ptr<EditMenuBinding> m_menu;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_doubleClicked = false;
    // The link Tab last selected; it holds only while the selection is still that link's words.
    int m_keyLink = -1;
    // Selects link `index` of page().links() for the keyboard; -1 leaves no link selected.
    void selectKeyboardLink(int index);
    // Opens the link (the browser or the modify-entry sheet) for its entry.
    bool openLink(const ResultViewPage::LinkHit& hit);

    struct Ruler
    {
        int block = 0;          // block number of the divider line
        qreal indent = 0;       // width of its leading blanks
        qreal width = 0;        // natural width of its underscores
        qreal baseline = 0;     // rule position below the line's top
        qreal height = 0;       // the line's height at its usual size
        qreal thickness = 1;
        QColor color;
    };
    QList<Ruler> m_rulers;
    // Puts the page into doc: its runs, dividers and indented lines.
    void buildDocument(QTextDocument* doc);
    QList<std::pair<QRectF, const Ruler*>> visibleRules() const;
};
