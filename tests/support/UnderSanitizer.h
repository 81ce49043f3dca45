#pragma once
// Whether this program runs under AddressSanitizer or ThreadSanitizer, whose
// runtime reserves more address space than any limit of it leaves.

namespace exstest {

inline bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

}  // namespace exstest
