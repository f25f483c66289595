#include "update/UpdateNotice.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace UpdateNotice {

namespace {

// The characters that start a new line in a plain text field.
qsizetype lineBreaks(QStringView cluster)
{
    qsizetype n = 0;
    for (const QChar c : cluster)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            ++n;
    return n;
}

constexpr QChar kEllipsis(0x2026);

} // namespace

QString bounded(const QString& text, qsizetype maxChars, int maxLines)
{
    if (maxChars < 1 || maxLines < 1)
        return QString();
    QString out;
    out.reserve(std::min(text.size(), maxChars));
    // What can be kept lies within the first maxChars units; one more character, up to its
    // longest, tells whether it ends there.
    const QString head = text.left(maxChars + kMaxClusterChars + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    qsizetype lines = 1;
    bool cut = false;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > start; start = end, end = characters.toNextBoundary()) {
        QStringView cluster = QStringView(head).mid(start, end - start);
        lines += lineBreaks(cluster);
        if (lines > maxLines) {
            cut = true;
            break;
        }
        // An over-long character ends the text, cut back on a code point boundary.
        const bool overlong = cluster.size() > kMaxClusterChars;
        if (overlong) {
            cluster = cluster.left(kMaxClusterChars);
            if (cluster.back().isHighSurrogate())
                cluster.chop(1);
        }
        // Room is kept for the ellipsis unless the rest fits as it stands.
        const bool last = end >= text.size() && !overlong;
        if (out.size() + cluster.size() > maxChars - (last ? 0 : 1)) {
            cut = true;
            break;
        }
        out += cluster;
        if (overlong) {
            cut = true;
            break;
        }
    }
    if (cut)
        out += kEllipsis;
    return out;
}

QString title(const QString& title)
{
    return bounded(title, kTitleChars, kTitleLines);
}

QString firstBreakAsLineFeed(const QString& text)
{
    static const QRegularExpression firstBreak(QStringLiteral("\n\r|\r"));
    QString out = text;
    const QRegularExpressionMatch m = firstBreak.match(out);
    if (m.hasMatch())
        out.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("\n"));
    return out;
}

QString text(const QString& text)
{
    return bounded(firstBreakAsLineFeed(text), kTextChars, kTextLines);
}

bool isOpenableAddress(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.size() > kMaxAddressChars)
        return false;
    const QUrl u(trimmed, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

QString openableAddress(const QString& url)
{
    return isOpenableAddress(url) ? url.trimmed() : QString();
}

} // namespace UpdateNotice
