#pragma once
#include <cctype>
#include <gtest/gtest.h>
#include <string>

// Names a parameterised test after its case's `name` field (letters and digits kept).
struct CaseName
{
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    }
};
