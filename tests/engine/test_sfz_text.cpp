/*
 * Checks the SFZ text that ConvertBytes writes for EXS bytes built in memory. Each case builds an
 * instrument with ExsBuilder and converts it with options(), which uses TopFolder by default and a
 * fixed app name. It then compares the whole text, or the part after the header, with the expected
 * lines. Together the cases fix the output order: header, loop-tune warning, control section,
 * global key-switch line, then each written group's line with its region lines, ungrouped zones
 * first.
 */
#include "conversion/ConversionRun.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace conversion;
using exstest::ExsBuilder;

namespace {

// A line of 77 slashes, then a line naming the instrument file and the app name with its
// surrounding spaces trimmed.
const std::string kHeader = std::string(77, '/') + "\n// sfz definition file - Piano.exs    by Quorvel 1.0 (Linux)\n";

ConversionOptions options(SamplePathMode mode = SamplePathMode::TopFolder) {
    ConversionOptions o;
    o.pathMode = mode;
    // The spaces around the name do not reach the header, as kHeader shows.
    o.appNameAndVersion = "  Quorvel 1.0 (Linux) ";
    return o;
}

// Groups with every attribute, zones without a group, a deleted sample, a
// zone linked to a missing group, a looping one-shot zone with a loop tune.
std::string fullInstrument(bool bigEndian) {
    ExsBuilder b(bigEndian);
    // Selector 1 with byte159 24 writes sw_last=24 and makes the global range 24 to 24; trigger 1
    // writes trigger=release.
    b.group({.name = "Main",
             .volume = -6,
             .pan = -20,
             .polyphony = 4,
             .veloLow = 0,
             .veloHigh = 100,
             .trigger = 1,
             .byte159 = 24,
             .selector = 1,
             .keyLow = 36,
             .keyHigh = 72});
    // Selector 3 writes a controller range: byte169 names the controller, and byte170 and byte171
    // are its low and high values, giving locc1=0 hicc1=63. The name appears trimmed as "Soft".
    b.group({.name = " Soft ", .selector = 3, .byte169 = 1, .byte170 = 0, .byte171 = 63});
    // A deleted group with no zone writes no line.
    b.group({.name = "Old", .deleted = true});
    b.sample({.name = "C3.wav", .path = "Lib:Piano:", .length = 500});
    b.sample({.name = "D3.wav", .path = "Lib:Piano:", .deleted = true});
    b.sample({.name = "E3.wav", .path = "Lib:Piano:", .length = 500});
    // This zone, in group 1, is written last, because groups follow the ungrouped zones in index
    // order.
    b.zone({.rootKey = 60, .keyLow = 58, .keyHigh = 62, .group = 1, .sample = 0});
    // flags 8 writes the velocity range. Start 1 becomes offset=1, and the loop end of 900 is
    // written as 899, one below.
    b.zone({.flags = 8,
            .tuneCent = -50,
            .pan = -20,
            .volume = -6,
            .veloLow = 10,
            .veloHigh = 20,
            .start = 1,
            .end = 498,
            .loopStart = 100,
            .loopEnd = 900,
            .loopOn = 1,
            .transpose = -12,
            .group = -1,
            .sample = 2});
    // Sample 1 is deleted, so this zone writes no region.
    b.zone({.group = 0, .sample = 1});
    // flags 1 makes the zone one-shot, so its loop goes into a comment line. A loop end of 5,
    // below the start of 10, is written as loop_end=10.
    b.zone({.flags = 1, .loopStart = 10, .loopEnd = 5, .loopTune = -3, .loopOn = 1, .group = 0, .sample = 0});
    // Group 5 does not exist, so this zone is skipped.
    b.zone({.group = 5, .sample = 0});
    return b.build();
}

const std::string kFullBody =
    "\n//\n// Attention!! The original files uses the unsupported sfz parameter loop_tune - your "
    "sfz-samples might be out of tune! //\n//\n\n"
    "\n<control>\ndefault_path=Piano/\n"
    "\n<global> sw_lokey=24 sw_hikey=24\n"
    "\n<group>\n"
    "<region> sample=E3.wav pitch_keycenter=60 lokey=0 hikey=127 lovel=10 hivel=20 volume=-6 pan=-20 "
    "tune=-50 transpose=-12 offset=1 end=498 loop_mode=loop_continuous loop_start=100 loop_end=899\n"
    "\n<group> pan=-20 lovel=0 hivel=100 lokey=36 hikey=72 volume=-6 polyphony=4 trigger=release "
    "sw_last=24        // Main\n"
    "<region> sample=C3.wav pitch_keycenter=60 lokey=0 hikey=127 loop_mode=one_shot\n"
    " //        loop_mode=loop_continuous loop_start=10 loop_end=10\n"
    "// (unsupported) loop_tune=-3\n\n"
    "\n<group> locc1=0 hicc1=63        // Soft\n"
    "<region> sample=C3.wav pitch_keycenter=60 lokey=58 hikey=62 loop_mode=no_loop\n";

// Fixture converting bytes as if they were read from Piano.exs in a temp folder; every conversion
// must succeed, and a failure prints its text.
class SfzText : public ::testing::Test {
protected:
    exstest::TempDir dir;
    ConversionResult convert(const std::string& bytes, const ConversionOptions& o) {
        const auto r = ConvertBytes(dir / "Piano.exs", bytes, o);
        EXPECT_TRUE(r.converted()) << r.failureText();
        return r;
    }
};

}  // namespace

