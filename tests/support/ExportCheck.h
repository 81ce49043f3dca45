#pragma once
// The one check of an export's success in the tests: it passes when the
// export wrote the SFZ file and, unless only the file is asked for, copied
// everything asked for; a failure names what the export did, its SFZ status
// first, then what was refused or stopped and the copy's first failure
// (ExportResult::failureText(): "SFZ Failed (No space left on device)").
//
//     ASSERT_TRUE(exstest::exported(r));
//     EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));

#include "conversion/Export.h"

#include <gtest/gtest.h>

namespace exstest {

enum class Exported {
    Complete,    // the SFZ file written and every entry copied (ExportResult::complete())
    SfzWritten,  // the SFZ file written, whatever the copy did
};

inline testing::AssertionResult exported(const conversion::ExportResult& r, Exported expected = Exported::Complete) {
    const bool done = expected == Exported::Complete ? r.complete() : r.written();
    return (done ? testing::AssertionSuccess() : testing::AssertionFailure()) << r.failureText();
}

}  // namespace exstest
