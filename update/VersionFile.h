#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The publisher's version file: plain text in which a product section ("<jedictionary>" ...
// "</jedictionary>") holds one section per language ("<english>" ... "</english>"), which in
// turn holds tagged elements ("<lastversion>903</lastversion>", "<downloadurl>", "<titletext>",
// "<infotext>", "<senditem>"). Everything else in the file is ignored. Values are bytes as they
// stand in the file, with every TAB removed; nothing else is trimmed.
namespace VersionFile {

// The values of `elements`, in that order, from the language section `language` inside the
// product section `productTag` (both lower-cased to build the tags). Each section and element
// is its tag's first occurrence: the product's tags from the start of the file, the
// language's after the product's opening tag, the elements' after the language's opening
// tag. nullopt when a tag is missing, the language section does not close before the product
// does, or an element does not end before the language section does.
std::optional<QList<QByteArray>> readElements(const QByteArray& file, const QString& productTag,
                                              const QString& language, const QList<QByteArray>& elements);

// What the file offers for one product and language.
struct Offer
{
    QByteArray version;     // lastversion
    QByteArray downloadUrl; // downloadurl
    QByteArray title;       // titletext
    QByteArray text;        // infotext
};

// The four offer elements; nullopt when any of them (or a section) is missing.
std::optional<Offer> readOffer(const QByteArray& file, const QString& productTag, const QString& language);

// True when `offered` is greater than `running` compared as text, byte by byte from the left
// (a string that begins with the whole other one is the greater): "903" > "902", "1000" < "902".
bool isNewer(const QByteArray& offered, const QByteArray& running);

} // namespace VersionFile
