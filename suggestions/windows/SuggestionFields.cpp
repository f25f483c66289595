/*
 * Builds and fits the controls that the new-entry window and the modify-entry sheet share.
 * addEntryControls creates the abbreviation grid, the labels, the word, translation and keys
 * fields, and the three buttons at the rows an EntryLayout gives. It returns the pointers, which
 * each window copies into its EntryControls base. fitEntryWindow is then called on the same
 * content: it widens the buttons and the grid to their texts and shortens the translation field to
 * meet a height limit. AbbreviationGrid lays out its twelve labels itself on each resize, and the
 * remaining helpers convert CR line ends and bind File > Close through the Menu singleton.
 */
#include "suggestions/windows/SuggestionFields.h"

#include "controls/FocusFrame.h"
#include "controls/FocusMarkButton.h"

#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "suggestions/SuggestionComposer.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/windows/SuggestionWindows.h"

#include "app/DesignFit.h"
#include "app/Menu.h"
#include "controls/FocusMarkButton.h"
#include "controls/Select_Clicked_Word.h"
#include "settings/Locales.h"
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <QLabel>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

namespace SuggestionFields {

void makeGrey(QLabel* label)
{
    QPalette p = label->palette();
    // Only WindowText changes, the palette role a label's text is drawn with.
    p.setColor(QPalette::WindowText, QColor(147, 147, 147));
    label->setPalette(p);
}

namespace {
// Matches the fields' width, so the grid's design width lines up with them.
constexpr int kGridWidth = 576;
constexpr int kColumnGap = 6;
} // namespace

AbbreviationGrid::AbbreviationGrid(const QString& abbreviations, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Abbreviations"));
    QFont small = parent->font();
    // 85 percent of the parent's font at construction; a later change to the parent's font does
    // not resize the grid.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    const auto texts = SuggestionForm::abbreviationLabels(abbreviations);
    for (int k = 0; k < 4; ++k) {
        // Each of the four texts holds one column's items separated by CR; items past the third
        // are dropped, and missing ones become empty labels.
        const QStringList items = texts[k].split(QLatin1Char('\r'));
        for (int r = 0; r < 3; ++r) {
            auto* l = new QLabel(r < items.size() ? items[r] : QString(), this);
            l->setObjectName(QStringLiteral("Abbreviation%1_%2").arg(k).arg(r));
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setWordWrap(true);
            makeGrey(l);
            m_cells[k][r] = l;
        }
    }
}

AbbreviationGrid::Columns AbbreviationGrid::columnsFor(int width) const
{
    const QFontMetrics fm = fontMetrics();
    int natural[4], least[4];
    int naturalSum = 0, leastSum = 0;
    for (int k = 0; k < 4; ++k) {
        // natural is the widest whole item and least the widest single word, each with 2 pixels to
        // spare and never below 1, so no column is 0 wide.
        natural[k] = least[k] = 1;
        for (int r = 0; r < 3; ++r) {
            const QString text = m_cells[k][r]->text();
            natural[k] = std::max(natural[k], fm.horizontalAdvance(text) + 2);
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                least[k] = std::max(least[k], fm.horizontalAdvance(word) + 2);
        }
        naturalSum += natural[k];
        leastSum += least[k];
    }
    // Three gaps separate the four columns: a width of 576 leaves 558, which is 139 per quarter
    // after integer division.
    const int room = std::max(0, width - 3 * kColumnGap);
    Columns c{};
    if (*std::max_element(natural, natural + 4) <= room / 4) {
        // Every item fits its quarter: four equal columns, as designed.
        for (int k = 0; k < 4; ++k)
            c.widths[k] = room / 4;
    } else if (naturalSum <= room) {
        // The row fits without wrapping, so each column keeps its item width plus an equal share
        // of the rest. For example, naturals of 200, 150, 100 and 80 sum to 530; with room 558,
        // each gets 7 more, giving 207, 157, 107 and 87.
        for (int k = 0; k < 4; ++k)
            c.widths[k] = natural[k] + (room - naturalSum) / 4;
    } else {
        // Long items wrap: each column gives up width in proportion to what it can spare.
        const double spare = naturalSum - leastSum;
        // share is the part of each column's spare width it gives up. Naturals of 300, 200, 150
        // and 100 (sum 750) with least widths of 120, 80, 60 and 50 (sum 310) give share 192/440 =
        // 0.436. The widths become 221, 147, 110 and 78, summing to 556, and ceil keeps that sum
        // at or under room. With share capped at 1, columns stop at their least width, and the row
        // may exceed room.
        const double share = spare > 0 ? std::min(1.0, double(naturalSum - room) / spare) : 1.0;
        for (int k = 0; k < 4; ++k)
            c.widths[k] = natural[k] - int(std::ceil((natural[k] - least[k]) * share));
    }
    // A row is as tall as its tallest wrapped cell at its column's width, and at least one line,
    // so rows line up across all columns.
    for (int r = 0; r < 3; ++r) {
        c.rowHeights[r] = fm.height();
        for (int k = 0; k < 4; ++k)
            c.rowHeights[r] = std::max(c.rowHeights[r], m_cells[k][r]->heightForWidth(c.widths[k]));
    }
    return c;
}

int AbbreviationGrid::heightForWidth(int width) const
{
    const Columns c = columnsFor(width);
    // Sum of the three row heights; hasHeightForWidth lets layouts ask for it.
    return c.rowHeights[0] + c.rowHeights[1] + c.rowHeights[2];
}

int AbbreviationGrid::neededWidth() const
{
    const QFontMetrics fm = fontMetrics();
    // The gaps plus each column's widest word. At this width, room reaches the least-width sum, so
    // columnsFor's share stays at or below 1 and no word is cut.
    int sum = 3 * kColumnGap;
    for (int k = 0; k < 4; ++k) {
        int least = 1;
        for (int r = 0; r < 3; ++r)
            for (const QString& word : m_cells[k][r]->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                least = std::max(least, fm.horizontalAdvance(word) + 2);
        sum += least;
    }
    return sum;
}

void AbbreviationGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const Columns c = columnsFor(width());
    // Cells are placed column by column: y steps through the shared row heights, and x moves by
    // each column's width plus the gap.
    int x = 0;
    for (int k = 0; k < 4; ++k) {
        int y = 0;
        for (int r = 0; r < 3; ++r) {
            m_cells[k][r]->setGeometry(x, y, c.widths[k], c.rowHeights[r]);
            y += c.rowHeights[r];
        }
        x += c.widths[k] + kColumnGap;
    }
}

AbbreviationGrid* addAbbreviationGrid(QWidget* parent, const QString& abbreviations, int top)
{
    auto* grid = new AbbreviationGrid(abbreviations, parent);
    // Left 20 like the fields; 55 is the design height.
    grid->setGeometry(20, top, kGridWidth, 55);
    return grid;
}

QSize fitEntryWindow(QWidget* content, const EntryControls& c, QSize design, int maxHeight)
{
    // Submit and Cancel are widened as one row by DesignFit; the other button keeps its left edge
    // and grows to its caption.
    DesignFit::widenRowFromRight({c.SubmitButton, c.CancelButton});
    QRect other = c.OtherActionButton->geometry();
    other.setWidth(std::max(other.width(), DesignFit::captionWidth(c.OtherActionButton)));
    c.OtherActionButton->setGeometry(other);
    int width = design.width();
    // Only a grid that is a direct child counts. The content widens to the grid's right edge plus
    // the 20-pixel margin, so a needed width of 620 at left 20 gives max(616, 660) = 660.
    if (auto* grid = content->findChild<AbbreviationGrid*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (grid->neededWidth() > grid->width()) {
            grid->resize(grid->neededWidth(), grid->height());
            width = std::max(width, grid->x() + grid->width() + 20);
        }
    }
    // growChildren's result is the height it added while growing controls and moving them down.
    int height = design.height() + DesignFit::growChildren(content);
    if (maxHeight > 0 && height > maxHeight) {
        QPlainTextEdit* field = c.WordTranslate;
        const QVariant lines = field->property(DesignFit::kMinimumLines);
        // The three-line minimum is lowered to one only to measure the least height, then restored
        // so later fits still keep three lines.
        field->setProperty(DesignFit::kMinimumLines, 1);
        const int least = DesignFit::neededHeight(field);
        field->setProperty(DesignFit::kMinimumLines, lines);
        // The cut is no more than the overflow and no more than the field can lose. Height 600,
        // maxHeight 560, field 133 and least 30 give a cut of 40. If the field cannot give enough,
        // the content stays taller than maxHeight.
        const int cut = std::min(height - maxHeight, field->height() - least);
        if (cut > 0) {
            // below is the field's bottom before the cut. Every non-window child starting at or
            // under it moves up; the field itself starts above that line and is only shrunk.
            const int below = field->y() + field->height();
            for (QObject* o : content->children()) {
                auto* w = qobject_cast<QWidget*>(o);
                if (w && !w->isWindow() && w->y() >= below)
                    w->move(w->x(), w->y() - cut);
            }
            field->resize(field->width(), field->height() - cut);
            height -= cut;
        }
    }
    return {width, height};
}

void applyResultFont(QWidget* field, const NuvrikPrefs* prefs)
{
    // Without preferences the field keeps its font.
    if (!prefs)
        return;
    // Built on the field's current font, so bold set earlier stays.
    QFont f = field->font();
    const QString name = prefs->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextFont));
    const int size = prefs->getIntValue(QString::fromLatin1(PrefKeys::MainWDTextSize));
    // The families the result page draws with: a font that is not installed falls back as
    // it does there.
    if (!name.isEmpty())
        f.setFamilies(Select_Clicked_Word::fontFamiliesFor(name, QString()));
    // A size of 0 or less keeps the field's own size.
    if (size > 0)
        f.setPointSize(size);
    field->setFont(f);
}

