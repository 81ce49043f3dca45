#pragma once

#include <string>
#include <string_view>

namespace conversion {

// The chunk listing of an instrument file's bytes: the instrument's name and
// counts, then one line per chunk, "\n" between the lines. "" when the data
// is no EXS24 instrument.
std::string LiesEXSEin(std::string_view data);

}  // namespace conversion
