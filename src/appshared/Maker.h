#pragma once
// The maker of the program: its host name, which the version record keeps
// as its long version, and the web address built from it, which the about
// box shows and opens.

#include <string>
#include <string_view>

namespace app {

// "https://<host>/".
inline constexpr std::string_view kMakerWebAddress = "https://quorvel.example.org/";
inline constexpr std::string_view kMakerHost = kMakerWebAddress.substr(8, kMakerWebAddress.size() - 9);

inline std::string makerWebAddress() { return std::string(kMakerWebAddress); }

}  // namespace app
