/*
 * Lays out the same kind of disclosure panel with Qt layouts instead of fixed positions: one row
 * holds the triangle and the status line, and a grid below it holds the twelve links. The
 * triangle's toggled signal runs applyTriangle. It has the host fix the minimum size, resizes the
 * window by the three row heights, shows or hides the links and reports the state. setPages only
 * changes the texts and help tags.
 */
#include "links/LinksPanelWidget.h"

#include "links/LinkPages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

LinksPanelWidget::LinksPanelWidget(LinksPanelHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // There are no margins or spacing, so the panel's height is just the sum of its rows.
    column->setSpacing(0);

    auto* statusRow = new QHBoxLayout;
    m_triangle = new QToolButton(this);
    m_triangle->setObjectName(QStringLiteral("AbbreviationsTRIANGLE"));
    m_triangle->setCheckable(true);
    m_triangle->setChecked(true);
    m_triangle->setArrowType(Qt::DownArrow);
    m_triangle->setAutoRaise(true);
    m_triangle->setCursor(Qt::ArrowCursor);
    statusRow->addWidget(m_triangle);
    for (int i = 0; i <= LinkPages::kLabels; ++i) {
        auto* label = new LinkLabel(i, this);
        // Fixed heights keep each grid row at the label height, which windowHeightAfter and
        // reservedHeight add up.
        label->setFixedHeight(kLabelHeight);
        m_members.append(label);
    }
    m_members.at(0)->setStyleSheet(QStringLiteral("color: rgb(147, 147, 147)"));
    // Stretch 1 gives the status line all the row width that the triangle leaves.
    statusRow->addWidget(m_members.at(0), 1);
    column->addLayout(statusRow);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    for (int k = 1; k <= LinkPages::kLabels; ++k)
        grid->addWidget(m_members.at(k), (k - 1) % 3, (k - 1) / 3);
    column->addLayout(grid);

    connect(m_triangle, &QToolButton::toggled, this, &LinksPanelWidget::applyTriangle);
}

bool LinksPanelWidget::isOpen() const
{
    return m_triangle->isChecked();
}

void LinksPanelWidget::setOpen(bool open)
{
    m_triangle->setChecked(open);
}

void LinksPanelWidget::setPages(const QList<LinkPage>& pages)
{
    for (int k = 1; k <= LinkPages::kLabels; ++k) {
        // Past the end of the list, QList::value yields a default LinkPage, so every label is
        // still set.
        const LinkPage page = pages.value(k - 1);
        m_members.at(k)->setLinkText(page.labelText());
        if (page.exists)
            m_members.at(k)->setHelpTag(page.tooltip);
    }
}

int LinksPanelWidget::windowHeightAfter(int height, bool open, int row1, int row2, int row3)
{
    const int rows = row1 + row2 + row3;
    // A height of 500 and three 16-pixel rows give 548 when opening and 452 when closing.
    return open ? height + rows : height - rows;
}

int LinksPanelWidget::reservedHeight(bool open) const
{
    int rows = 0;
    // Labels 1 to 3 fill the first grid column, one per row.
    for (int k = 1; k <= 3; ++k)
        rows += m_members.at(k)->height();
    return kStatusLineSpace + (open ? rows : 0);
}

void LinksPanelWidget::applyTriangle(bool open)
{
    m_triangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (m_host) {
        m_host->CheckMinSize(open);
        const int h = m_host->windowHeight();
        m_host->setWindowHeight(windowHeightAfter(h, open, m_members.at(1)->height(), m_members.at(2)->height(),
                                                  m_members.at(3)->height()));
    }
    for (int k = 1; k <= LinkPages::kLabels; ++k)
        m_members.at(k)->setVisible(open);
    // The status line stays visible whichever way the triangle points.
    m_members.at(0)->setVisible(true);
    if (m_host) {
        m_host->setPanelOpenFlag(open);
        // This is reported after the resize and the change of visibility.
        m_host->CheckExpandCollapseStatus();
    }
}
