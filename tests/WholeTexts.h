/*
 * Walks every child widget of the window once and keeps those that are visible, are not windows of
 * their own and carry text: labels without a picture, buttons with a caption, and any line edit,
 * popup or plain text field. Each kept widget is checked for fit by its kind, then against its
 * parent's area and every visible sibling widget. A pair of overlapping kept siblings is reported
 * once from each side, and one widget may give several lines.
 */
#pragma once
// Whether a shown window shows its texts whole: every visible label, button, popup and text
// field is large enough for its text and font, lies inside its parent and covers no control
// beside it. Returns one line per fault (empty when there is none).
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

inline QStringList cutTexts(const QWidget* window)
{
    QStringList faults;
    auto name = [](const QWidget* w) {
        // Labels a fault with the object name, then the class name in quotes, as in okButton
        // "QPushButton".
        return QStringLiteral("%1 \"%2\"").arg(w->objectName(), w->metaObject()->className());
    };
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    auto hasText = [](const QWidget* w) {
        if (const auto* l = qobject_cast<const QLabel*>(w))
            return l->pixmap().isNull() && !l->text().isEmpty();
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            return !b->text().isEmpty();
        // Fields and popups count even when empty, since their height must hold one line of their
        // font whatever they show.
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
            || qobject_cast<const QPlainTextEdit*>(w);
    };
    for (const QWidget* w : all) {
        // isVisible is false when any ancestor is hidden, so the controls of a hidden page are not
        // checked.
        if (!w->isVisible() || w->isWindow() || !hasText(w))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (const auto* l = qobject_cast<const QLabel*>(w); l && l->pixmap().isNull() && !l->text().isEmpty()) {
            if (l->wordWrap()) {
                // heightForWidth gives the height the wrapped text needs at the label's present
                // width.
                if (l->heightForWidth(l->width()) > l->height())
                    faults << name(w) + QStringLiteral(": wrapped text taller than the label");
                // A single word wider than the label cannot wrap and is clipped even when the
                // height fits.
                for (const QString& word : l->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    if (fm.horizontalAdvance(word) > l->width())
                        faults << name(w) + QStringLiteral(": the word \"%1\" is cut").arg(word);
            } else if (l->sizeHint().width() > l->width() || l->sizeHint().height() > l->height()) {
                faults << name(w) + QStringLiteral(": text larger than the label");
            }
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) {
            // The caption must fit the width less 4 pixels: an 80-pixel button takes captions up
            // to 76 pixels wide.
            if (fm.horizontalAdvance(b->text()) > b->width() - 4 || fm.height() > b->height())
                faults << name(w) + QStringLiteral(": caption larger than the button");
        } else if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)) {
            if (w->minimumSizeHint().height() > w->height())
                faults << name(w) + QStringLiteral(": one line of its font does not fit");
        } else if (const auto* t = qobject_cast<const QPlainTextEdit*>(w)) {
            if (t->viewport()->height() < fm.lineSpacing())
                faults << name(w) + QStringLiteral(": one line of its font does not fit");
        }
        const QWidget* parent = w->parentWidget();
        // rect() is the parent's own area from (0, 0) and geometry() is in the parent's
        // coordinates, so the two compare directly: in a 200 x 100 parent, a 20-wide child at x
        // 190 ends at 209 and is outside.
        if (parent && !parent->rect().contains(w->geometry()))
            faults << name(w) + QStringLiteral(": outside its parent");
        if (parent) {
            // children() also holds layouts and other plain objects, which the cast turns into
            // null and skips.
            for (const QObject* o : parent->children()) {
                const auto* other = qobject_cast<const QWidget*>(o);
                if (other && other != w && other->isVisible() && !other->isWindow()
                    && other->geometry().intersects(w->geometry()))
                    faults << name(w) + QStringLiteral(": overlaps ") + name(other);
            }
        }
    }
    return faults;
}