TEST_F(SfzText, FullInstrumentInBothByteOrders) {
    // The same instrument written in either byte order must give identical text.
    for (const bool big : {false, true}) {
        const auto r = convert(fullInstrument(big), options());
        EXPECT_EQ(r.sfzText, kHeader + kFullBody) << (big ? "big-endian" : "little-endian");
        EXPECT_TRUE(r.loopTuneWarning);
    }
}

TEST_F(SfzText, KeyOptionAndLoopInfoOff) {
    auto o = options();
    // Without pitch_keycenter the root key is written as key=.
    o.usePitchKeycenter = false;
    // With loop info off, a looping zone's loop goes into a comment line, as it does for a
    // one-shot zone.
    o.includeLoopInfo = false;
    const auto text = convert(fullInstrument(false), o).sfzText;
    EXPECT_EQ(text.find("pitch_keycenter="), std::string::npos);
    EXPECT_NE(text.find("<region> sample=C3.wav key=60 lokey=58 hikey=62 loop_mode=no_loop\n"), std::string::npos);
    EXPECT_NE(text.find("offset=1 end=498\n //        loop_mode=loop_continuous loop_start=100 loop_end=899\n"),
              std::string::npos)
        << text;
}

TEST_F(SfzText, LoopTuneWarningCallsHookOnce) {
    int warnings = 0, regions = 0;
    ConversionHooks hooks;
    // The hook fires once for the whole file, though three zones carry a loop tune.
    hooks.loopTuneWarning = [&] { ++warnings; };
    // afterRegions may be called more than once, so its counts are summed.
    hooks.afterRegions = [&](std::uint32_t n) {
        regions += int(n);
        return HookAnswer::Continue;
    };
    ExsBuilder b;
    b.sample({});
    for (int i = 0; i < 3; ++i) b.zone({.loopTune = 5});
    ConvertBytes(dir / "Piano.exs", b.build(), options(), hooks);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(regions, 3);
}

