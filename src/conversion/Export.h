#pragma once
// The export of a converted instrument, without any window: the SFZ text of
// the last conversion goes into "<base name>.sfz" beside the instrument, and,
// when asked, every entry of the copy list (a sample file, or a folder with
// everything in it) into the folder "<base name> Samples" beside it.
//
// Order of one export: the length test, the instrument's folder (opened
// once by its path and used only when it is the folder the conversion read
// the instrument through; the SFZ file and the sample folder are both made
// through that one descriptor), the SFZ file (written before any hook runs,
// so the caller's busy state does not hold during the write), then the copy
// between `copyStarts` and `copyEnds`, which ends with a look whether
// "<base name> Samples" still leads to every folder it copied into. The
// quit after the export and the messages are the caller's; the result says
// what happened.

#include "conversion/HookAnswer.h"
#include "platform/FileIdentity.h"
#include "platform/copy/FileCopy.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// Why the files copied into "<base name> Samples" count as not copied
// where that name leads to another folder at the copy's end.
inline constexpr const char* kSamplesFolderMovedReason = "the sample folder was moved or replaced during the export";

// Only a text of more than 20 characters (platform::characterCount) is
// exported; a shorter one (among them the empty text before the first
// conversion) writes nothing.
inline constexpr std::size_t kLongestTextNotExported = 20;

struct ExportRequest {
    std::string sfzText;         // textfilestring
    std::string instrumentPath;  // the current instrument ("" when none)
    // The folder the conversion read the instrument through
    // (ConversionResult::instrumentFolder), with its birth; not known when
    // nothing was converted.
    platform::BirthIdentity instrumentFolder;
    // Who may read the instrument, as the conversion read it
    // (ConversionResult::instrumentRights): the SFZ file is no more open
    // (platform::withheldFrom); private when not known.
    platform::ReadRights instrumentRights;
    bool copySamples = false;           // the tick of the copy-samples option
    std::vector<std::string> copyList;  // ListeMitSamples, taken as it is now
};

// Calls made during the copy (none when nothing is copied). `beforeEntry`
// answering Stop ends the copy there: no further entry is copied, and
// `copyEnds` is still called. An exception raised on the way (a hook's
// included) ends the export at that point, and no further hook is called:
// a fault of ours ends it as InternalError, a failure of the input or the
// system (platform/Failure.h) passes on to the caller.
struct ExportHooks {
    std::function<void()> copyStarts;  // before the first entry: enter the busy state
    // The pending-event pass (Stop ends the copy there): before each entry
    // that is copied (an entry whose text was met before in this export
    // costs nothing), before each entry inside a folder copy and once per
    // folder counted. The caller keeps its passes apart (at most one every
    // 15 ms).
    std::function<HookAnswer()> beforeEntry;
    std::function<void()> copyEnds;  // after the last entry: leave the busy state
};

struct ExportResult {
    enum class Sfz {
        NotExported,  // text of 20 characters or fewer, or no current instrument
        Failed,       // the SFZ file could not be written: nothing was copied
        Refused,      // the SFZ file is a link that is not followed: nothing written or copied
        // The instrument's folder is no longer the one the conversion read
        // it through (or nothing was converted): nothing written or copied.
        FolderReplaced,
        Written,
    };
    Sfz sfz = Sfz::NotExported;
    std::string baseName;          // the instrument's name without ".exs"
    std::string folderPath;        // the instrument's folder, once known
    std::string sfzPath;           // the SFZ file, once known
    platform::IoStatus sfzStatus;  // why it was not written, for Failed and Refused

    bool copyRan = false;       // the copy option was ticked (the hooks were called)
    std::string samplesFolder;  // path of "<base name> Samples"
    // A link that is not followed, or a folder that another user made in a
    // shared folder: nothing copied there. The status says which.
    bool samplesFolderRefused = false;
    platform::IoStatus samplesFolderStatus;
    // Files copied and not copied (a folder entry counts the files inside
    // it, also when the sample folder cannot be made), with the first
    // failure and its reason. Every destination file counts once, copied or
    // not (docs/architecture.md, "The export's safety"). Files copied into
    // a sample folder that "<base name> Samples" no longer leads to at the
    // copy's end count as not copied, with the folder's path and
    // kSamplesFolderMovedReason.
    platform::CopyResult copy;
    bool stopped = false;  // beforeEntry answered Stop: the entries from there on were not copied

    enum class Outcome {
        Ended,  // the export came to its end, as told above
        // A fault of ours ended it where it was: what is told above was
        // done, nothing after it. `failure` holds the exception's text.
        InternalError,
    };
    Outcome outcome = Outcome::Ended;
    std::string failure;

    bool written() const { return sfz == Sfz::Written; }
    // The SFZ file is written and everything asked for was copied.
    bool complete() const {
        return outcome == Outcome::Ended && written() && !samplesFolderRefused && !stopped && copy.ok();
    }
    // What happened, for a message: the SFZ file, what was refused and
    // stopped, the copy's counts and its first failure, or the internal
    // error ("SFZ Written; 3 copied, 1 not copied, first /a/C3.wav:
    // Permission denied"). test-seam: the tests' failure messages.
    std::string failureText() const;
};

// The names as written in the enums ("FolderReplaced"). test-seam
const char* nameOf(ExportResult::Sfz sfz);
const char* nameOf(ExportResult::Outcome outcome);

ExportResult exportInstrument(const ExportRequest& request, const ExportHooks& hooks = {});

}  // namespace conversion
