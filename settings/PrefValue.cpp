/*
 * Gives a value's file type byte from the variant's alternative index.
 */
#include "settings/PrefValue.h"

PrefKind prefKindOf(const PrefValue& v)
{
    // The entries follow PrefValue's alternatives in order, because index() picks one.
    static constexpr PrefKind kinds[] = {PrefKind::Int32, PrefKind::Double, PrefKind::Date,
                                         PrefKind::String, PrefKind::Boolean, PrefKind::IntList,
                                         PrefKind::StringList};
    return kinds[v.index()];
}
