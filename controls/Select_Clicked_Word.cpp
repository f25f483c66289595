#include "controls/Select_Clicked_Word.h"

#include "dictionary/style/CStyleData.h"
#include "controls/SelectAllEditField.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

Select_Clicked_Word::Select_Clicked_Word(QWidget* parent, Menu* menu)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QFont f(QStringLiteral("Baskerville"));
    f.setPointSize(16);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    m_page.clear();

    m_menu = std::make_unique<EditMenuBinding>(menu, this, [this] { return selectAllMenuAction(); }, [this] { Event_EnableMenuItems(); });
}

Select_Clicked_Word::~Select_Clicked_Word() = default;

void Select_Clicked_Word::SetTextAndStyle(const QByteArray& utf8Text, const CStyleData& styles)
{
    SetTextAndStyle(utf8Text, styles.BinaryData());
}

void Select_Clicked_Word::SetTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock)
{
    m_page.setPage(utf8Text, styleBlock);
    const QString& text = m_page.text();
    m_rulers.clear();

    // The page goes into a new document that no layout watches while it is built; once it is
    // the view's, the view lays out the lines it shows first and the rest in steps.
    QTextDocument* const old = document();
    auto* doc = new QTextDocument(this);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDocumentMargin(old->documentMargin());

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    const QString fallbackName = textFontName();
    QTextCharFormat base = cursor.charFormat();
    base.setFontFamilies(fontFamiliesFor(QString(), fallbackName));

    // Plain text only: each CR or LF is one block break, so positions stay those of the page.
    auto insertPlain = [&](int from, int to, const QTextCharFormat& fmt) {
        int chunk = from;
        for (int i = from; i < to; ++i) {
            const QChar ch = text[i];
            if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator) {
                if (i > chunk)
                    cursor.insertText(text.mid(chunk, i - chunk), fmt);
                cursor.insertBlock(QTextBlockFormat(), fmt);
                chunk = i + 1;
            }
        }
        if (to > chunk)
            cursor.insertText(text.mid(chunk, to - chunk), fmt);
    };

    int at = 0;
    for (const ResultViewPage::Run& r : m_page.runs()) {
        if (r.start > at)
            insertPlain(at, r.start, base);
        QTextCharFormat fmt = base;
        fmt.setFontFamilies(fontFamiliesFor(r.font, fallbackName));
        if (r.size > 0)
            fmt.setFontPointSize(r.size);
        fmt.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
        fmt.setFontItalic(r.italic);
        fmt.setForeground(r.color);
        insertPlain(qMax(at, r.start), r.end, fmt);
        at = qMax(at, r.end);
    }
    if (at < text.size())
        insertPlain(at, int(text.size()), base);
    layOutRulers(doc);
    layOutIndentedLines(doc);
    cursor.endEditBlock();

    // The view's own first document goes with setDocument; the pages it was given since go here.
    const bool ownPage = old->parent() == this;
    setDocument(doc);
    if (ownPage)
        old->deleteLater();
    setTextCursor(QTextCursor(doc));
    verticalScrollBar()->setValue(0);
}

int Select_Clicked_Word::SelStart() const
{
    return textCursor().selectionStart();
}

int Select_Clicked_Word::SelLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

QString Select_Clicked_Word::SelText() const
{
    return m_page.text().mid(SelStart(), SelLength());
}

int Select_Clicked_Word::textLength() const
{
    return qMax(0, document()->characterCount() - 1);
}

