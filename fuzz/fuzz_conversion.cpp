// The whole conversion in memory, with every option drawn from the input,
// over a folder of sample files and sub folders made once per process.
// Besides the absence of crashes and sanitizer reports it checks what must
// hold of every result.
//
// Input: the instrument bytes, then the free-text folder (up to 63 bytes),
// then one byte with the folder's length, then one byte of options:
//   bits 0-1  sample-path mode (1 + value)
//   bit 2     pitch_keycenter= (else key=)
//   bit 3     loop info
//   bit 4     copy option enabled, bit 5 copy option ticked (as left before)
//   bits 6-7  the instrument's file name (kNames)
// The text kFolderMark in the instrument bytes or the free-text folder
// stands for the sample folder (same length, so no chunk moves).
//
// A run may fail only for what the input causes (a read outside the data,
// out of memory). A fault of ours is not caught in the fuzzers' engine
// (QUORVEL_FAULTS_ESCAPE): it ends the fuzzer with the stack at the throw.
// Built on the program's engine (the replay of the seeds in the tests) it
// ends the run as InternalError, which fails the check. With
// QUORVEL_FUZZ_FAULT set in the environment the pending-event hook throws
// std::logic_error, a fault of ours, which shows that either catches one.
#include "conversion/ChunkListing.h"
#include "conversion/ConversionRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFolderMark = "/tmp/quorvel-fuzz-XXXXXX";
constexpr std::array<const char*, 4> kNames = {"Fuzz.exs", "Caf\xC3\xA9 Keys.EXS", "x.exs", "Pad.inst"};
constexpr const char* kAppName = "  Quorvel 1.0 - Fuzz \t";
constexpr const char* kAppNameTrimmed = "Quorvel 1.0 - Fuzz";

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_conversion: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

void touch(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "RIFF";
}

std::string removeFolder;  // removed at exit

// The sample folder: files beside the instrument, in the sample folders that
// the sample search tries, under a recorded path, a folder used as a sample,
// a link to a file and a link to nothing.
std::string makeFolder() {
    std::string tmpl(kFolderMark);
    if (!mkdtemp(tmpl.data())) fail("mkdtemp failed");
    const std::filesystem::path d = tmpl;
    for (const char* f : {"a.wav", "Sample.wav", "Fuzz Samples/b.wav", "Multisamples/c.wav",
                          "Caf\xC3\xA9 Keys Samples/N\xC3\xA9"
                          "e 60.wav",
                          "Disk/A/d.wav", "A/d.wav", "Kit/kick.wav", "Kit/Sub/snare.wav", "SFZ Samples/e.wav",
                          "x Samples/a.wav", "Pad.inst Samples/f.wav"})
        touch(d / f);
    std::filesystem::create_directories(d / "Fuzz Multisamples");
    std::filesystem::create_directories(d / "Samples Fuzz");
    std::filesystem::create_symlink("a.wav", d / "link.wav");
    std::filesystem::create_symlink("nowhere.wav", d / "dead.wav");
    removeFolder = tmpl;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeFolder, ignored);
    });
    return tmpl;
}

