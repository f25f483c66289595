#include "controls/Select_Clicked_Word.h"

#include "dictionary/style/CStyleData.h"
#include "controls/FocusFrame.h"
#include "controls/SelectAllEditField.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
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
    // The view's own stop shows more than a caret.
    FocusFrame::show(this);
}

Select_Clicked_Word::~Select_Clicked_Word() = default;

void Select_Clicked_Word::SetTextAndStyle(const QByteArray& utf8Text, const CStyleData& styles)
{
    SetTextAndStyle(utf8Text, styles.BinaryData());
}

void Select_Clicked_Word::SetTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock)
{
    m_page.setPage(utf8Text, styleBlock);
    m_rulers.clear();
    m_keyLink = -1;

    // The page goes into a new document that no layout watches while it is built; once it is
    // the view's, the view lays out the lines it shows first and the rest in steps.
    QTextDocument* const old = document();
    auto* doc = new QTextDocument(this);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDocumentMargin(old->documentMargin());
    buildDocument(doc);

    // The view's own first document goes with setDocument; the pages it was given since go here.
    const bool ownPage = old->parent() == this;
    setDocument(doc);
    if (ownPage)
        old->deleteLater();
    setTextCursor(QTextCursor(doc));
    verticalScrollBar()->setValue(0);
}

void Select_Clicked_Word::buildDocument(QTextDocument* doc)
{
    const QString& text = m_page.text();
    const int length = int(text.size());
    QTextCursor cursor(doc);
    cursor.beginEditBlock();

    // One format per style of the page (its runs share a handful); 0 is the text outside runs.
    const QString fallbackName = textFontName();
    QList<QTextCharFormat> formats;
    {
        QTextCharFormat base = cursor.charFormat();
        base.setFontFamilies(fontFamiliesFor(QString(), fallbackName));
        formats.append(base);
    }
    struct Segment
    {
        int start, end, format;
    };
    QList<Segment> segments;   // the whole text, in order
    {
        QHash<QString, int> byStyle;
        int at = 0;
        for (const ResultViewPage::Run& r : m_page.runs()) {
            if (r.start > at)
                segments.append({at, r.start, 0});
            const QString key = QStringLiteral("%1|%2|%3%4|%5")
                                    .arg(r.font)
                                    .arg(r.size)
                                    .arg(int(r.bold))
                                    .arg(int(r.italic))
                                    .arg(r.color.rgba());
            int index = byStyle.value(key, -1);
            if (index < 0) {
                QTextCharFormat fmt = formats.first();
                fmt.setFontFamilies(fontFamiliesFor(r.font, fallbackName));
                if (r.size > 0)
                    fmt.setFontPointSize(r.size);
                fmt.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
                fmt.setFontItalic(r.italic);
                fmt.setForeground(r.color);
                index = int(formats.size());
                formats.append(fmt);
                byStyle.insert(key, index);
            }
            const int from = qMax(at, r.start);
            if (r.end > from)
                segments.append({from, r.end, index});
            at = qMax(at, r.end);
        }
        if (at < length)
            segments.append({at, length, 0});
    }
    auto formatAt = [&](int pos) {
        auto it = std::upper_bound(segments.cbegin(), segments.cend(), pos,
                                   [](int p, const Segment& s) { return p < s.start; });
        return it == segments.cbegin() ? 0 : std::prev(it)->format;
    };
    // Metrics of a format, measured once.
    QHash<int, QFontMetricsF> metrics;
    auto metricsOf = [&](int format) -> const QFontMetricsF& {
        auto it = metrics.find(format);
        if (it == metrics.end())
            it = metrics.insert(format, QFontMetricsF(formats.at(format).font().resolve(doc->defaultFont())));
        return *it;
    };
    // Divider characters: set tiny and transparent (see below).
    QHash<int, QTextCharFormat> tinyFormats;
    auto tinyOf = [&](int format) -> const QTextCharFormat& {
        auto it = tinyFormats.find(format);
        if (it == tinyFormats.end()) {
            QTextCharFormat tiny = formats.at(format);
            tiny.setFontPointSize(1);
            tiny.setForeground(Qt::transparent);
            it = tinyFormats.insert(format, tiny);
        }
        return *it;
    };
    const qreal tabStop = doc->defaultTextOption().tabStopDistance();
    QHash<QString, Ruler> rulers;

    // The format of a line, by its text:
    // - A divider is wider than the view at usual font sizes and would wrap onto a second line.
    //   Its characters stay in the text (positions unchanged) but are set tiny and transparent
    //   in a line of their usual height; paintEvent draws the rule in their place.
    // - A line that begins with a tab (an entry's translation and dictionary lines) keeps its
    //   wrapped lines under its first: the block is indented by the width of the tab and the
    //   blanks after it, and its first line starts that far to the left, where the tab then
    //   reaches the same stop as without the indent.
    auto lineFormat = [&](int block, int from, int to, bool* ruler) {
        QTextBlockFormat bf;
        const QString line = text.mid(from, to - from);
        *ruler = isRulerLine(line);
        if (*ruler) {
            const int firstRule = int(line.indexOf(QLatin1Char('_')));
            const int natural = formatAt(from + firstRule);
            // The dividers of a page are alike: measured once.
            const QString key = QString::number(natural) + QLatin1Char('|') + line;
            auto it = rulers.find(key);
            if (it == rulers.end()) {
                const QFontMetricsF& fm = metricsOf(natural);
                Ruler r;
                r.indent = fm.horizontalAdvance(line.left(firstRule));
                r.width = fm.horizontalAdvance(line.mid(firstRule));
                r.baseline = fm.ascent() + fm.underlinePos();
                r.height = fm.ascent() + fm.descent();
                r.thickness = qMax<qreal>(1.0, fm.lineWidth());
                const QBrush brush = formats.at(natural).foreground();
                r.color = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
                it = rulers.insert(key, r);
            }
            Ruler r = *it;
            r.block = block;
            m_rulers.append(r);
            bf.setNonBreakableLines(true);
            bf.setLineHeight(r.height, QTextBlockFormat::FixedHeight);
        } else if (line.startsWith(QLatin1Char('\t'))) {
            qreal indent = tabStop;
            for (int i = 1; i < line.size() && line.at(i) == QLatin1Char(' '); ++i)
                indent += metricsOf(formatAt(from + i)).horizontalAdvance(QLatin1Char(' '));
            bf.setLeftMargin(indent);
            bf.setTextIndent(-indent);
        }
        return bf;
    };

    // Plain text only: each CR or LF is one block break, so positions stay those of the page.
    int block = 0;
    int lineStart = 0;
    int seg = 0;
    while (true) {
        int lineEnd = lineStart;
        while (lineEnd < length && !ResultViewPage::isLineBreak(text.at(lineEnd)))
            ++lineEnd;
        bool ruler = false;
        const QTextBlockFormat bf = lineFormat(block, lineStart, lineEnd, &ruler);
        if (block == 0 && bf != QTextBlockFormat())
            cursor.setBlockFormat(bf);
        else if (block > 0)
            cursor.insertBlock(bf, formats.at(formatAt(lineStart - 1)));
        while (seg < segments.size() && segments.at(seg).end <= lineStart)
            ++seg;
        for (int k = seg; k < segments.size() && segments.at(k).start < lineEnd; ++k) {
            const int from = qMax(lineStart, segments.at(k).start);
            const int to = qMin(lineEnd, segments.at(k).end);
            const int format = segments.at(k).format;
            cursor.insertText(text.mid(from, to - from), ruler ? tinyOf(format) : formats.at(format));
        }
        if (lineEnd >= length)
            break;
        lineStart = lineEnd + 1;
        ++block;
    }
    cursor.endEditBlock();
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
    return openLink(m_page.linkAt(c));
}

