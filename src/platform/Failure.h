#pragma once
// Who caused an exception. The input and the system: a read outside the
// data (ReadOutsideData), a file error (FileError), std::system_error and
// running out of memory (std::bad_alloc). Every other exception is a fault
// of ours (a vector::at out of range, a std::logic_error, a hook that
// throws), never to be told as a damaged file or a full disk.

#include "platform/ByteBuffer.h"
#include "platform/FileItem.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace platform {

struct Failure {
    bool ours = false;  // a fault of ours, not of the input or the system
    // The exception's text ("out of memory" for std::bad_alloc), valid while
    // the exception is handled: telling a failure needs no memory.
    const char* text = "";
};

// Runs `work`; an exception that ends it is handed to `ended` as a Failure,
// from inside the handler (so `throw;` there passes it on). True when the
// work ended without one.
//
// A build for fuzzing (QUORVEL_FAULTS_ESCAPE, kFaultsEscape) catches no
// fault of ours here: it leaves the program with the stack still at the
// throw, where the fuzzer shows it. A function that throws nothing but
// such a fault is noexcept(!kFaultsEscape): a noexcept function on the way
// would unwind the stack down to itself before the program ends.
#ifdef QUORVEL_FAULTS_ESCAPE
inline constexpr bool kFaultsEscape = true;
#else
inline constexpr bool kFaultsEscape = false;
#endif

template <class Work, class Ended>
bool catchFailures(Work&& work, Ended&& ended) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const ReadOutsideData& e) {
        ended(Failure{false, e.what()});
    } catch (const FileError& e) {
        ended(Failure{false, e.what()});
    } catch (const std::system_error& e) {
        ended(Failure{false, e.what()});
    } catch (const std::bad_alloc&) {
        ended(Failure{false, "out of memory"});
    }
#ifndef QUORVEL_FAULTS_ESCAPE
    catch (const std::exception& e) {
        ended(Failure{true, e.what()});
    } catch (...) {
        ended(Failure{true, "an exception that is no std::exception"});
    }
#endif
    return false;
}

// Who caused the exception being handled; called inside a handler, where
// the fault of ours is caught already (not in the fuzzers' engine).
inline Failure currentFailure() {
    Failure failure;
    catchFailures([] { throw; }, [&failure](const Failure& caught) { failure = caught; });
    return failure;
}

}  // namespace platform