void setEditorText(QPlainTextEdit* editor, const QString& crText)
{
    // QPlainTextEdit separates lines with LF; the replace works on a copy, so the caller's text is
    // left as it is.
    editor->setPlainText(QString(crText).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

QString editorText(const QPlainTextEdit* editor)
{
    // The same normalizeLineEnds that ModifyEntryWD::setEntry applies to the translation as found,
    // so old and new values share line ends.
    return SuggestionComposer::normalizeLineEnds(editor->toPlainText());
}

void bindFileClose(QWidget* window, bool enableQuit)
{
    Menu* menu = Menu::instance();
    // The handler closes the window and returns true; the enabler turns on File > Close, and with
    // enableQuit the Quit item as well, when the menu asks on this window's behalf.
    menu->addHandler(window, QStringLiteral("MenuFileClose"), [window] {
        window->close();
        return true;
    });
    menu->addEnabler(window, [menu, enableQuit] {
        menu->setItemEnabled(QStringLiteral("MenuFileClose"), true);
        if (enableQuit)
            menu->setItemEnabled(QStringLiteral("MENUFileChiudiProgramma"), true);
    });
}

void unbindMenu(QWidget* window)
{
    // Does nothing when there is no Menu instance.
    if (Menu* menu = Menu::instance())
        menu->removeOwner(window);
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    // A text wider than its design room goes on below.
    l->setWordWrap(true);
    return l;
}

EntryControls addEntryControls(QWidget* parent, const SuggestionContext& context, const EntryLayout& at,
                               const QString& otherCaption)
{
    EntryControls c;
    addAbbreviationGrid(parent, context.abbreviations, at.abbreviationsTop);
    auto* sep = new QFrame(parent);
    sep->setFrameShape(QFrame::HLine);
    sep->setGeometry(20, at.separatorTop, 576, 4);
    makeGrey(addLabel(parent, "AbbreviationsLabel", Locales::kNewModifyEntryWDAbbreviations(),
                      {20, at.abbreviationsLabelTop, 401, 20}));
    addLabel(parent, "WordTranslateLabel", SuggestionForm::translationLabel(context.editionCode),
             {20, at.translationLabelTop, 214, 20});
    addLabel(parent, "WordtoTranslateLabel", Locales::kNewModifyEntryWDWordLabel1(), {20, at.wordLabelTop, 214, 20});
    // The fields, then the buttons left to right, in the Tab order.
    c.WordtoTranslate = new QLineEdit(parent);
    c.WordtoTranslate->setObjectName(QStringLiteral("WordtoTranslate"));
    c.WordtoTranslate->setGeometry(20, at.wordTop, 576, 26);
    QFont bold = c.WordtoTranslate->font();
    bold.setBold(true);
    c.WordtoTranslate->setFont(bold);
    c.WordTranslate = new QPlainTextEdit(parent);
    c.WordTranslate->setObjectName(QStringLiteral("WordTranslate"));
    c.WordTranslate->setGeometry(20, at.translationTop, 576, 133);
    // Tab moves to the next control instead of typing a tab, so the Tab order holds through the
    // editor.
    c.WordTranslate->setTabChangesFocus(true);
    // DesignFit keeps at least three lines when growing it; fitEntryWindow lowers this only while
    // measuring.
    c.WordTranslate->setProperty(DesignFit::kMinimumLines, 3);
    FocusFrame::show(c.WordTranslate);
    addLabel(parent, "KeysLabel", Locales::kNewModifyEntryWDKeysLabel(), {20, at.keysLabelTop, 214, 20});
    QLabel* info = addLabel(parent, "InfokeysLabel", Locales::kNewModifyEntryWDKeysInfo(), {20, at.infoTop, 576, 44});
    info->setWordWrap(true);
    makeGrey(info);
    c.Keys = new QLineEdit(parent);
    c.Keys->setObjectName(QStringLiteral("Keys"));
    c.Keys->setGeometry(20, at.keysTop, 576, 22);
    auto button = [parent](QPushButton* b, const char* name, QRect r) {
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        // With autoDefault off, focusing a button in the sheet dialog does not take the default
        // role from Submit.
        b->setAutoDefault(false);
        return b;
    };
    // Only this button's width differs between the windows; Cancel and Submit stand at fixed
    // design places that fitEntryWindow later widens.
    c.OtherActionButton = button(new QPushButton(otherCaption, parent), "OtherActionButton",
                                 {20, at.buttonsTop, at.otherButtonWidth, 20});
    c.CancelButton = button(new QPushButton(Locales::kNewModifyEntryWDCancelButton(), parent), "CancelButton",
                            {427, at.buttonsTop, 75, 20});
    // The default button shows the focus as well (the style draws it as a focused one).
    c.SubmitButton = button(new FocusMarkButton(Locales::kNewModifyEntryWDSubmitButton(), parent), "SubmitButton",
                            {514, at.buttonsTop, 82, 20});
    c.SubmitButton->setDefault(true);
    // Called after the bold is set: applyResultFont starts from the field's own font, so the word
    // field stays bold in the result font.
    applyResultFont(c.WordtoTranslate, context.prefs);
    applyResultFont(c.WordTranslate, context.prefs);
    return c;
}

} // namespace SuggestionFields