bool Select_Clicked_Word::openLink(const ResultViewPage::LinkHit& hit)
{
    if (avoidClickWord || hit.kind == ResultViewPage::LinkKind::None)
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

int Select_Clicked_Word::keyboardLink() const
{
    if (m_keyLink < 0)
        return -1;
    const QList<ResultViewPage::LinkHit> links = m_page.links();
    if (m_keyLink >= links.size())
        return -1;
    const QTextCursor c = textCursor();
    const ResultViewPage::LinkHit& link = links.at(m_keyLink);
    if (c.selectionStart() != link.spanStart || c.selectionEnd() != link.spanEnd)
        return -1;
    return m_keyLink;
}

void Select_Clicked_Word::selectKeyboardLink(int index)
{
    const QList<ResultViewPage::LinkHit> links = m_page.links();
    QTextCursor c = textCursor();
    if (index < 0 || index >= links.size()) {
        // The caret stays where the selection began.
        c.setPosition(c.selectionStart());
        m_keyLink = -1;
    } else {
        c.setPosition(links.at(index).spanStart);
        c.setPosition(links.at(index).spanEnd, QTextCursor::KeepAnchor);
        m_keyLink = index;
    }
    setTextCursor(c);
    ensureCursorVisible();
}

bool Select_Clicked_Word::focusNextPrevChild(bool next)
{
    // The view's stops: the view itself (no link selected), then each link of the page.
    if (hasFocus()) {
        const int count = int(m_page.links().size());
        const int at = keyboardLink();
        const int to = next ? at + 1 : at - 1;
        if (next ? to < count : at >= 0) {
            selectKeyboardLink(to);
            return true;
        }
        if (at >= 0)
            selectKeyboardLink(-1);   // the link's selection goes with the keyboard
    }
    return QTextEdit::focusNextPrevChild(next);
}

void Select_Clicked_Word::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    // Tab into the view stops at the view itself, Shift+Tab at its last link, as they left it.
    if (e->reason() == Qt::TabFocusReason && keyboardLink() >= 0)
        selectKeyboardLink(-1);
    else if (e->reason() == Qt::BacktabFocusReason && !m_page.links().isEmpty())
        selectKeyboardLink(int(m_page.links().size()) - 1);
}

void Select_Clicked_Word::focusOutEvent(QFocusEvent* e)
{
    // A link stays selected only while the keyboard is on it: a click elsewhere in the window
    // would leave a second keyboard mark. (A menu or another window takes the keyboard only
    // for a while; it comes back to the link.)
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason && keyboardLink() >= 0)
        selectKeyboardLink(-1);
    QTextEdit::focusOutEvent(e);
}

void Select_Clicked_Word::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    const int link = keyboardLink();
    if (link >= 0 && mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        e->accept();
        openLink(m_page.links().at(link));
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void Select_Clicked_Word::mousePressEvent(QMouseEvent* e)
{
    m_keyLink = -1;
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
