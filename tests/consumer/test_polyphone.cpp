// Exported instruments loaded by a real SFZ player: Polyphone imports each
// SFZ file with the copied samples and exports it again as SFZ. Its export
// must hold every region with the same key and velocity ranges and root
// key, and every sample. What Polyphone drops (release triggers, key and
// controller switches, polyphony) is not looked at.
#include "conversion/ConversionRun.h"
#include "conversion/Export.h"
#include "support/ExportCheck.h"
#include "support/ExsWriter.h"
#include "support/Polyphone.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace exstest;

// ---- the instruments ------------------------------------------------------

struct SampleFile {
    std::string name;  // at most 20 characters before ".wav": Polyphone keeps 20
    double frequency;
};

struct Instrument {
    std::string label;     // the test's name
    std::string fileName;  // the .exs file
    bool usePitchKeycenter = true;
    bool includeLoopInfo = true;
    std::vector<GroupSpec> groups;
    std::vector<SampleFile> samples;
    std::vector<ZoneSpec> zones;
};

// Two velocity layers with loops on and off, and a zone of its own velocity
// range outside any group; names in UTF-8 throughout.
// clang-format off
Instrument cafeKeys() {
    Instrument i{.label = "NonAsciiVelocityLayers", .fileName = "Caf\xC3\xA9 Keys.exs"};
    i.groups = {{.name = "\xC3\x89tude douce", .veloLow = 0, .veloHigh = 63},
                {.name = "\xC3\x89tude forte", .veloLow = 64, .veloHigh = 127}};
    i.samples = {{"N\xC3\xA9""e 60.wav", 261.6}, {"N\xC3\xA9""e 72.wav", 523.3}, {"Forte 60.wav", 261.6},
                 {"Forte 72.wav", 523.3}, {"\xC3\x9Cn\xC3\xAF 64.wav", 329.6}};
    i.zones = {
        {.name = "douce 60", .rootKey = 60, .keyLow = 0, .keyHigh = 65, .loopStart = 500, .loopEnd = 3000, .loopOn = 1, .group = 0, .sample = 0},
        {.name = "douce 72", .rootKey = 72, .keyLow = 66, .keyHigh = 127, .group = 0, .sample = 1},
        {.name = "forte 60", .rootKey = 60, .keyLow = 0, .keyHigh = 65, .group = 1, .sample = 2},
        {.name = "forte 72", .rootKey = 72, .keyLow = 66, .keyHigh = 127, .loopStart = 100, .loopEnd = 4000, .loopOn = 1, .group = 1, .sample = 3},
        {.name = "\xC3\xBC", .flags = 8, .rootKey = 64, .keyLow = 64, .keyHigh = 64, .veloLow = 100, .veloHigh = 127, .group = -1, .sample = 4},
    };
    return i;
}

// Key switches, a controller switch, a release group with polyphony, and
// `key=`: a zone of one key comes back as that key and root.
Instrument organ() {
    Instrument i{.label = "KeySwitchesWithKey", .fileName = "Orgel R\xC3\xB6hren.EXS", .usePitchKeycenter = false};
    i.groups = {{.name = "Register 1", .byte159 = 24, .selector = 1},
                {.name = "Register 2", .byte159 = 25, .selector = 1},
                {.name = "Ausklang", .polyphony = 8, .trigger = 1},
                {.name = "Schweller", .selector = 3, .byte169 = 1, .byte170 = 0, .byte171 = 63}};
    i.samples = {{"Reg1 C4.wav", 261.6}, {"Reg1 E4.wav", 329.6}, {"Reg2 C4.wav", 277.2}, {"Ausklang.wav", 196.0},
                 {"P\xC3\xA9""dale 36.wav", 65.4}};
    i.zones = {
        {.name = "r1 c", .rootKey = 60, .keyLow = 26, .keyHigh = 63, .loopStart = 200, .loopEnd = 4000, .loopOn = 1, .group = 0, .sample = 0},
        {.name = "r1 e", .rootKey = 64, .keyLow = 64, .keyHigh = 64, .group = 0, .sample = 1},
        {.name = "r2 c", .rootKey = 60, .keyLow = 26, .keyHigh = 96, .loopStart = 10, .loopEnd = 4400, .loopOn = 1, .group = 1, .sample = 2},
        {.name = "release", .rootKey = 55, .keyLow = 26, .keyHigh = 96, .group = 2, .sample = 3},
        {.name = "pedal", .rootKey = 36, .keyLow = 36, .keyHigh = 36, .veloLow = 0, .veloHigh = 127, .group = 3, .sample = 4},
    };
    return i;
}

