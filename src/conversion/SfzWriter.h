#pragma once
// The pieces of the SFZ text. Every piece ends with a line ending; group
// lines, the key-switch range and the control section open with one.

#include "model/EXS24Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace conversion {

// The two header lines; replaces whatever `sfz` held.
void WriteSfzHeader(std::string& sfz, const std::string& fileName, const std::string& appNameAndVersion);
void AppendLoopTuneComment(std::string& sfz);
// The <global> line with sw_lokey/sw_hikey, when a group has a key switch.
void AppendKeySwitchRange(std::string& sfz, const std::vector<model::EXS24Group>& groups);
// The <group> line of group index k (-1: the bare line of zones without a group).
void AppendGroupLine(std::string& sfz, std::int64_t k, const std::vector<model::EXS24Group>& groups);
// The region line of one zone, without the line ending that follows it.
void AppendRegionLine(std::string& sfz, const model::EXS24Zone& zone, const model::EXS24Sample& sample,
                      bool usePitchKeycenter, bool includeLoopInfo);

}  // namespace conversion
