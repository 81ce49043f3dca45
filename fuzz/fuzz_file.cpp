// Instruments read through the file path: the input is written to a file,
// and DoTheConversion of that file must give what ConvertBytes gives for the
// same bytes.
#include "conversion/ConversionRun.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Names the group of fields that differed and aborts, so the fuzzer keeps this input as a crash.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_file: results differ in %s\n", what);
    std::abort();
}

// Read by the exit handler below; a lambda passed to atexit can capture nothing, so the path must
// live at namespace scope.
std::string removeFolder;  // removed at exit

std::string makeFolder() {
    std::string tmpl = "/tmp/quorvel-fuzz-file-XXXXXX";
    // mkdtemp replaces the X's with a unique name in place and creates the folder; with no folder,
    // no run could write its file.
    if (!::mkdtemp(tmpl.data())) std::abort();
    removeFolder = tmpl;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeFolder, ignored);
    });
    return tmpl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the folder is made once per process and every input overwrites the same file;
    // trunc keeps a shorter input from leaving the tail of an earlier one.
    static const std::string path = makeFolder() + "/Fuzz.exs";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    conversion::ConversionOptions options;
    // Gives path modes 1 to 4 from the input's length: size 6 gives 6 % 4 = 2, so mode 3. Both
    // calls get the same path and options, so any difference can only come from reading the file.
    options.pathMode = static_cast<conversion::SamplePathMode>(1 + size % 4);
    options.appNameAndVersion = "Quorvel fuzz";
    const auto fromFile = conversion::DoTheConversion(path, options);
    const auto fromBytes = conversion::ConvertBytes(path, bytes, options);

    if (fromFile.outcome != fromBytes.outcome) fail("outcome");
    if (fromFile.failure != fromBytes.failure) fail("failure");
    if (fromFile.fileName != fromBytes.fileName) fail("file name");
    if (!(fromFile.listingLines == fromBytes.listingLines)) fail("listing");
    if (fromFile.sfzText != fromBytes.sfzText) fail("SFZ text");
    if (!(fromFile.copyList == fromBytes.copyList)) fail("copy list");
    if (fromFile.surveyWritten != fromBytes.surveyWritten || fromFile.statusText != fromBytes.statusText ||
        fromFile.fullPath != fromBytes.fullPath || fromFile.topFolder != fromBytes.topFolder)
        fail("survey");
    if (fromFile.copyOptionEnabled != fromBytes.copyOptionEnabled ||
        fromFile.copyOptionTicked != fromBytes.copyOptionTicked ||
        fromFile.copyOptionCaption != fromBytes.copyOptionCaption)
        fail("copy option");
    if (fromFile.loopTuneWarning != fromBytes.loopTuneWarning || fromFile.exportIsDefault != fromBytes.exportIsDefault)
        fail("warning or default button");
    return 0;
}
