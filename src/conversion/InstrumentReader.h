#pragma once

#include "model/EXS24Records.h"

#include <string_view>

namespace conversion {

// Walks the chunk chain of an instrument file and reads its zones, groups
// and samples. Throws platform::ReadOutsideData when a read does not lie
// inside the data; stops quietly at a negative chunk size or at fewer than
// 16 bytes left. The zones' names are views into `bytes`, which must
// outlive the records.
model::Instrument ReadInstrument(std::string_view bytes);

}  // namespace conversion
