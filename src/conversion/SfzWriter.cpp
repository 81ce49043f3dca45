#include "conversion/SfzWriter.h"

#include "conversion/ConversionOptions.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>

namespace conversion {

namespace {

constexpr std::string_view NL = platform::kLineEnding;

void num(std::string& out, std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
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

void AppendRegionLine(std::string& sfz, const model::EXS24Zone& z, const model::EXS24Sample& s,
                      bool usePitchKeycenter, bool includeLoopInfo) {
    sfz += "<region> sample=";
    sfz += s.SampleName;
    sfz += usePitchKeycenter ? " pitch_keycenter=" : " key=";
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
    if (z.VolumeOffset != 0) {
        sfz += " volume=";
        num(sfz, z.VolumeOffset);
    }
    if (z.Panning != 0) {
        sfz += " pan=";
        num(sfz, z.Panning);
    }
    if (z.TuneCent != 0) {
        sfz += " tune=";
        num(sfz, z.TuneCent);
    }
    if (z.TuneSemitone != 0) {
        sfz += " transpose=";
        num(sfz, z.TuneSemitone);
    }
    if (z.StartFrame > 0) {
        sfz += " offset=";
        num(sfz, z.StartFrame);
    }
    if (z.EndFrame > 0 && z.EndFrame < std::int64_t{s.SampleLength} - 1) {
        sfz += " end=";
        num(sfz, z.EndFrame);
    }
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
