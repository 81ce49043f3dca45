// Folder entries whose walk would never end, or end only after millions of
// folders, end normally: a folder of the system's own (sysfs), a link to the
// root, and a lattice of folders that each link twice to the next (2^20
// paths through 21 folders). Each export runs in a child process under a
// limit of 512 MB of address space, as the sample copy and as the count of
// files not copied (when the sample folder cannot be made); the time and
// the peak memory of each are printed.

#include "conversion/Export.h"
#include "platform/FileItem.h"
#include "platform/copy/FileCopy.h"

#include "support/ByPath.h"
#include "support/ExsWriter.h"
#include "support/InChild.h"
#include "support/TempDir.h"
#include "support/UnderSanitizer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using exstest::treeOf;

constexpr rlim_t kAddressSpace = rlim_t{512} << 20;

// A value of /proc/self/status in kB ("VmHWM", "VmSize").
long statusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return 0;
}

// What an export in the child gave, and what it cost.
struct Walk {
    bool ended = false;
    std::string skipReason;
    std::size_t copied = 0, notCopied = 0;
    double seconds = 0;
    long startKb = 0, peakKb = 0;  // resident memory of the child at its start and at its peak
    std::string reason;
};

// Runs the export in a child process under the address-space limit; a
// child that has not ended after two minutes is killed.
Walk exportInChild(const conversion::ExportRequest& request) {
    Walk walk;
    const auto got = exstest::inChild(
        [&] {
            std::ostringstream out;
            const rlimit limit{kAddressSpace, RLIM_INFINITY};
            if (static_cast<rlim_t>(statusKb("VmSize")) * 1024 >= kAddressSpace ||
                ::setrlimit(RLIMIT_AS, &limit) != 0) {
                out << "skip";
            } else {
                const long startKb = statusKb("VmRSS");
                const auto start = std::chrono::steady_clock::now();
                const conversion::ExportResult r = conversion::exportInstrument(request);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                out << "ran " << r.copy.copied << ' ' << r.copy.notCopied << ' ' << seconds << ' ' << startKb << ' '
                    << statusKb("VmHWM") << '\n'
                    << (r.written() ? r.copy.status.reason() : r.failureText());
            }
            return out.str();
        },
        std::chrono::minutes(2));
    if (!got) return walk;
    std::istringstream in(*got);
    std::string word;
    in >> word;
    if (word == "skip") {
        walk.skipReason = "the address space is larger than the limit already";
        return walk;
    }
    in >> walk.copied >> walk.notCopied >> walk.seconds >> walk.startKb >> walk.peakKb;
    in.ignore(1);
    std::getline(in, walk.reason);
    walk.ended = true;
    return walk;
}

struct WalkCase {
    const char* what;
    // Given the temporary folder: the entry of the copy list (empty: skip
    // the case, the entry is not at hand).
    std::function<std::string(const exstest::TempDir&)> entry;
    bool sampleFolderBlocked;  // the count of files not copied instead of the copy
    std::size_t copied, notCopied;
    const char* reason;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

// 21 folders L0 .. L20, each with one file; L0 to L19 each link twice to the
// next.
std::string lattice(const exstest::TempDir& d) {
    for (int i = 0; i <= 20; ++i) {
        const std::string folder = "lattice/L" + std::to_string(i);
        d.write(folder + "/take" + std::to_string(i) + ".wav", "pcm");
        if (i < 20) {
            fs::create_directory_symlink("../L" + std::to_string(i + 1), d / (folder + "/a"));
            fs::create_directory_symlink("../L" + std::to_string(i + 1), d / (folder + "/b"));
        }
    }
    return d / "lattice/L0";
}

std::string systemFolder(const exstest::TempDir&) { return fs::is_directory("/sys/bus") ? "/sys/bus/" : ""; }

std::string linkToTheRoot(const exstest::TempDir& d) {
    fs::create_directory_symlink("/", d / "root");
    return d / "root";
}

class EndlessWalks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(EndlessWalks, EndNormallyUnderAMemoryLimit) {
    if (exstest::underSanitizer()) GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
    const WalkCase& c = GetParam();
    exstest::TempDir dir;
    const std::string entry = c.entry(dir);
    if (entry.empty()) GTEST_SKIP() << "the entry is not at hand here";
    if (c.sampleFolderBlocked) dir.write("E Samples", "a file where the sample folder must go");
    conversion::ExportRequest request;
    request.instrumentPath = dir.write("E.exs", "instrument bytes");
    request.instrumentFolder = exstest::identityOf(dir.path());
    request.instrumentRights = exstest::rightsOf(request.instrumentPath);
    request.sfzText = "// E\n<region> sample=take0.wav\n";
    request.copySamples = true;
    request.copyList = {entry};

    const Walk walk = exportInChild(request);
    if (!walk.skipReason.empty()) GTEST_SKIP() << walk.skipReason;
    ASSERT_TRUE(walk.ended) << "the export did not end within two minutes under 512 MB";
    std::printf("[ walk     ] %s: %.3f s, peak resident %ld kB (%ld kB at the start)\n", c.what, walk.seconds,
                walk.peakKb, walk.startKb);
    RecordProperty("seconds", std::to_string(walk.seconds));
    RecordProperty("peak_kB", std::to_string(walk.peakKb));
    EXPECT_EQ(walk.copied, c.copied);
    EXPECT_EQ(walk.notCopied, c.notCopied);
    EXPECT_EQ(walk.reason, c.reason);
    if (!c.sampleFolderBlocked && c.copied == 21) {
        // Each folder of the lattice is copied once, by the first link to it.
        std::size_t folders = 0;
        for (const std::string& path : treeOf(dir / "E Samples"))
            if (path.back() == '/') ++folders;
        EXPECT_EQ(folders, 21u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EndlessWalks,
    ::testing::Values(WalkCase{"SystemFolderCopy", systemFolder, false, 0, 1, platform::kThroughSystemReason},
                      WalkCase{"SystemFolderCount", systemFolder, true, 0, 1, "Not a directory"},
                      WalkCase{"LinkToTheRootCopy", linkToTheRoot, false, 0, 1, platform::kIntoItselfReason},
                      WalkCase{"LinkToTheRootCount", linkToTheRoot, true, 0, 1, platform::kIntoItselfReason},
                      // 21 files copied; the second link to each folder counts as one file.
                      WalkCase{"LatticeCopy", lattice, false, 21, 20, platform::kCopiedOnceReason},
                      WalkCase{"LatticeCount", lattice, true, 0, 41, "Not a directory"}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

}  // namespace
