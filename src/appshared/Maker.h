#pragma once
// The maker of the program: its host name, which the version record keeps
// as its long version, and the web address built from it, which the about
// box shows and opens.

#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view kMakerHost = "quorvel.example.org";

// "https://<host>/".
inline std::string makerWebAddress() { return "https://" + std::string(kMakerHost) + "/"; }

}  // namespace app
