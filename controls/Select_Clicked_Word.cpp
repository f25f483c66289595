#include "controls/Select_Clicked_Word.h"

#include "app/Menu.h"
#include "controls/CStyleData.h"
#include "controls/SelectAllEditField.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

Select_Clicked_Word::Select_Clicked_Word(QWidget* parent)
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

    if (Menu* menu = Menu::instance()) {
        menu->addHandler(this, QStringLiteral("EditSelectAll"), [this] { return _EditSelectAll_Action(); });
        menu->addEnabler(this, [this] { Event_EnableMenuItems(); });
    }
}

Select_Clicked_Word::~Select_Clicked_Word()
{
    if (Menu* menu = Menu::instance()) {
        menu->removeHandlers(this);
        menu->removeEnablers(this);
    }
}

void Select_Clicked_Word::SetTextAndStyle(const QByteArray& utf8Text, const CStyleData& styles)
{
    SetTextAndStyle(utf8Text, styles.BinaryData());
}

void Select_Clicked_Word::SetTextAndStyle(const QByteArray& utf8Text, const QByteArray& styleBlock)
{
    m_page.setPage(utf8Text, styleBlock);
    const QString& text = m_page.text();

    QTextDocument* doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    const QTextCharFormat base = cursor.charFormat();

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
        if (!r.font.isEmpty())
            fmt.setFontFamilies({r.font});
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
    cursor.endEditBlock();

    QTextCursor top(doc);
    setTextCursor(top);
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
    if (Menu* menu = Menu::instance())
        menu->setItemEnabled(QStringLiteral("EditSelectAll"),
                             SelectAllEditField::selectAllEnabled(SelLength(), textLength()));
}

bool Select_Clicked_Word::_EditSelectAll_Action()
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
    if (end <= start) {
        Alerts::beep();
        return false;
    }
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
    if (e->type() == QEvent::ShortcutOverride) {
        Menu* menu = Menu::instance();
        if (menu && menu->hasEnabledShortcut(static_cast<QKeyEvent*>(e))) {
            e->ignore();
            return true;
        }
    }
    return QTextEdit::event(e);
}