void Select_Clicked_Word::selectAll()
{
    QTextCursor c(document());
    c.setPosition(0);
    c.setPosition(textLength(), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void Select_Clicked_Word::Event_EnableMenuItems()
{
    m_menu->setSelectAllEnabled(SelectAllEditField::selectAllEnabled(SelLength(), textLength()));
}

bool Select_Clicked_Word::selectAllMenuAction()
{
    selectAll();
    return false;
}

int Select_Clicked_Word::characterAt(const QPoint& viewportPos) const
{
    const QPointF docPos(viewportPos.x() + horizontalScrollBar()->value(),
                         viewportPos.y() + verticalScrollBar()->value());
    const int p = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (p < 0 || p >= textLength())
        return -1;
    return p;
}

bool Select_Clicked_Word::clickAt(int c)
{
    if (avoidClickWord)
        return false;
    const ResultViewPage::LinkHit hit = m_page.linkAt(c);
    if (hit.kind == ResultViewPage::LinkKind::None)
        return false;
    const EntryList entries = m_entries ? m_entries() : EntryList();
    // The clicked link must belong to an entry of the list.
    if (hit.entry < 1 || entries.entryCount() < hit.entry)
        return false;
    const int e = hit.entry - 1;
    if (hit.kind == ResultViewPage::LinkKind::ModifyEntry) {
        QString translation = entries.translation(e);
        translation.replace(QLatin1String("; "), QLatin1String("\r"));
        emit modifyEntryRequested(entries.headword(e), translation, entries.searchAlt(e), entries.dictionary(e));
        return true;
    }
    const QString& host = hit.kind == ResultViewPage::LinkKind::ImageSearch ? imageSearchHost : webSearchHost;
    const QUrl url = ResultViewPage::searchUrl(hit.kind, host, entries.headword(e));
    Browser::openUrl(url);
    emit searchOpened(url);
    return true;
}

bool Select_Clicked_Word::doubleClickAt(int caret)
{
    if (avoidClickWord)
        return false;
    const auto [start, end] = m_page.wordAt(caret);
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
    // An empty word is looked up too: the lookup answers it with a beep.
    emit wordLookupRequested(m_page.text().mid(start, end - start));
    return true;
}

void Select_Clicked_Word::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressPos = e->position().toPoint();
        m_pressed = true;
        m_dragged = false;
    }
    QTextEdit::mousePressEvent(e);
}

void Select_Clicked_Word::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressed && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    QTextEdit::mouseMoveEvent(e);
}

void Select_Clicked_Word::mouseReleaseEvent(QMouseEvent* e)
{
    QTextEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const bool click = m_pressed && !m_dragged && !m_doubleClicked
        && (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance();
    m_pressed = false;
    m_dragged = false;
    m_doubleClicked = false;
    if (!click || avoidClickWord || textCursor().hasSelection())
        return;
    const int c = characterAt(e->position().toPoint());
    if (c >= 0)
        clickAt(c);
}

void Select_Clicked_Word::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QTextEdit::mouseDoubleClickEvent(e);
        return;
    }
    m_doubleClicked = true;
    m_pressed = true;
    m_dragged = false;
    m_pressPos = e->position().toPoint();
    e->accept();
    if (avoidClickWord)
        return;
    doubleClickAt(cursorForPosition(e->position().toPoint()).position());
}

bool Select_Clicked_Word::event(QEvent* e)
{
    // Key combinations of enabled menu items go to the menu bar.
    if (m_menu && m_menu->passShortcutToMenu(e))   // events arrive before the binding is made
        return true;
    return QTextEdit::event(e);
}

QString Select_Clicked_Word::textFontName() const
{
    if (m_chosenFont) {
        const QString chosen = m_chosenFont();
        if (!chosen.trimmed().isEmpty())
            return chosen;
    }
    return font().family();
}

QStringList Select_Clicked_Word::fontFamiliesFor(const QString& runFont, const QString& fallbackName)
{
    QStringList families;
    const QString primary = runFont.isEmpty() ? fallbackName : runFont;
    if (!primary.isEmpty())
        families.append(primary);
    for (const char* cjk : {"Noto Serif CJK JP", "Noto Sans CJK JP"}) {
        const QString name = QString::fromLatin1(cjk);
        if (!families.contains(name, Qt::CaseInsensitive))
            families.append(name);
    }
    return families;
}

bool Select_Clicked_Word::isRulerLine(const QString& line)
{
    int underscores = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char('_'))
            ++underscores;
        else if (c != QLatin1Char(' '))
            return false;
    }
    return underscores >= 10;
}