TEST_F(SfzText, ControlSectionByMode) {
    ExsBuilder b;
    b.sample({.name = "A1.wav", .path = "Disk:Samples:Piano"}).zone({});
    const std::string bytes = b.build();
    struct Case {
        SamplePathMode mode;
        bool copyEnabled, copyTicked;
        std::string freeText;
        std::string section;  // "" when none is written
    };
    // NoPathOffset writes default_path only when the copy option is both enabled and ticked,
    // pointing at the "<base name> Samples/" folder. FreeText writes its text untouched, leading
    // spaces included, but an all-blank text writes no section.
    const Case cases[] = {
        {SamplePathMode::NoPathOffset, true, true, "", "default_path=Piano Samples/"},
        {SamplePathMode::NoPathOffset, false, true, "", ""},
        {SamplePathMode::NoPathOffset, true, false, "", ""},
        {SamplePathMode::TopFolder, false, false, "", "default_path=Piano/"},
        {SamplePathMode::FullPath, false, false, "", "default_path=Disk/Samples/Piano/"},
        {SamplePathMode::FreeText, false, false, "  /Volumes/Lib/", "default_path=  /Volumes/Lib/"},
        {SamplePathMode::FreeText, false, false, "   ", ""},
    };
    for (const auto& c : cases) {
        auto o = options(c.mode);
        o.copyOptionEnabled = c.copyEnabled;
        o.copyOptionTicked = c.copyTicked;
        o.freeTextFolder = c.freeText;
        const auto text = convert(bytes, o).sfzText;
        // Everything after the header must start with the control section, or with the first group
        // line when no section is written.
        const std::string after = text.substr(kHeader.size());
        if (c.section.empty())
            EXPECT_EQ(after.substr(0, 9), "\n<group>\n") << text;
        else
            EXPECT_EQ(after.substr(0, 11 + c.section.size() + 1), "\n<control>\n" + c.section + "\n") << text;
    }
}

TEST_F(SfzText, GroupOrderAndSkippedZones) {
    ExsBuilder b;
    b.group({.name = "G0"}).group({.name = "G1"}).group({.name = "G2"});
    b.sample({.name = "s.wav"});
    // A zone in group -1 is ungrouped and written first under a bare group line. Groups -2 and 3
    // name no group, and samples -1 and 1 name no sample, so those four zones are skipped.
    b.zone({.rootKey = 1, .group = 2}).zone({.rootKey = 2, .group = 0});
    b.zone({.rootKey = 3, .group = -1}).zone({.rootKey = 4, .group = 0});
    b.zone({.rootKey = 5, .group = -2}).zone({.rootKey = 6, .group = 3});
    b.zone({.rootKey = 7, .sample = -1}).zone({.rootKey = 8, .sample = 1});
    const auto text = convert(b.build(), options(SamplePathMode::NoPathOffset)).sfzText;
    const auto region = [](int key) {
        return "<region> sample=s.wav pitch_keycenter=" + std::to_string(key) +
               " lokey=0 hikey=127 loop_mode=no_loop\n";
    };
    // G1 has no zone and writes no line; each group lists its zones in zone order.
    EXPECT_EQ(text, kHeader + "\n<group>\n" + region(3) + "\n<group>        // G0\n" + region(2) + region(4) +
                        "\n<group>        // G2\n" + region(1));
}

TEST_F(SfzText, DeletedGroupKeepsItsPlace) {
    ExsBuilder b;
    // The deleted group's name is shown as "(deleted)".
    b.group({.name = "A"}).group({.name = "B", .pan = 5, .byte159 = 40, .selector = 1, .deleted = true});
    b.sample({.name = "s"});
    b.zone({.group = 1});
    const auto text = convert(b.build(), options(SamplePathMode::NoPathOffset)).sfzText;
    // A deleted group neither counts for the key-switch range nor keeps its
    // attributes, but its zones are written under it.
    EXPECT_EQ(text, kHeader + "\n<group>        // (deleted)\n" +
                        "<region> sample=s pitch_keycenter=60 lokey=0 hikey=127 loop_mode=no_loop\n");
}

