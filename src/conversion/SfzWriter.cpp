#include "conversion/SfzWriter.h"

#include "conversion/ConversionOptions.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace conversion {

namespace {

constexpr std::string_view NL = platform::kLineEnding;

void num(std::string& out, std::int64_t value) {
    char buf[24];
    char* end = buf;
    // Keys, velocities and most other values are below 1000.
    if (value >= 0 && value < 1000) {
        const auto v = static_cast<unsigned>(value);
        if (v >= 100) *end++ = static_cast<char>('0' + v / 100);
        if (v >= 10) *end++ = static_cast<char>('0' + v / 10 % 10);
        *end++ = static_cast<char>('0' + v % 10);
    } else {
        end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    }
    out.append(buf, end);
}

// An opcode with its value, written only `when` it applies.
void numIf(std::string& out, bool when, std::string_view opcode, std::int64_t value) {
    if (!when) return;
    out += opcode;
    num(out, value);
}

}  // namespace

void WriteSfzHeader(std::string& sfz, const std::string& fileName, const std::string& appNameAndVersion) {
    sfz.assign(77, '/');
    sfz += NL;
    sfz += "// sfz definition file - ";
    sfz += fileName;
    sfz += "    by ";
    sfz += platform::trim(appNameAndVersion);
    sfz += NL;
}

void AppendLoopTuneComment(std::string& sfz) {
    sfz += NL;
    sfz += "//";
    sfz += NL;
    sfz += "// ";
    sfz += kLoopTuneMessage;
    sfz += " //";
    sfz += NL;
    sfz += "//";
    sfz += NL;
    sfz += NL;
}

void AppendKeySwitchRange(std::string& sfz, const std::vector<model::EXS24Group>& groups) {
    std::int64_t low = 128, high = -1;
    for (const auto& g : groups) {
        if (!g.KeySwitch) continue;
        low = std::min<std::int64_t>(low, g.KeySwitchNoteNr);
        high = std::max<std::int64_t>(high, g.KeySwitchNoteNr);
    }
    if (high < 0) return;
    sfz += NL;
    sfz += "<global> sw_lokey=";
    num(sfz, low);
    sfz += " sw_hikey=";
    num(sfz, high);
    sfz += NL;
}

void AppendGroupLine(std::string& sfz, std::int64_t k, const std::vector<model::EXS24Group>& groups) {
    sfz += NL;
    sfz += "<group>";
    if (k == -1) {
        sfz += NL;
        return;
    }
    const model::EXS24Group& g = groups.at(static_cast<std::size_t>(k));
    if (g.Panning != 0) {
        sfz += " pan=";
        num(sfz, g.Panning);
    }
    if (g.VeloLow > 1 || g.VeloHigh < 127) {
        sfz += " lovel=";
        num(sfz, g.VeloLow);
        sfz += " hivel=";
        num(sfz, g.VeloHigh);
    }
    if (g.KeyLow > 0 || g.KeyHigh < 127) {
        sfz += " lokey=";
        num(sfz, g.KeyLow);
        sfz += " hikey=";
        num(sfz, g.KeyHigh);
    }
    if (g.Volume != 0) {
        sfz += " volume=";
        num(sfz, g.Volume);
    }
    if (g.Polyphony > 0) {
        sfz += " polyphony=";
        num(sfz, g.Polyphony);
    }
    if (!g.TriggerByAttack) sfz += " trigger=release";
    if (g.KeySwitch) {
        sfz += " sw_last=";
        num(sfz, g.KeySwitchNoteNr);
    }
    if (g.ControllerSwitch && g.ControllerSwitchCtrlNr > 0) {
        sfz += " locc";
        num(sfz, g.ControllerSwitchCtrlNr);
        sfz += "=";
        num(sfz, g.ControllerSwitchStartNr);
        sfz += " hicc";
        num(sfz, g.ControllerSwitchCtrlNr);
        sfz += "=";
        num(sfz, g.ControllerSwitchEndNr);
    }
    const std::string name = platform::trim(g.Name);
    if (!name.empty()) {
        sfz += "        // ";
        sfz += name;
    }
    sfz += NL;
}

void AppendRegionLine(std::string& sfz, const model::EXS24Zone& z, const model::EXS24Sample& s, bool usePitchKeycenter,
                      bool includeLoopInfo) {
    sfz += "<region> sample=";
    sfz += s.SampleName;
    sfz += usePitchKeycenter ? std::string_view(" pitch_keycenter=") : std::string_view(" key=");
    num(sfz, z.RootKey);
    sfz += " lokey=";
    num(sfz, z.KeyZoneLow);
    sfz += " hikey=";
    num(sfz, z.KeyZoneHi);
    if (z.VeloZoneEnabled) {
        sfz += " lovel=";
        num(sfz, z.VeloZoneLow);
        sfz += " hivel=";
        num(sfz, z.VeloZoneHi);
    }
    if (z.OneShot) sfz += " loop_mode=one_shot";
    if (z.DisablePitch) sfz += " pitch_keytrack=0";
    numIf(sfz, z.VolumeOffset != 0, " volume=", z.VolumeOffset);
    numIf(sfz, z.Panning != 0, " pan=", z.Panning);
    numIf(sfz, z.TuneCent != 0, " tune=", z.TuneCent);
    numIf(sfz, z.TuneSemitone != 0, " transpose=", z.TuneSemitone);
    numIf(sfz, z.StartFrame > 0, " offset=", z.StartFrame);
    numIf(sfz, z.EndFrame > 0 && z.EndFrame < std::int64_t{s.SampleLength} - 1, " end=", z.EndFrame);
    if (z.LoopIsActive) {
        const bool commented = includeLoopInfo ? z.OneShot : true;
        if (commented) {
            sfz += NL;
            sfz += " //       ";
        }
        sfz += " loop_mode=loop_continuous loop_start=";
        num(sfz, z.LoopStart);
        sfz += " loop_end=";
        num(sfz, std::max<std::int64_t>(z.LoopStart, std::int64_t{z.LoopEnd} - 1));
        if (z.Looptune != 0) {
            sfz += NL;
            sfz += "// (unsupported) loop_tune=";
            num(sfz, z.Looptune);
            sfz += NL;
        }
    } else if (!z.OneShot) {
        sfz += " loop_mode=no_loop";
    }
}

}  // namespace conversion
