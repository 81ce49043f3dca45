/*
 * Builds the SFZ text piece by piece from the instrument's records: the header, the loop-tune
 * note, the key-switch range, one line per group and one line per region. Numbers go through
 * opcode, which joins an opcode name and its decimal value in a stack buffer and appends them as
 * one piece. opcodeIf leaves out values at their defaults, so only settings that differ from them
 * are written.
 */
#include "conversion/SfzWriter.h"

#include "conversion/ConversionOptions.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace conversion {

namespace {

constexpr std::string_view NL = platform::kLineEnding;

// Appends `name` (an opcode and its "=", or any text) and `value` in
// decimal, put together on the stack and appended as one piece.
void opcode(std::string& out, std::string_view name, std::int64_t value) {
    char buf[64];
    // 20 of the 64 bytes stay free for the digits, because a 64-bit value takes at most 20
    // characters in decimal. A name longer than 44 bytes is appended on its own, and only the
    // digits go through the buffer.
    if (name.size() > sizeof buf - 20) {  // longer than any opcode: on its own
        out += name;
        name = {};
    }
    char* const digits = std::copy(name.begin(), name.end(), buf);
    const char* end = std::to_chars(digits, buf + sizeof buf, value).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

// The same, written only `when` it applies.
void opcodeIf(std::string& out, bool when, std::string_view name, std::int64_t value) {
    if (when) opcode(out, name, value);
}

}  // namespace

void WriteSfzHeader(std::string& sfz, const std::string& fileName, const std::string& appNameAndVersion) {
    // assign drops anything already in sfz and starts the text with 77 slashes.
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
    // Starting at 128 and -1 lets the first key-switch group set both bounds. If high is still
    // negative, no group has a key switch. Example: groups with notes 36 and 24 give sw_lokey=24
    // sw_hikey=36.
    std::int64_t low = 128, high = -1;
    for (const auto& g : groups) {
        if (!g.KeySwitch) continue;
        low = std::min<std::int64_t>(low, g.KeySwitchNoteNr);
        high = std::max<std::int64_t>(high, g.KeySwitchNoteNr);
    }
    if (high < 0) return;
    sfz += NL;
    opcode(sfz, "<global> sw_lokey=", low);
    opcode(sfz, " sw_hikey=", high);
    sfz += NL;
}

void AppendGroupLine(std::string& sfz, std::int64_t k, const std::vector<model::EXS24Group>& groups) {
    sfz += NL;
    sfz += "<group>";
    if (k == -1) {
        sfz += NL;
        return;
    }
    // at() throws std::out_of_range for any k outside the groups other than -1.
    const model::EXS24Group& g = groups.at(static_cast<std::size_t>(k));
    opcodeIf(sfz, g.Panning != 0, " pan=", g.Panning);
    // The range is written only when it is narrower than 1..127. A low of 0 with a high of 127 is
    // left out too.
    if (g.VeloLow > 1 || g.VeloHigh < 127) {
        opcode(sfz, " lovel=", g.VeloLow);
        opcode(sfz, " hivel=", g.VeloHigh);
    }
    // A key range of 0..127 covers every key and is left out.
    if (g.KeyLow > 0 || g.KeyHigh < 127) {
        opcode(sfz, " lokey=", g.KeyLow);
        opcode(sfz, " hikey=", g.KeyHigh);
    }
    opcodeIf(sfz, g.Volume != 0, " volume=", g.Volume);
    opcodeIf(sfz, g.Polyphony > 0, " polyphony=", g.Polyphony);
    if (!g.TriggerByAttack) sfz += " trigger=release";
    opcodeIf(sfz, g.KeySwitch, " sw_last=", g.KeySwitchNoteNr);
    // Controller number 0 writes no range. Example: controller 64, start 0, end 63 gives "
    // locc64=0 hicc64=63".
    if (g.ControllerSwitch && g.ControllerSwitchCtrlNr > 0) {
        opcode(sfz, " locc", g.ControllerSwitchCtrlNr);
        opcode(sfz, "=", g.ControllerSwitchStartNr);
        opcode(sfz, " hicc", g.ControllerSwitchCtrlNr);
        opcode(sfz, "=", g.ControllerSwitchEndNr);
    }
    // A group name that is not blank follows as a trailing comment, after eight spaces.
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
    opcode(sfz, usePitchKeycenter ? " pitch_keycenter=" : " key=", z.RootKey);
    opcode(sfz, " lokey=", z.KeyZoneLow);
    opcode(sfz, " hikey=", z.KeyZoneHi);
    if (z.VeloZoneEnabled) {
        opcode(sfz, " lovel=", z.VeloZoneLow);
        opcode(sfz, " hivel=", z.VeloZoneHi);
    }
    if (z.OneShot) sfz += " loop_mode=one_shot";
    if (z.DisablePitch) sfz += " pitch_keytrack=0";
    opcodeIf(sfz, z.VolumeOffset != 0, " volume=", z.VolumeOffset);
    opcodeIf(sfz, z.Panning != 0, " pan=", z.Panning);
    opcodeIf(sfz, z.TuneCent != 0, " tune=", z.TuneCent);
    opcodeIf(sfz, z.TuneSemitone != 0, " transpose=", z.TuneSemitone);
    opcodeIf(sfz, z.StartFrame > 0, " offset=", z.StartFrame);
    // end= is written only when EndFrame lies between 1 and SampleLength-2, compared in 64 bits.
    // Example: with SampleLength 1000, EndFrame 998 is written and 999 is left out.
    opcodeIf(sfz, z.EndFrame > 0 && z.EndFrame < std::int64_t{s.SampleLength} - 1, " end=", z.EndFrame);
    if (z.LoopIsActive) {
        // When loop info is excluded, or the zone is one-shot, the loop opcodes move to a new line
        // behind "//". They stay readable there but have no effect.
        const bool commented = includeLoopInfo ? z.OneShot : true;
        if (commented) {
            sfz += NL;
            sfz += " //       ";
        }
        opcode(sfz, " loop_mode=loop_continuous loop_start=", z.LoopStart);
        // loop_end is LoopEnd-1 but never below LoopStart. Example: start 100, end 500 gives 499;
        // start 100, end 100 gives 100.
        opcode(sfz, " loop_end=", std::max<std::int64_t>(z.LoopStart, std::int64_t{z.LoopEnd} - 1));
        // loop_tune goes on its own comment line. This is the only case in which a region line
        // ends with a line ending.
        if (z.Looptune != 0) {
            sfz += NL;
            opcode(sfz, "// (unsupported) loop_tune=", z.Looptune);
            sfz += NL;
        }
    } else if (!z.OneShot) {
        sfz += " loop_mode=no_loop";
    }
}

}  // namespace conversion
