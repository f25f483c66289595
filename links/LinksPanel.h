#pragma once
#include "links/LinkLabel.h"

#include <QList>
#include <QWidget>

struct LinkPage;
class QToolButton;

// What the panel needs of its window when the triangle changes.
class LinksPanelHost
{
public:
    virtual ~LinksPanelHost() = default;
    // Sets the window's minimum height for the panel state open (before the height changes).
    virtual void CheckMinSize(bool open) = 0;
    virtual int windowHeight() const = 0;
    virtual void setWindowHeight(int height) = 0;
    // After the change: records whether the window may grow and fits it to the screen.
    virtual void CheckExpandCollapseStatus() = 0;
    // The panel's state as last set by the triangle (kept for the preferences).
    virtual void setPanelOpenFlag(bool open) = 0;
};

// The foot of the lookup window, right under the result view: the status line across the
// whole width with the disclosure triangle at its left, and twelve link labels in four
// columns of three rows, numbered down each column. The window places the panel under the
// result view; the panel places its own members. The keyboard reaches the triangle (Space or
// Return turns it) and then the links with a page, down each column (see LinkLabel).
class LinksPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLabelHeight = 16;
    static constexpr int kStatusLineSpace = 32;   // kept under the result view with the panel closed

    explicit LinksPanel(LinksPanelHost* host, QWidget* parent = nullptr);

    // Member 0 is the status line, 1 to 12 the link labels.
    LinkLabel* member(int index) const { return m_members.value(index); }
    QToolButton* triangle() const { return m_triangle; }
    bool isOpen() const;
    // The panel's Tab stops in their order: the triangle, then labels 1 to 12.
    QList<QWidget*> keyboardStops() const;

    // Sets the triangle's value; a change runs the same handling as a click.
    void setOpen(bool open);
    // Texts and help tags of labels 1 to 12 from their pages.
    void setPages(const QList<LinkPage>& pages);

    // The window's height after the triangle changes to open: the three row heights added
    // (open) or taken away (closed).
    static int windowHeightAfter(int height, bool open, int row1, int row2, int row3);
    // Height of the three link rows (labels 1, 2 and 3).
    int rowsHeight() const;
    // Height of the panel under the result view: 32, plus the three rows when open.
    int reservedHeight(bool open) const;

signals:
    // The labels that are Tab stops have changed (new pages): the window orders them again.
    void keyboardStopsChanged();

private:
    void applyTriangle(bool open);

    LinksPanelHost* m_host;
    QToolButton* m_triangle;
    QList<LinkLabel*> m_members;
};
