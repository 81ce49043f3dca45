#pragma once
// One conversion of an instrument file into SFZ text, without any window.
// The engine holds no global state: every run takes its options once at the
// start and returns everything the window shows afterwards.

#include "conversion/ConversionOptions.h"
#include "conversion/HookAnswer.h"
#include "conversion/SamplePathModes.h"
#include "platform/Failure.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// The stretches of a run before its regions are written, in order: the
// file read, the chunk listing, the records (and the regions' order made of
// them), the sample search.
enum class Stretch { Reading, Listing, Records, SampleSearch };

// Optional calls made while the run goes on, in the caller's thread and in
// this order, so a window can show each result when the run comes to it and
// keep painting. None of them may start another run.
struct ConversionHooks {
    // The pending-event pass of the stretches before the regions, called
    // now and then inside each: before each MiB of the file read after its
    // head, before each 4096 chunks listed and read, each 4096 zones looked
    // at for the regions they make, at the start of the sample
    // search and each 256 samples of its two steps. Answering Stop ends the
    // run there as Stopped.
    std::function<HookAnswer(Stretch stretch)> duringStretch;
    std::function<void(const std::vector<std::string>& listingLines)> listingReady;
    std::function<void()> loopTuneWarning;  // once, after the SFZ header
    // The sample folders and the found and missing counts, before the
    // regions are written.
    std::function<void(const SampleSurvey& survey)> surveyReady;
    // The pending-event pass: one call for `regions` regions written one
    // after the other (up to 64), in order. Answering Stop ends the run
    // there as Stopped.
    std::function<HookAnswer(std::uint32_t regions)> afterRegions;
};

struct ConversionResult {
    enum class Outcome {
        NoInstrument,     // no current instrument: nothing changes
        NotAnInstrument,  // the file is no EXS24 instrument: empty views
        // What the input or the system caused: a read outside the data, a
        // file error, out of memory; `failure` says which. Empty views.
        Failed,
        Stopped,  // the duringStretch or afterRegions hook answered Stop: empty views
        // Any other exception: a fault of ours, not of the input. `failure`
        // holds the exception's text. Empty views, as after Failed.
        InternalError,
        Converted,
    };
    Outcome outcome = Outcome::NoInstrument;
    std::string failure;  // what went wrong, for Failed and InternalError

    std::string fileName;                   // the instrument's file name (shown in FileName)
    std::vector<std::string> listingLines;  // one row of the chunk listing each
    std::string sfzText;                    // textfilestring
    std::vector<std::string> copyList;      // ListeMitSamples

    // Sample folders and counts (EditField3, EditField1, StaticText4); only
    // meaningful when `surveyWritten` is true, else the views keep theirs.
    bool surveyWritten = false;
    std::string fullPath;
    std::string topFolder;
    std::string statusText;  // StaticText4
    std::int64_t samplesFound = 0;
    std::int64_t samplesMissing = 0;
    std::int64_t regionsMissing = 0;  // written regions whose file was not found

    // The copy option after the run.
    bool copyOptionEnabled = false;
    bool copyOptionTicked = false;
    std::string copyOptionCaption = kCopyCaption;

    bool loopTuneWarning = false;
    bool exportIsDefault = false;  // btn_Export became the default button
    // The folder the instrument was read through, with its birth; the
    // export writes only into that very folder.
    platform::BirthIdentity instrumentFolder;
    // Who may read the instrument file read; the SFZ file is no more open.
    platform::ReadRights instrumentRights;

    bool converted() const { return outcome == Outcome::Converted; }
    // The outcome and what went wrong, for a message ("Failed: <failure>",
    // "Converted"). test-seam: the tests' failure messages.
    std::string failureText() const;
};

// The outcome's name as written in the enum ("NotAnInstrument"). test-seam
const char* nameOf(ConversionResult::Outcome outcome);

// Converts the instrument at `instrumentPath` (empty: no current instrument),
// from start to end in the caller's thread. Only a regular file is read
// (anything else ends the run as Failed), and only its first bytes when they
// show that it is no instrument. Throws nothing: every exception, a hook's
// included, ends the run as Failed or InternalError (in the fuzzers' engine
// a fault of ours leaves it, platform/Failure.h).
ConversionResult DoTheConversion(const std::string& instrumentPath, const ConversionOptions& options,
                                 const ConversionHooks& hooks = {}) noexcept(!platform::kFaultsEscape);

// Converts instrument bytes already in memory; `instrumentPath` names the
// file for the header, the sample search and the survey. Throws nothing, as
// DoTheConversion. test-seam: the fuzzers and tests convert bytes that no
// file holds; the program reads its instruments through DoTheConversion.
ConversionResult ConvertBytes(const std::string& instrumentPath, std::string_view bytes,
                              const ConversionOptions& options,
                              const ConversionHooks& hooks = {}) noexcept(!platform::kFaultsEscape);

}  // namespace conversion
