/*
 * Builds the disclosure panel from fixed positions: the constructor makes the status line and
 * twelve link labels, places each one from the constants below, then adds the triangle and sets
 * the Tab order. Toggling the triangle, by a click or through setOpen, runs applyTriangle. It asks
 * the host to fix the minimum size, grows or shrinks the window by the three row heights, shows or
 * hides the links and then reports the new state. setPages refills the link texts. Labels with a
 * page become Tab stops, so it orders the stops again and emits keyboardStopsChanged.
 */
#include "links/LinksPanel.h"

#include "controls/KeyboardStop.h"
#include "links/LinkPages.h"

#include <QApplication>
#include <QToolButton>

namespace {
// Positions inside the panel: the status line 2 below the result view, the link rows under it.
constexpr int kStatusTop = 2;
constexpr int kStatusHeight = 18;
constexpr int kStatusWidth = 681;
constexpr int kTriangleLeft = 13;
constexpr int kTriangleSize = 12;
constexpr int kLinkColumns[4] = {11, 177, 343, 509};
constexpr int kFirstRowTop = 20;
constexpr int kRowStep = 20;
constexpr int kLinkWidth = 156;
} // namespace

LinksPanel::LinksPanel(LinksPanelHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("linksPanel"));
    QFont small = QApplication::font();
    // The application font is scaled down, so a 10-point font gives 8.5-point labels.
    small.setPointSizeF(small.pointSizeF() * 0.85);

    // Makes kLabels + 1 labels: index 0 is the status line, so link k sits at index k.
    for (int i = 0; i <= LinkPages::kLabels; ++i) {
        auto* label = new LinkLabel(i, this);
        label->setFont(small);
        m_members.append(label);
    }
    LinkLabel* status = m_members.at(0);
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true);
    status->setStyleSheet(QStringLiteral("color: rgb(147,147,147);"));
    status->setGeometry(-1, kStatusTop, kStatusWidth, kStatusHeight);   // keeps its width when the window widens
    for (int k = 1; k <= LinkPages::kLabels; ++k) {
        LinkLabel* label = m_members.at(k);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The column is (k - 1) / 3 and the row is (k - 1) % 3, so the links run down each column;
        // for k = 5 that gives column 1 at x 177 and row 1 at y 20 + 20 = 40.
        label->setGeometry(kLinkColumns[(k - 1) / 3], kFirstRowTop + kRowStep * ((k - 1) % 3), kLinkWidth, kLabelHeight);
    }

    // Made last so that it stands above the status line it sits on.
    m_triangle = new QToolButton(this);
    m_triangle->setObjectName(QStringLiteral("AbbreviationsTRIANGLE"));
    m_triangle->setCheckable(true);
    m_triangle->setChecked(true);
    m_triangle->setArrowType(Qt::DownArrow);
    m_triangle->setAutoRaise(true);
    m_triangle->setCursor(Qt::ArrowCursor);
    // Centres the triangle vertically on the status line: 2 + (18 - 12) / 2 = 5.
    m_triangle->setGeometry(kTriangleLeft, kStatusTop + (kStatusHeight - kTriangleSize) / 2, kTriangleSize, kTriangleSize);

    KeyboardStop::make(m_triangle, 0);
    KeyboardStop::pressOnReturn(m_triangle);
    KeyboardStop::order(keyboardStops());

    // toggled fires only on a real change, so setOpen with the current value runs nothing.
    connect(m_triangle, &QToolButton::toggled, this, &LinksPanel::applyTriangle);
}

QList<QWidget*> LinksPanel::keyboardStops() const
{
    QList<QWidget*> stops = {m_triangle};
    for (int k = 1; k <= LinkPages::kLabels; ++k)
        stops.append(m_members.at(k));
    return stops;
}

bool LinksPanel::isOpen() const
{
    return m_triangle->isChecked();
}

void LinksPanel::setOpen(bool open)
{
    m_triangle->setChecked(open);
}

void LinksPanel::setPages(const QList<LinkPage>& pages)
{
    for (int k = 1; k <= LinkPages::kLabels; ++k) {
        // QList::value gives a default LinkPage past the end of the list, so a shorter list still
        // sets all twelve labels.
        const LinkPage page = pages.value(k - 1);
        m_members.at(k)->setLinkText(page.labelText());
        // Only a page that exists replaces the label's help tag.
        if (page.exists)
            m_members.at(k)->setHelpTag(page.tooltip);
    }
    // A label with a link is a Tab stop now.
    KeyboardStop::order(keyboardStops());
    emit keyboardStopsChanged();
}

int LinksPanel::windowHeightAfter(int height, bool open, int row1, int row2, int row3)
{
    const int rows = row1 + row2 + row3;
    // With three 16-pixel rows and a height of 500, opening gives 548 and closing gives 452.
    return open ? height + rows : height - rows;
}

int LinksPanel::rowsHeight() const
{
    int rows = 0;
    // Labels 1 to 3 form the first column, one per row, so their heights add up to the height of
    // the three rows.
    for (int k = 1; k <= 3; ++k)
        rows += m_members.at(k)->height();
    return rows;
}

int LinksPanel::reservedHeight(bool open) const
{
    return kStatusLineSpace + (open ? rowsHeight() : 0);
}

void LinksPanel::applyTriangle(bool open)
{
    m_triangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (m_host) {
        // The minimum size comes first, then the new height is worked out from the window's
        // current height.
        m_host->CheckMinSize(open);
        const int h = m_host->windowHeight();
        m_host->setWindowHeight(windowHeightAfter(h, open, m_members.at(1)->height(), m_members.at(2)->height(),
                                                  m_members.at(3)->height()));
    }
    for (int k = 1; k <= LinkPages::kLabels; ++k)
        m_members.at(k)->setVisible(open);
    // The status line stays visible in both states; only the links hide.
    m_members.at(0)->setVisible(true);
    if (m_host) {
        m_host->setPanelOpenFlag(open);
        // This is reported last, after the height and the visibility have changed, so the host
        // sees the final layout.
        m_host->CheckExpandCollapseStatus();
    }
}