// Loop info left out (the loops become comments), a one-shot zone, and one
// sample used by three regions.
Instrument drums() {
    Instrument i{.label = "SharedSampleLoopsCommented", .fileName = "Drums.exs", .includeLoopInfo = false};
    i.groups = {{.name = "Kit", .veloLow = 20, .veloHigh = 127}};
    i.samples = {{"Kick.wav", 55.0}, {"Snare.wav", 180.0}};
    i.zones = {
        {.name = "kick", .flags = 1, .rootKey = 36, .keyLow = 36, .keyHigh = 36, .group = 0, .sample = 0},
        {.name = "kick 2", .rootKey = 35, .keyLow = 35, .keyHigh = 35, .loopStart = 100, .loopEnd = 900, .loopOn = 1, .group = 0, .sample = 0},
        {.name = "kick soft", .flags = 8, .rootKey = 37, .keyLow = 37, .keyHigh = 37, .veloLow = 20, .veloHigh = 60, .group = 0, .sample = 0},
        {.name = "snare", .rootKey = 38, .keyLow = 38, .keyHigh = 40, .group = 0, .sample = 1},
    };
    return i;
}
// clang-format on

// ---- reading SFZ text -----------------------------------------------------

struct Region {
    std::string sample;  // as written, "\" turned into "/"
    int lokey, hikey, root, lovel, hivel;
};

// Opcodes of one header, in the order written.
using Opcodes = std::vector<std::pair<std::string, std::string>>;

void applyOpcodes(std::map<std::string, std::string>& into, const Opcodes& ops) {
    for (const auto& [op, value] : ops) {
        if (op == "key") {
            into["lokey"] = into["hikey"] = into["pitch_keycenter"] = value;
        } else {
            into[op] = value;
        }
    }
}

int number(const std::map<std::string, std::string>& ops, const std::string& op, int fallback) {
    const auto it = ops.find(op);
    if (it == ops.end()) return fallback;
    size_t used = 0;
    const int value = std::stoi(it->second, &used);
    if (used != it->second.size()) throw std::runtime_error(op + "=" + it->second + " is not a number");
    return value;
}

// Reads the regions of an SFZ text as a player does: <global>, <master> and
// <group> opcodes hold for the regions below them, `key=` sets the key range
// and the root, and a later opcode overrides an earlier one.
std::vector<Region> readRegions(const std::string& text) {
    static const std::regex token(R"(<(\w+)>|([A-Za-z0-9_]+)=)");
    Opcodes global, master, group, control;
    std::vector<Opcodes> regions;
    std::vector<std::array<Opcodes, 4>> contexts;  // control, global, master, group of each region
    Opcodes* current = nullptr;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const auto comment = line.find("//"); comment != std::string::npos) line.erase(comment);
        std::vector<std::smatch> matches;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), token); it != std::sregex_iterator(); ++it)
            matches.push_back(*it);
        for (std::size_t m = 0; m < matches.size(); ++m) {
            const auto& match = matches[m];
            if (match[1].matched) {
                const std::string header = match[1];
                current = nullptr;
                if (header == "global") {
                    global.clear(), master.clear(), group.clear(), current = &global;
                } else if (header == "master") {
                    master.clear(), group.clear(), current = &master;
                } else if (header == "group") {
                    group.clear(), current = &group;
                } else if (header == "control") {
                    control.clear(), current = &control;
                } else if (header == "region") {
                    regions.emplace_back();
                    contexts.push_back(std::array<Opcodes, 4>{control, global, master, group});
                    current = &regions.back();
                }
                continue;
            }
            const auto valueStart = static_cast<std::size_t>(match.position(0) + match.length(0));
            const auto valueEnd =
                m + 1 < matches.size() ? static_cast<std::size_t>(matches[m + 1].position(0)) : line.size();
            std::string value = line.substr(valueStart, valueEnd - valueStart);
            value.erase(value.find_last_not_of(" \t") + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            if (current) current->emplace_back(match[2], value);
        }
    }

    std::vector<Region> result;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        std::map<std::string, std::string> ops;
        for (const auto& level : contexts[r]) applyOpcodes(ops, level);
        applyOpcodes(ops, regions[r]);
        std::string sample = ops["default_path"] + ops["sample"];
        std::replace(sample.begin(), sample.end(), '\\', '/');
        result.push_back({sample, number(ops, "lokey", 0), number(ops, "hikey", 127),
                          number(ops, "pitch_keycenter", 60), number(ops, "lovel", 0), number(ops, "hivel", 127)});
    }
    return result;
}

// ---- the test -----------------------------------------------------------------

std::string readAll(const fs::path& p) { return exstest::readFile(p.string()); }

void PrintTo(const Instrument& i, std::ostream* os) { *os << i.fileName; }

class PolyphoneImport : public ::testing::TestWithParam<Instrument> {};

