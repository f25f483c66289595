#pragma once

#include <QList>
#include <QObject>

struct LinkPage;
class QLabel;
class QToolButton;
class QWidget;

// The links panel below the status line: twelve link labels in four columns of three rows,
// opened and closed by the triangle. The labels stay empty until link pages are read.
class LinksPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLinks = 12;

    explicit LinksPanel(QWidget* content);

    bool isOpen() const { return m_open; }
    // Shows or hides the labels and turns the triangle; the window's size is the caller's.
    void setOpen(bool open);
    // Captions, addresses and help tags of the twelve labels from their link pages.
    void setPages(const QList<LinkPage>& pages);
    // The window's height once the panel is open (rows added) or closed (rows taken away).
    int windowHeightAfter(int height, bool open) const;
    // Height the three link rows take.
    int rowsHeight() const;
    // Places the rows at the given tops (when open) and the triangle beside the status line.
    void placeRows(const int rowTops[3]);
    void placeTriangle(int top);

    // Link label 1..12 (design index), or nullptr.
    QLabel* link(int index) const;

    QToolButton* AbbreviationsTRIANGLE = nullptr;

signals:
    // The triangle was clicked.
    void toggleRequested();

private:
    // A label's own open step: without its page a label has the empty text.
    void AbbreviationsTEXT_Open(int index);

    QLabel* m_links[kLinks] = {};
    bool m_open = true;
};
