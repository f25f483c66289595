#pragma once
#include <QLabel>

// One member of the links panel: index 0 is the status line, 1 to 12 the link labels. A link
// label's text is caption, CR, CR, address; it shows the caption, and a press opens the
// address in the browser when it is an http or https address. Texts and help tags from files
// are shown as plain text. A label with a link is a Tab stop: it marks its caption while it has
// the keyboard, and Return, Enter or Space open its address as a press does.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(int index, QWidget* parent = nullptr);

    int index() const { return m_index; }

    // The whole label text (for link labels: caption CR CR address).
    QString linkText() const { return m_text; }
    void setLinkText(const QString& text);
    // The help tag, shown as the text it is (markup in it is not interpreted).
    void setHelpTag(const QString& tooltip);
    QString helpTag() const { return m_helpTag; }

    // Whether the label offers a link (and shows the link cursor).
    bool holdsLink() const { return m_index >= 1 && !m_text.isEmpty(); }

    // A tooltip that Qt shows as exactly this text.
    static QString plainToolTip(const QString& text);

    // Opens the address in the browser when it is an http or https address (a press does this).
    void openLink() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    QString m_text;
    QString m_helpTag;
};