TEST_F(SfzText, GroupLineThresholdsAndKeySwitchRange) {
    ExsBuilder b;
    // A blank name writes no name comment, and a velocity of 1 to 127 writes no range.
    b.group({.name = "  ", .veloLow = 1, .veloHigh = 127});  // bare line
    // Velocity 2 to 127 writes both bounds, and key low 1 writes both key bounds, with the high
    // one at 127. Given no name here, the group shows "Group", while an explicitly empty name
    // shows no comment.
    b.group({.veloLow = 2, .veloHigh = 127, .keyLow = 1});
    // Ranges of 0 to 200 write nothing.
    b.group({.veloLow = 0, .veloHigh = 200, .keyLow = 0, .keyHigh = 200});
    // Each of these two groups writes sw_last with its own byte159.
    b.group({.name = "", .byte159 = 130, .selector = 1});
    b.group({.name = "", .byte159 = 200, .selector = 1});
    // With controller 0 no controller range is written.
    b.group({.name = "", .selector = 3, .byte169 = 0, .byte171 = 9});
    b.sample({.name = "s"});
    for (int g = 0; g < 6; ++g) b.zone({.group = g});
    const auto text = convert(b.build(), options(SamplePathMode::NoPathOffset)).sfzText;
    const std::string r = "<region> sample=s pitch_keycenter=60 lokey=0 hikey=127 loop_mode=no_loop\n";
    EXPECT_EQ(text, kHeader + "\n<global> sw_lokey=128 sw_hikey=200\n" + "\n<group>\n" + r +
                        "\n<group> lovel=2 hivel=127 lokey=1 hikey=127        // Group\n" + r +
                        "\n<group>        // Group\n" + r + "\n<group> sw_last=130\n" + r + "\n<group> sw_last=200\n" +
                        r + "\n<group>\n" + r);
}

TEST_F(SfzText, RegionLineValues) {
    struct Case {
        const char* what;
        exstest::ZoneSpec zone;
        std::int32_t sampleLength;
        std::string tail;  // after "lokey=0 hikey=127"
    };
    // end is written only before the sample's last frame: with length 500, end 498 is written and
    // 499 is not, and with length 2, end 1 is not. A negative start writes no offset. loop_end is
    // one below the recorded end but never below loop_start: 1 gives 0, and -20 with start -7
    // gives -7.
    const Case cases[] = {
        {"velocity flag off", {.veloLow = 10, .veloHigh = 20}, 500, " loop_mode=no_loop"},
        {"one-shot, fixed pitch, velocity",
         {.flags = 11},
         500,
         " lovel=0 hivel=127 loop_mode=one_shot pitch_keytrack=0"},
        {"end at last frame", {.end = 499}, 500, " loop_mode=no_loop"},
        {"end before last frame", {.end = 498}, 500, " end=498 loop_mode=no_loop"},
        {"end with short sample", {.end = 1}, 2, " loop_mode=no_loop"},
        {"negative start", {.start = -5}, 500, " loop_mode=no_loop"},
        {"loop from frame 0",
         {.loopStart = 0, .loopEnd = 1, .loopOn = 1},
         500,
         " loop_mode=loop_continuous loop_start=0 loop_end=0"},
        {"negative loop",
         {.loopStart = -7, .loopEnd = -20, .loopOn = 1},
         500,
         " loop_mode=loop_continuous loop_start=-7 loop_end=-7"},
        {"loop tune without loop", {.loopTune = -3}, 500, " loop_mode=no_loop"},
        {"loop tune with loop",
         {.loopStart = 100, .loopEnd = 900, .loopTune = -3, .loopOn = 1},
         500,
         " loop_mode=loop_continuous loop_start=100 loop_end=899\n// (unsupported) loop_tune=-3\n"},
    };
    for (const auto& c : cases) {
        ExsBuilder b;
        // flags 11 is 8 + 2 + 1: the velocity range, one-shot, and the bit that adds
        // pitch_keytrack=0.
        b.sample({.name = "Piano C3.wav", .length = c.sampleLength}).zone(c.zone);
        const auto text = convert(b.build(), options(SamplePathMode::NoPathOffset)).sfzText;
        const auto region = text.find("<region>");
        ASSERT_NE(region, std::string::npos) << c.what;
        // Only the region line and what follows it are compared, so the header and group lines do
        // not matter here.
        EXPECT_EQ(text.substr(region),
                  "<region> sample=Piano C3.wav pitch_keycenter=60 lokey=0 hikey=127" + c.tail + "\n")
            << c.what;
    }
}

