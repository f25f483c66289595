/*
 * Extracts tagged values from the version file by plain byte searches rather than a parser.
 * readElements narrows from the product section to the language section to each element. readOffer
 * asks it for the four offer elements. isNewer compares version strings as raw bytes.
 */
#include "update/VersionFile.h"

namespace VersionFile {

std::optional<QList<QByteArray>> readElements(const QByteArray& file, const QString& productTag,
                                              const QString& language, const QList<QByteArray>& elements)
{
    const QByteArray product = productTag.toLower().toUtf8();
    const QByteArray lang = language.toLower().toUtf8();
    const QByteArray productOpen = '<' + product + '>';
    const QByteArray langOpen = '<' + lang + '>';

    const qsizetype p1 = file.indexOf(productOpen);
    const qsizetype p2 = file.indexOf("</" + product + '>');
    if (p1 < 0 || p2 < 0)
        return std::nullopt;
    const qsizetype s1 = p1 + productOpen.size();
    const qsizetype l1 = file.indexOf(langOpen, s1);
    const qsizetype l2 = file.indexOf("</" + lang + '>', s1);
    // Tags found past the product's closing tag are rejected here, for example a language section
    // that appears only in a later product.
    if (l1 < 0 || l2 < 0 || p2 < l1 || p2 < l2)
        return std::nullopt;
    const qsizetype s2 = l1 + langOpen.size();

    QList<QByteArray> values;
    values.reserve(elements.size());
    for (const QByteArray& name : elements) {
        const QByteArray open = '<' + name + '>';
        const qsizetype e1 = file.indexOf(open, s2);
        const qsizetype e2 = file.indexOf("</" + name + '>', s2);
        if (e1 < 0 || e2 < 0 || l2 < e1 || l2 < e2)
            return std::nullopt;
        const qsizetype start = e1 + open.size();
        // An element such as "<titletext></titletext>" yields an empty value rather than a
        // failure.
        QByteArray value = e2 > start ? file.mid(start, e2 - start) : QByteArray();
        // Every TAB is removed wherever it stands, so "\t903\t" becomes "903". Spaces and line
        // breaks stay.
        value.replace('\t', QByteArray());
        values.append(value);
    }
    return values;
}

std::optional<Offer> readOffer(const QByteArray& file, const QString& productTag, const QString& language)
{
    const auto values = readElements(file, productTag, language,
                                     {"lastversion", "downloadurl", "titletext", "infotext"});
    if (!values)
        return std::nullopt;
    // The indexes follow the element list above: version, address, title, text.
    return Offer{values->at(0), values->at(1), values->at(2), values->at(3)};
}

bool isNewer(const QByteArray& offered, const QByteArray& running)
{
    // QByteArray orders by unsigned bytes, a prefix before the longer string.
    return offered > running;
}

} // namespace VersionFile
