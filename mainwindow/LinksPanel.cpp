/*
 * Places the twelve link labels and the triangle straight onto the lookup window's content area,
 * at design positions. The constructor gives each label a placeholder letter and then clears it
 * through AbbreviationsTEXT_Open; setPages later fills in the texts and help tags. A click on the
 * triangle only emits toggleRequested. The window then calls setOpen, which records the state,
 * turns the arrow and shows or hides every link. The window moves the rows and the triangle with
 * placeRows and placeTriangle.
 */
#include "mainwindow/LinksPanel.h"

#include "links/LinkLabel.h"
#include "links/LinkPages.h"
#include "links/LinksPanelWidget.h"
#include "mainwindow/DesignFrame.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

namespace {
// The triangle's frame, not anchored to the right.
constexpr DesignFrame kTriangle{13, 314, 12, 12, false};
constexpr int kLinkColumns[4] = {11, 177, 343, 509};
// The rows are 25 pixels apart, for labels 16 pixels high.
constexpr int kLinkRows[3] = {345, 370, 395};
constexpr int kLinkWidth = 156;
constexpr int kLinkHeight = 16;
// Design placeholders of the link labels (the page letters); each label's open step replaces them.
const char* const kLinkLetters[LinksPanel::kLinks] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "l", "m", "n"};
} // namespace

LinksPanel::LinksPanel(QWidget* content)
    : QObject(content)
{
    QFont small = QApplication::font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    for (int k = 1; k <= kLinks; ++k) {
        auto* label = new LinkLabel(k, content);
        label->setText(QString::fromLatin1(kLinkLetters[k - 1]));
        label->setProperty("index", k);
        label->setFont(small);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Label k = 5 lands in column (5 - 1) / 3 = 1 at x 177 and in row (5 - 1) % 3 = 1 at y
        // 370.
        label->setGeometry(kLinkColumns[(k - 1) / 3], kLinkRows[(k - 1) % 3], kLinkWidth, kLinkHeight);
        m_links[k - 1] = label;
    }

    AbbreviationsTRIANGLE = new QToolButton(content);
    AbbreviationsTRIANGLE->setObjectName(QStringLiteral("AbbreviationsTRIANGLE"));
    // With no focus policy, the triangle is not a Tab stop here.
    AbbreviationsTRIANGLE->setFocusPolicy(Qt::NoFocus);
    AbbreviationsTRIANGLE->setAutoRaise(true);
    AbbreviationsTRIANGLE->setArrowType(Qt::DownArrow);
    kTriangle.place(AbbreviationsTRIANGLE);
    connect(AbbreviationsTRIANGLE, &QToolButton::clicked, this, &LinksPanel::toggleRequested);

    for (int k = 1; k <= kLinks; ++k)
        AbbreviationsTEXT_Open(k);
}

QLabel* LinksPanel::link(int index) const
{
    // Indexes are 1-based; 0, 13 and any other index out of range give nullptr.
    return index >= 1 && index <= kLinks ? m_links[index - 1] : nullptr;
}

void LinksPanel::AbbreviationsTEXT_Open(int index)
{
    // An index out of range does nothing.
    if (auto* label = static_cast<LinkLabel*>(link(index)))
        label->setLinkText(QString());
}

void LinksPanel::setPages(const QList<LinkPage>& pages)
{
    for (int k = 1; k <= kLinks; ++k) {
        auto* label = static_cast<LinkLabel*>(link(k));
        // Past the end of the list, a default LinkPage still sets every label.
        const LinkPage page = pages.value(k - 1);
        label->setLinkText(page.labelText());
        if (page.exists)
            label->setHelpTag(page.tooltip);
    }
}

int LinksPanel::windowHeightAfter(int height, bool open) const
{
    // m_links[0] to m_links[2] are links 1 to 3, the first column's three rows.
    return LinksPanelWidget::windowHeightAfter(height, open, m_links[0]->height(), m_links[1]->height(), m_links[2]->height());
}

void LinksPanel::setOpen(bool open)
{
    m_open = open;
    AbbreviationsTRIANGLE->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    for (QLabel* label : m_links)
        label->setVisible(open);
}

int LinksPanel::rowsHeight() const
{
    int rows = 0;
    for (int k = 0; k < 3; ++k)
        rows += m_links[k]->height();
    return rows;
}

void LinksPanel::placeRows(const int rowTops[3])
{
    // While the panel is closed, the hidden links keep their old places.
    if (!m_open)
        return;
    for (int k = 1; k <= kLinks; ++k)
        m_links[k - 1]->move(kLinkColumns[(k - 1) / 3], rowTops[(k - 1) % 3]);
}

void LinksPanel::placeTriangle(int top)
{
    // Only the top changes; the left edge stays at the frame's 13.
    AbbreviationsTRIANGLE->move(kTriangle.left, top);
}