TEST_F(SfzText, NoZonesGivesHeaderOnly) {
    ExsBuilder b;
    b.sample({}).counts(1, 0, 1);  // the listing needs a zone count
    const auto r = convert(b.build(), options(SamplePathMode::NoPathOffset));
    // With no zone, the text is the header alone.
    EXPECT_EQ(r.sfzText, kHeader);
    EXPECT_TRUE(r.copyList.empty());
    // Nothing is missing, so the copy option stays enabled and its caption carries no count.
    EXPECT_TRUE(r.copyOptionEnabled);
    EXPECT_EQ(r.copyOptionCaption, "Copy Samples to SFZ-Directory");
}

// The longest lines the format allows: every opcode of a group and of a
// region, the numbers with the most digits their fields hold, names that fill
// their 64 bytes, and long sample folders in the control sections of modes 3
// and 4. Each is written whole.
TEST_F(SfzText, LongestLinesAreWrittenWhole) {
    // The group name and the 64-byte sample name each fill their 64-byte fields.
    const std::string groupName(64, 'G'), sampleName = std::string(60, 'S') + ".wav";
    const std::string folder = "/" + std::string(254, 'f');  // fills the 256-byte folder field with its zero byte
    ExsBuilder b;
    b.group({.name = groupName,
             .volume = -128,
             .pan = -128,
             .polyphony = 255,
             .veloLow = 255,
             .veloHigh = 255,
             .trigger = 1,
             .selector = 3,
             .byte169 = 255,
             .byte170 = 255,
             .byte171 = 255,
             .keyLow = 255,
             .keyHigh = 255});
    // A length of INT32_MAX keeps end INT32_MAX - 2 before the last frame, so it is written.
    b.sample({.name = sampleName, .path = folder, .length = INT32_MAX});
    b.zone({.flags = 11,
            .rootKey = 255,
            .tuneCent = -128,
            .pan = -128,
            .volume = -128,
            .keyLow = 255,
            .keyHigh = 255,
            .veloLow = 255,
            .veloHigh = 255,
            .start = INT32_MAX,
            .end = INT32_MAX - 2,
            .loopStart = INT32_MIN,
            .loopEnd = INT32_MIN,
            .loopTune = -128,
            .loopOn = 1,
            .transpose = -128,
            .group = 0,
            .sample = 0});
    const std::string bytes = b.build();
    // Every group opcode appears at once, with its bytes at their widest; volume and pan sit at
    // -128.
    const std::string group =
        "\n<group> pan=-128 lovel=255 hivel=255 lokey=255 hikey=255 volume=-128 polyphony=255 "
        "trigger=release locc255=255 hicc255=255        // " +
        groupName + "\n";
    const std::string region = "<region> sample=" + sampleName +
                               " pitch_keycenter=255 lokey=255 hikey=255 lovel=255 hivel=255 loop_mode=one_shot "
                               "pitch_keytrack=0 volume=-128 pan=-128 tune=-128 transpose=-128 offset=2147483647 "
                               "end=2147483645\n //        loop_mode=loop_continuous loop_start=-2147483648 "
                               "loop_end=-2147483648\n// (unsupported) loop_tune=-128\n\n";
    const std::string warning =
        "\n//\n// Attention!! The original files uses the unsupported sfz parameter loop_tune - your "
        "sfz-samples might be out of tune! //\n//\n\n";
    // A 1001-byte free-text folder, longer than any recorded folder field, is still written whole.
    const std::string freeText = std::string(1000, 'x') + "/";
    ConversionOptions mode4 = options(SamplePathMode::FreeText);
    mode4.freeTextFolder = freeText;
    struct Case {
        const char* what;
        ConversionOptions options;
        std::string control;
    };
    const Case cases[] = {
        {"full path", options(SamplePathMode::FullPath), folder + "/"},
        {"free text", mode4, freeText},
    };
    // Both modes share the same group and region lines and differ only in the default_path value,
    // which follows the loop-tune warning.
    for (const auto& c : cases)
        EXPECT_EQ(convert(bytes, c.options).sfzText,
                  kHeader + warning + "\n<control>\ndefault_path=" + c.control + "\n" + group + region)
            << c.what;
}
