/*
 * Writes a one-group, one-sample, one-zone instrument as Piano.exs in a temporary folder, converts
 * it, and checks that the SFZ text holds a region naming that sample.
 */
#include "conversion/ConversionRun.h"
#include "support/ExsWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(Smoke, ConvertsBuiltInstrument) {
    exstest::TempDir dir;
    exstest::ExsBuilder b;
    // The zone refers to its group and sample by index, so 0 and 0 mean the first group and the
    // first sample added in this chain.
    b.group({}).sample({.name = "C3.wav", .path = dir.path()}).zone({.group = 0, .sample = 0});
    const auto path = dir.write("Piano.exs", b.build());
    const auto r = conversion::DoTheConversion(path, {});
    EXPECT_TRUE(r.converted()) << r.failure;
    EXPECT_NE(r.sfzText.find("<region> sample=C3.wav"), std::string::npos) << r.sfzText;
}