TEST_P(PolyphoneImport, ExportedInstrumentLoadsWithEveryRegionAndSample) {
    const std::string polyphone = findProgram("polyphone");
    ASSERT_FALSE(polyphone.empty()) << "polyphone is not installed (scripts/install-deps.sh --tests installs it)";
    const Instrument& inst = GetParam();
    TempDir dir;

    // The samples lie in a folder of their own that the instrument names;
    // the export copies them beside the SFZ file, and the originals go.
    const std::string originals = dir / "Originals";
    fs::create_directories(originals);
    constexpr int kRate = 22050, kFrames = 4410;
    std::vector<SampleSpec> samples;
    for (const auto& s : inst.samples) {
        const std::string bytes = wav(s.frequency, kFrames, kRate);
        writeFile(originals + "/" + s.name, bytes);
        samples.push_back({.name = s.name,
                           .path = originals,
                           .dataOffset = 44,
                           .length = kFrames,
                           .rate = kRate,
                           .fileSize = static_cast<std::int32_t>(bytes.size())});
    }
    // Zone chunks first, then groups, then samples, as the format stores them.
    ExsBuilder b;
    b.name(inst.fileName.substr(0, inst.fileName.size() - 4));
    for (const auto& z : inst.zones) b.zone(z);
    for (const auto& g : inst.groups) b.group(g);
    for (const auto& s : samples) b.sample(s);
    const std::string path = dir / inst.fileName;
    writeFile(path, b.build());

    // As in the window: the first conversion in the first path mode enables
    // the copy option; ticking it converts again with the sample folder.
    conversion::ConversionOptions options;
    options.pathMode = conversion::SamplePathMode::NoPathOffset;
    options.usePitchKeycenter = inst.usePitchKeycenter;
    options.includeLoopInfo = inst.includeLoopInfo;
    options.appNameAndVersion = "Quorvel 1.0";
    const auto first = conversion::DoTheConversion(path, options);
    ASSERT_TRUE(first.converted()) << first.failureText();
    ASSERT_TRUE(first.copyOptionEnabled) << first.copyOptionCaption;
    options.copyOptionEnabled = true;
    options.copyOptionTicked = true;
    const auto converted = conversion::DoTheConversion(path, options);
    ASSERT_TRUE(converted.copyOptionTicked);
    ASSERT_EQ(converted.copyList.size(), inst.zones.size());

    conversion::ExportRequest request;
    request.sfzText = converted.sfzText;
    request.instrumentPath = path;
    request.instrumentFolder = converted.instrumentFolder;
    request.instrumentRights = converted.instrumentRights;
    request.copySamples = converted.copyOptionTicked;
    request.copyList = converted.copyList;
    const auto exported = conversion::exportInstrument(request);
    ASSERT_TRUE(exstest::exported(exported));
    fs::remove_all(originals);
    const std::string sfz = readAll(exported.sfzPath);
    ASSERT_EQ(sfz, converted.sfzText);

    // What the instrument holds, as a player must read it.
    std::vector<std::tuple<std::string, int, int, int, int, int>> expected;
    for (const auto& z : inst.zones) {
        int lovel = 0, hivel = 127;
        if (z.flags & 8) {
            lovel = z.veloLow, hivel = z.veloHigh;
        } else if (z.group >= 0) {
            lovel = inst.groups[static_cast<std::size_t>(z.group)].veloLow;
            hivel = inst.groups[static_cast<std::size_t>(z.group)].veloHigh;
        }
        const std::string stem = inst.samples[static_cast<std::size_t>(z.sample)].name;
        expected.emplace_back(stem.substr(0, stem.size() - 4), z.keyLow, z.keyHigh, z.rootKey, lovel, hivel);
    }
    std::sort(expected.begin(), expected.end());

    // Our own file, read the same way, holds it and names files on disk.
    {
        std::vector<std::tuple<std::string, int, int, int, int, int>> ours;
        for (const auto& r : readRegions(sfz)) {
            EXPECT_TRUE(fs::is_regular_file(dir / r.sample)) << r.sample;
            const std::string stem = fs::path(r.sample).stem().string();
            ours.emplace_back(stem, r.lokey, r.hikey, r.root, r.lovel, r.hivel);
        }
        std::sort(ours.begin(), ours.end());
        ASSERT_EQ(ours, expected) << sfz;
    }

    ProcessRun run;
    const fs::path written = roundTripThroughPolyphone(exported.sfzPath, dir / "out", dir.path(), run);
    ASSERT_NE(run.status, 124) << "Polyphone did not finish within " << kSecondsForPolyphone << " s:\n" << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(written.empty()) << run.output;
    const std::string back = readAll(written);
    EXPECT_EQ(regionLines(back), regionLines(sfz)) << run.output << back;

    std::vector<std::tuple<std::string, int, int, int, int, int>> imported;
    for (const auto& r : readRegions(back)) {
        const fs::path sample = written.parent_path() / r.sample;
        EXPECT_TRUE(fs::is_regular_file(sample) && fs::file_size(sample) > 44) << sample;
        imported.emplace_back(sample.stem().string(), r.lokey, r.hikey, r.root, r.lovel, r.hivel);
    }
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, expected) << run.output << back;
}

INSTANTIATE_TEST_SUITE_P(Instruments, PolyphoneImport, ::testing::Values(cafeKeys(), organ(), drums()),
                         [](const auto& instrument) { return instrument.param.label; });

}  // namespace
