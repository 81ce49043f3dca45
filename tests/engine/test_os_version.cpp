// The system's version text: the kernel release's three leading numbers.
#include "platform/OsVersion.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>

namespace {

TEST(OsVersion, ThreeLeadingNumbersOfTheKernelRelease) {
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1.0"}, {"5.15", "5.15.0"}, {"4", "4.0.0"},   {"6.5.0+", "6.5.0"},
        {"10.11.6", "10.11.6"},      {"", "0.0.0"},      {"abc", "0.0.0"}, {"3.x.7", "3.0.0"},
    };
    for (const auto& [release, text] : cases) EXPECT_EQ(platform::versionTextFromRelease(release), text) << release;
    EXPECT_TRUE(std::regex_match(platform::osVersionText(), std::regex(R"(\d+\.\d+\.\d+)")));
}

}  // namespace
