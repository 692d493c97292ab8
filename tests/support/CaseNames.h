#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace KavoTest
{

// A table case's name as a test name: "callback set to nil" as "CallbackSetToNil".
inline std::string ToCaseName(const char* text)
{
    std::string name;
    bool upper = true;
    for (const char* c = text; *c; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
        else
            upper = true;
    }
    return name;
}

// For INSTANTIATE_TEST_SUITE_P over cases with a "name" member.
template <typename Case> std::string CaseNameOf(const ::testing::TestParamInfo<Case>& info)
{
    return ToCaseName(info.param.name);
}

} // namespace KavoTest
