#pragma once
// What a hook that may end the work answers. A stop is no failure: the work
// ends at that point, nothing is thrown, and its result says it stopped.

namespace conversion {

enum class HookAnswer { Continue, Stop };

}  // namespace conversion
