#pragma once
// The records of one instrument, held for one conversion run. Plain data:
// every integer starts at 0, every flag false, every text empty.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class FileItem;
}

namespace model {

class FileProbe;

struct EXS24Zone {
    std::string Name;
    std::int64_t RootKey = 0;
    std::int64_t KeyZoneLow = 0;
    std::int64_t KeyZoneHi = 0;
    std::int64_t VeloZoneLow = 0;
    std::int64_t VeloZoneHi = 0;
    std::int64_t SampleNumber = 0;
    bool VeloZoneEnabled = false;
    std::int64_t GroupNumber = 0;  // -1: the zone belongs to no group
    std::int64_t Panning = 0;
    std::int64_t TuneSemitone = 0;
    std::int64_t TuneCent = 0;
    std::int64_t VolumeOffset = 0;
    bool OneShot = false;
    bool DisablePitch = false;
    std::int64_t LoopStart = 0;
    std::int64_t LoopEnd = 0;
    std::int64_t StartFrame = 0;
    std::int64_t EndFrame = 0;
    bool LoopIsActive = false;
    bool DeactivateWithB0 = false;
    std::int64_t Looptune = 0;
};

struct EXS24Group {
    std::int64_t Volume = 0;
    std::int64_t Panning = 0;
    std::int64_t VeloLow = 0;
    std::int64_t VeloHigh = 0;
    std::string Name;
    bool TriggerByAttack = false;
    bool KeySwitch = false;
    bool ControllerSwitch = false;
    std::int64_t KeySwitchNoteNr = 0;
    std::int64_t ControllerSwitchCtrlNr = 0;
    std::int64_t ControllerSwitchStartNr = 0;
    std::int64_t ControllerSwitchEndNr = 0;
    std::int64_t KeyLow = 0;
    std::int64_t KeyHigh = 0;
    std::int64_t Polyphony = 0;
};

struct EXS24Sample {
    std::string SampleName;
    std::string SamplePath;
    std::int64_t SampleLength = 0;
    std::int64_t SampleFileSizeInbytes = 0;
    std::string WAVEorAIFF;
    std::int64_t OffsetWoDieSampleDatenLosgehen = 0;
    std::int64_t SampleRate = 0;
    bool Deleted = false;

    // Whether the file SamplePath + SampleName exists. A sample without a
    // name is never found (its path would name a folder).
    bool IfFileExists() const;
    bool IfFileExists(FileProbe& probe) const;

    // Makes SamplePath end with "/" and, when the file is not there, looks
    // for it beside the instrument and in the sample folders beside it;
    // SamplePath then names the folder settled on.
    void CorrectSamplePath(const platform::FileItem& instrument);
    void CorrectSamplePath(const platform::FileItem& instrument, FileProbe& probe);
};

// The instrument file's name with every ".exs" removed, in any letter case.
std::string BaseName(const std::string& instrumentFileName);

struct Instrument {
    std::vector<EXS24Zone> zones;
    std::vector<EXS24Group> groups;
    std::vector<EXS24Sample> samples;
    bool loopTuneSeen = false;
};

}  // namespace model
