#pragma once

#include <stdexcept>

// A missing key asked of getVariantValue, or a getter applied to a value of another kind.
class PrefsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