void replaceMark(std::string& text, const std::string& folder) {
    for (auto at = text.find(kFolderMark); at != std::string::npos; at = text.find(kFolderMark, at + 1))
        text.replace(at, kFolderMark.size(), folder);
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos; }

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = makeFolder();

    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::uint8_t flags = 0x0D;  // top folder, pitch_keycenter=, loop info
    std::string freeText;
    if (bytes.size() >= 2) {
        flags = static_cast<std::uint8_t>(bytes.back());
        const std::size_t n = static_cast<std::uint8_t>(bytes[bytes.size() - 2]) & 63u;
        bytes.resize(bytes.size() - 2);
        const std::size_t take = n < bytes.size() ? n : bytes.size();
        freeText = bytes.substr(bytes.size() - take);
        bytes.resize(bytes.size() - take);
    }
    replaceMark(bytes, folder);
    replaceMark(freeText, folder);

    conversion::ConversionOptions options;
    options.pathMode = static_cast<conversion::SamplePathMode>(1 + (flags & 3));
    options.usePitchKeycenter = flags & 4;
    options.includeLoopInfo = flags & 8;
    options.copyOptionEnabled = flags & 16;
    options.copyOptionTicked = flags & 32;
    options.freeTextFolder = freeText;
    options.appNameAndVersion = kAppName;
    const std::string fileName = kNames[flags >> 6];

    static const bool injectFault = std::getenv("QUORVEL_FUZZ_FAULT") != nullptr;
    std::size_t listings = 0, warnings = 0, regions = 0;
    conversion::ConversionHooks hooks;
    hooks.listingReady = [&](const std::vector<std::string>&) { ++listings; };
    hooks.loopTuneWarning = [&] { ++warnings; };
    hooks.afterRegions = [&](std::uint32_t n) {
        if (injectFault) throw std::logic_error("fault injected into the pending-event hook");
        regions += n;
        return conversion::HookAnswer::Continue;
    };

    const bool isInstrument = !conversion::LiesEXSEin(bytes).empty();
    const auto r = conversion::ConvertBytes(folder + "/" + fileName, bytes, options, hooks);
    using Outcome = conversion::ConversionResult::Outcome;

    if (r.fileName != fileName) fail("file name", r.fileName);
    if (r.copyOptionTicked && !r.copyOptionEnabled) fail("copy option ticked while disabled");
    if (!isInstrument && r.outcome != Outcome::NotAnInstrument) fail("no instrument, yet not NotAnInstrument");
    if (isInstrument && r.outcome == Outcome::NotAnInstrument) fail("an instrument taken as none");
    if (r.outcome == Outcome::NoInstrument) fail("a current instrument gave NoInstrument");
    if (r.outcome == Outcome::InternalError) fail("internal error", r.failure);
    if (r.outcome == Outcome::Stopped) fail("stopped, yet no stop was asked for");

    if (!r.converted()) {
        if (!r.sfzText.empty() || !r.copyList.empty() || !r.listingLines.empty())
            fail("views not empty after a run without an instrument");
        if (r.copyOptionEnabled || r.copyOptionCaption != conversion::kCopyCaption)
            fail("copy option after a run without an instrument");
        return 0;
    }

    const std::string header =
        std::string(77, '/') + "\n// sfz definition file - " + fileName + "    by " + kAppNameTrimmed + "\n";
    if (r.sfzText.compare(0, header.size(), header) != 0) fail("SFZ text does not begin with the header");
    if (r.sfzText.back() != '\n') fail("SFZ text does not end with a line ending");
    if (r.listingLines.empty() || listings != 1) fail("listing not shown once");
    if (r.loopTuneWarning != (warnings == 1) || warnings > 1) fail("loop-tune warning");
    if (!r.surveyWritten) fail("survey not written");

    for (const std::string& entry : r.copyList)
        if (!exists(entry)) fail("copy list entry does not exist", entry);
    if (r.regionsMissing < 0 || static_cast<std::size_t>(r.regionsMissing) > regions)
        fail("more missing regions than regions");
    if (r.regionsMissing == 0 && r.copyList.size() != regions) fail("copy list is not one entry per region");
    if (r.regionsMissing == 1 && r.copyList.size() >= regions) fail("copy list holds the missing region");
    if (r.regionsMissing >= 2 && !r.copyList.empty()) fail("copy list kept with two missing samples");

    const bool mode1 = options.pathMode == conversion::SamplePathMode::NoPathOffset;
    if (r.regionsMissing > 0) {
        const std::string caption =
            std::string(conversion::kCopyCaption) + " (" + std::to_string(r.regionsMissing) + " files not found!)";
        if (r.copyOptionEnabled || r.copyOptionCaption != caption) fail("copy option with missing samples");
    } else if (r.copyOptionEnabled != mode1 || r.copyOptionCaption != conversion::kCopyCaption) {
        fail("copy option without missing samples");
    }
    if (options.pathMode == conversion::SamplePathMode::FreeText && !isBlank(freeText) &&
        r.sfzText.find("\n<control>\ndefault_path=" + freeText + "\n") == std::string::npos)
        fail("control section of the free-text folder missing");
    if (r.copyOptionTicked && r.statusText.rfind("Your files will be copied to ", 0) != 0)
        fail("copy-folder note missing", r.statusText);
    return 0;
}
