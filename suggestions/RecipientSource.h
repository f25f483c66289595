#pragma once
#include <QString>
#include <functional>

class QObject;

// Finds the local part of the suggestions address in the publisher's version file: the
// element <senditem> of the language section of this product's section.
struct RecipientRequest
{
    QString productTag;  // the product section's tag ("jedictionary")
    QString language;    // the language section's name ("english")
    QString userAgent;   // application name "/" version " (" comment ")"
};

struct RecipientResult
{
    enum class Status {
        Found,        // localPart holds a plain local part
        NoConnection, // no connection could be made
        TimedOut,     // the server did not complete its reply in time
        NotFound,     // the reply has no such element (or an empty one)
        BadLocalPart, // the element is not a plain local part (isPlainLocalPart)
    };
    Status status = Status::NoConnection;
    QString localPart;
};

class RecipientSource
{
public:
    virtual ~RecipientSource() = default;
    // Starts one lookup; done runs once, later, on the event loop, unless context has gone.
    virtual void lookUp(const RecipientRequest& request, QObject* context,
                        std::function<void(const RecipientResult&)> done) = 0;

    // The longest local part and the longest address an address can have (RFC 5321).
    static constexpr qsizetype kMaxLocalPartLength = 64;
    static constexpr qsizetype kMaxAddressLength = 254;

    // Letters, digits, ".", "_", "+" and "-" only, one to kMaxLocalPartLength of them, not
    // beginning with "-".
    static bool isPlainLocalPart(const QString& localPart);
    // A plain local part that, with "@" and mailDomain, makes an address of at most
    // kMaxAddressLength characters.
    static bool isUsableLocalPart(const QString& localPart, const QString& mailDomain);
};
