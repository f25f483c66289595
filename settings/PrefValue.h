#pragma once

#include "settings/PrefDate.h"
#include "settings/PrefStringArray.h"
#include "settings/PrefsIntArray.h"

#include <QString>
#include <memory>
#include <variant>

// Kinds of preference values; the number is the type byte that marks a record in the file.
enum class PrefKind : quint8 {
    Int32 = 2,
    Double = 5,
    Date = 7,
    String = 8,
    Boolean = 11,
    IntList = 20,
    StringList = 21,
};

// One stored value. Lists are shared: the store hands out the object it holds.
using PrefValue = std::variant<qint32, double, PrefDate, QString, bool,
                               std::shared_ptr<PrefsIntArray>, std::shared_ptr<PrefStringArray>>;

PrefKind prefKindOf(const PrefValue& v);
