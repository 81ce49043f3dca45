#pragma once
// Sets environment variables, or takes them away (nullopt), for one scope
// and puts back what was there before (unset if it was unset) when the
// scope ends.

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exstest {

class ScopedEnv {
public:
    using Values = std::initializer_list<std::pair<const char*, std::optional<std::string>>>;
    ScopedEnv(Values values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            set(name, value);
        }
    }
    ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv({{name, value}}) {}
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) set(it->first, it->second);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace exstest
