#include "conversion/SfzWriter.h"

#include "conversion/ConversionOptions.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>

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

namespace {

// Writes at a place that has room for whatever it is given.
struct LineWriter {
    char* p;
    void put(std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    }
    void put(std::int64_t value) {
        // Keys, velocities and most other values are below 1000.
        if (value >= 0 && value < 1000) {
            const auto v = static_cast<unsigned>(value);
            if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
            if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
            *p++ = static_cast<char>('0' + v % 10);
            return;
        }
        p = std::to_chars(p, p + kAnyNumberMost, value).ptr;
    }
    // An opcode with its value, written only `when` it applies.
    void putIf(bool when, std::string_view opcode, std::int64_t value) {
        if (!when) return;
        put(opcode);
        put(value);
    }
};

}  // namespace

void AppendRegionLine(std::string& sfz, const model::EXS24Zone& z, const model::EXS24Sample& s, bool usePitchKeycenter,
                      bool includeLoopInfo) {
    const std::size_t before = sfz.size();
    sfz.resize_and_overwrite(before + RegionLineMost(s), [&](char* text, std::size_t) {
        return static_cast<std::size_t>(PutRegionLine(text + before, z, s, usePitchKeycenter, includeLoopInfo) - text);
    });
}

char* PutRegionLine(char* out, const model::EXS24Zone& z, const model::EXS24Sample& s, bool usePitchKeycenter,
                    bool includeLoopInfo) {
    LineWriter b{out};
    b.put("<region> sample=");
    b.put(s.SampleName);
    b.put(usePitchKeycenter ? std::string_view(" pitch_keycenter=") : std::string_view(" key="));
    b.put(z.RootKey);
    b.put(" lokey=");
    b.put(z.KeyZoneLow);
    b.put(" hikey=");
    b.put(z.KeyZoneHi);
    if (z.VeloZoneEnabled) {
        b.put(" lovel=");
        b.put(z.VeloZoneLow);
        b.put(" hivel=");
        b.put(z.VeloZoneHi);
    }
    if (z.OneShot) b.put(" loop_mode=one_shot");
    if (z.DisablePitch) b.put(" pitch_keytrack=0");
    b.putIf(z.VolumeOffset != 0, " volume=", z.VolumeOffset);
    b.putIf(z.Panning != 0, " pan=", z.Panning);
    b.putIf(z.TuneCent != 0, " tune=", z.TuneCent);
    b.putIf(z.TuneSemitone != 0, " transpose=", z.TuneSemitone);
    b.putIf(z.StartFrame > 0, " offset=", z.StartFrame);
    b.putIf(z.EndFrame > 0 && z.EndFrame < std::int64_t{s.SampleLength} - 1, " end=", z.EndFrame);
    if (z.LoopIsActive) {
        const bool commented = includeLoopInfo ? z.OneShot : true;
        if (commented) {
            b.put(NL);
            b.put(" //       ");
        }
        b.put(" loop_mode=loop_continuous loop_start=");
        b.put(z.LoopStart);
        b.put(" loop_end=");
        b.put(std::max<std::int64_t>(z.LoopStart, std::int64_t{z.LoopEnd} - 1));
        if (z.Looptune != 0) {
            b.put(NL);
            b.put("// (unsupported) loop_tune=");
            b.put(z.Looptune);
            b.put(NL);
        }
    } else if (!z.OneShot) {
        b.put(" loop_mode=no_loop");
    }
    return b.p;
}

namespace {

constexpr std::size_t sizes(std::initializer_list<std::string_view> texts) {
    std::size_t n = 0;
    for (const auto t : texts) n += t.size();
    return n;
}

// Every word a group line can hold, and its 12 numbers.
constexpr std::size_t kGroupLineWords = sizes(
    {NL, "<group>", " pan=", " lovel=", " hivel=", " lokey=", " hikey=", " volume=", " polyphony=", " trigger=release",
     " sw_last=", " locc", "=", " hicc", "=", "        // ", NL});

// Every word a region line can hold (the longer of each choice) and the
// line ending after it, and its 14 numbers.
constexpr std::size_t kRegionLineWords = sizes({"<region> sample=",
                                                " pitch_keycenter=",
                                                " lokey=",
                                                " hikey=",
                                                " lovel=",
                                                " hivel=",
                                                " loop_mode=one_shot",
                                                " pitch_keytrack=0",
                                                " volume=",
                                                " pan=",
                                                " tune=",
                                                " transpose=",
                                                " offset=",
                                                " end=",
                                                NL,
                                                " //       ",
                                                " loop_mode=loop_continuous loop_start=",
                                                " loop_end=",
                                                NL,
                                                "// (unsupported) loop_tune=",
                                                NL,
                                                NL});

}  // namespace

std::size_t GroupLineMost(std::int64_t k, const std::vector<model::EXS24Group>& groups, std::size_t numberMost) {
    const std::size_t most = kGroupLineWords + 12 * numberMost;
    if (k < 0 || static_cast<std::size_t>(k) >= groups.size()) return most;
    return most + groups[static_cast<std::size_t>(k)].Name.size();
}

std::size_t RegionLineMost(const model::EXS24Sample& sample, std::size_t numberMost) {
    return kRegionLineWords + 14 * numberMost + sample.SampleName.size();
}

}  // namespace conversion
