#include "conversion/ConversionRun.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

// The demo instrument that ships with the sources converts with every
// sample found.
TEST(DemoInstrument, ConvertsWithAllSamplesFound) {
    const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/resources/demo/Demo Piano.exs";
    const auto r = conversion::DoTheConversion(path, {});
    ASSERT_TRUE(r.converted()) << r.failureText();
    EXPECT_EQ(r.statusText, "4 files found, 0 missing files");
    EXPECT_EQ(r.copyList.size(), 5u);
    EXPECT_EQ(r.regionsMissing, 0);
    EXPECT_NE(r.sfzText.find("default_path=Demo Piano Samples/\n"), std::string::npos);
}
