#pragma once
// The records of one instrument, held for one conversion run. Plain data:
// every integer starts at 0, every flag false, every text empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileItem;
}

namespace model {

class FileProbe;

// Every number is as wide as its field in the zone chunk. The name is seen
// in the bytes the instrument was read from, which outlive the record.
struct EXS24Zone {
    std::string_view Name;
    std::int32_t SampleNumber = 0;
    std::int32_t GroupNumber = 0;  // -1: the zone belongs to no group
    std::int32_t LoopStart = 0;
    std::int32_t LoopEnd = 0;
    std::int32_t StartFrame = 0;
    std::int32_t EndFrame = 0;
    std::uint8_t RootKey = 0;
    std::uint8_t KeyZoneLow = 0;
    std::uint8_t KeyZoneHi = 0;
    std::uint8_t VeloZoneLow = 0;
    std::uint8_t VeloZoneHi = 0;
    std::int8_t Panning = 0;
    std::int8_t TuneSemitone = 0;
    std::int8_t TuneCent = 0;
    std::int8_t VolumeOffset = 0;
    std::int8_t Looptune = 0;
    bool VeloZoneEnabled = false;
    bool OneShot = false;
    bool DisablePitch = false;
    bool LoopIsActive = false;
    bool DeactivateWithB0 = false;  // always false: no zone is left out on its account

    bool operator==(const EXS24Zone&) const = default;
};

// Every number is as wide as its field in the group chunk.
struct EXS24Group {
    std::string Name;
    std::int8_t Volume = 0;
    std::int8_t Panning = 0;
    std::uint8_t VeloLow = 0;
    std::uint8_t VeloHigh = 0;
    std::uint8_t KeySwitchNoteNr = 0;
    std::uint8_t ControllerSwitchCtrlNr = 0;
    std::uint8_t ControllerSwitchStartNr = 0;
    std::uint8_t ControllerSwitchEndNr = 0;
    std::uint8_t KeyLow = 0;
    std::uint8_t KeyHigh = 0;
    std::uint8_t Polyphony = 0;
    bool TriggerByAttack = false;
    bool KeySwitch = false;
    bool ControllerSwitch = false;
};

struct EXS24Sample {
    std::string SampleName;
    std::string SamplePath;
    std::int32_t SampleLength = 0;
    std::int32_t SampleFileSizeInbytes = 0;
    std::string WAVEorAIFF;                           // the sample file's format, four letters
    std::int32_t OffsetWoDieSampleDatenLosgehen = 0;  // where the sample data begin in its file
    std::int32_t SampleRate = 0;
    bool Deleted = false;

    // The sample locator; these four live in SampleLocator.cpp beside the
    // search helpers of SampleLocator.h.

    // Whether the file SamplePath + SampleName exists. A sample without a
    // name is never found (its path would name a folder).
    bool IfFileExists() const;  // kept-for-design: the run passes its probe
    bool IfFileExists(FileProbe& probe) const;

    // Makes SamplePath end with "/" and, when the file is not there, looks
    // for it beside the instrument and in the sample folders beside it;
    // SamplePath then names the folder settled on.
    void CorrectSamplePath(const platform::FileItem& instrument);  // kept-for-design: as IfFileExists()
    void CorrectSamplePath(const platform::FileItem& instrument, FileProbe& probe);
};

struct Instrument {
    std::vector<EXS24Zone> zones;
    std::vector<EXS24Group> groups;
    std::vector<EXS24Sample> samples;
    bool loopTuneSeen = false;
};

}  // namespace model