void Select_Clicked_Word::layOutRulers(QTextDocument* doc)
{
    // A divider is wider than the view at usual font sizes and would wrap onto a second line.
    // Its characters stay in the text (positions unchanged) but are set tiny and transparent
    // in a line of their usual height; paintEvent draws the rule in their place.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString line = b.text();
        if (!isRulerLine(line))
            continue;
        const int firstRule = int(line.indexOf(QLatin1Char('_')));
        QTextCursor at(doc);
        at.setPosition(b.position() + firstRule + 1);
        const QTextCharFormat natural = at.charFormat();
        QFont f = natural.font();
        f = f.resolve(doc->defaultFont());
        const QFontMetricsF fm(f);

        Ruler r;
        r.block = b.blockNumber();
        r.indent = fm.horizontalAdvance(line.left(firstRule));
        r.width = fm.horizontalAdvance(line.mid(firstRule));
        r.baseline = fm.ascent() + fm.underlinePos();
        r.height = fm.ascent() + fm.descent();
        r.thickness = qMax<qreal>(1.0, fm.lineWidth());
        r.color = natural.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : natural.foreground().color();
        m_rulers.append(r);

        QTextCursor c(b);
        QTextBlockFormat bf = b.blockFormat();
        bf.setNonBreakableLines(true);
        bf.setLineHeight(r.height, QTextBlockFormat::FixedHeight);
        c.setBlockFormat(bf);
        c.setPosition(b.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat tiny;
        tiny.setFontPointSize(1);
        tiny.setForeground(Qt::transparent);
        c.mergeCharFormat(tiny);
    }
}

void Select_Clicked_Word::layOutIndentedLines(QTextDocument* doc)
{
    // A line that begins with a tab (an entry's translation and dictionary lines) keeps its
    // wrapped lines under its first: the block is indented by the width of the tab and the
    // blanks after it, and its first line starts that far to the left, where the tab then
    // reaches the same stop as without the indent.
    const qreal tabStop = doc->defaultTextOption().tabStopDistance();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString line = b.text();
        if (!line.startsWith(QLatin1Char('\t')))
            continue;
        qreal indent = tabStop;
        for (int i = 1; i < line.size() && line.at(i) == QLatin1Char(' '); ++i) {
            QTextCursor at(doc);
            at.setPosition(b.position() + i + 1);   // the format of the blank at i
            indent += QFontMetricsF(at.charFormat().font().resolve(doc->defaultFont())).horizontalAdvance(QLatin1Char(' '));
        }
        QTextBlockFormat bf = b.blockFormat();
        bf.setLeftMargin(indent);
        bf.setTextIndent(-indent);
        QTextCursor(b).setBlockFormat(bf);
    }
}

QList<QLineF> Select_Clicked_Word::ruleLines() const
{
    QList<QLineF> lines;
    for (const auto& [band, ruler] : visibleRules())
        lines.append(QLineF(band.left(), band.center().y(), band.right(), band.center().y()));
    return lines;
}

QList<std::pair<QRectF, const Select_Clicked_Word::Ruler*>> Select_Clicked_Word::visibleRules() const
{
    QList<std::pair<QRectF, const Ruler*>> out;
    const QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    const qreal dx = horizontalScrollBar()->value();
    const qreal dy = verticalScrollBar()->value();
    const qreal right = viewport()->width() - margin;
    const qreal dpr = viewport()->devicePixelRatioF();
    // Only dividers whose block is laid out: the view lays out what it draws before the
    // rules are painted, and asking for the place of a block further down would lay out the
    // page up to it from inside the paint event. (A hit test of the view's top is no guide
    // while the layout is still being built in steps: it can answer a block far below.)
    for (const Ruler& r : m_rulers) {
        const QTextBlock b = doc->findBlockByNumber(r.block);
        if (!b.isValid() || !isRulerLine(b.text()))
            continue;   // the text has changed since
        const QTextLayout* layout = b.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        // The line's slot: the block's layout position and the fixed line height (the tiny
        // glyphs themselves sit low in it).
        const QRectF box = QRectF(layout->position(), QSizeF(0, r.height)).translated(-dx, -dy);
        if (box.bottom() < 0 || box.top() > viewport()->height())
            continue;
        const qreal x0 = box.left() + r.indent;
        const qreal x1 = qMin(x0 + r.width, right);
        if (x1 <= x0)
            continue;
        // A band of whole device pixels around the rule's position, so that every rule of the
        // page is drawn equally thick wherever its line falls.
        const int rows = qMax(1, qRound(r.thickness * dpr));
        const qreal top = std::round((box.top() + r.baseline) * dpr - rows / 2.0) / dpr;
        out.append({QRectF(x0, top, x1 - x0, rows / dpr), &r});
    }
    return out;
}

void Select_Clicked_Word::paintEvent(QPaintEvent* e)
{
    QTextEdit::paintEvent(e);
    if (m_rulers.isEmpty())
        return;
    QPainter p(viewport());
    for (const auto& [band, ruler] : visibleRules())
        p.fillRect(band, ruler->color);
}
