#pragma once
// What GoogleTest prints of our values when an assertion fails: the outcomes
// of a conversion and of an export by their names and, in tests built with
// Qt, a QString (or a list of them) as its text, a QKeySequence as its keys
// and a QRect, QSize or QPoint as the call that makes it, where GoogleTest
// would dump the object's bytes ("2-byte object <51-00>"). The build puts
// this header first in every file of the test programs
// (quorvel_test_printers, tests/CMakeLists.txt), so no file can miss it;
// QStrings are compared with QStrings, and an assertion on a result's outcome
// streams the result's failureText().

#include "conversion/ConversionRun.h"
#include "conversion/Export.h"

#include <gtest/gtest.h>

#include <ostream>

#if defined(QT_CORE_LIB)
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#endif
#if defined(QT_GUI_LIB)
#include <QKeySequence>
#endif

namespace conversion {

inline void PrintTo(ConversionResult::Outcome outcome, std::ostream* os) { *os << nameOf(outcome); }
inline void PrintTo(ExportResult::Outcome outcome, std::ostream* os) { *os << nameOf(outcome); }
inline void PrintTo(ExportResult::Sfz sfz, std::ostream* os) { *os << nameOf(sfz); }

}  // namespace conversion

#if defined(QT_CORE_LIB)
QT_BEGIN_NAMESPACE
// Found through the QString itself: as a quoted UTF-8 text, with GoogleTest's
// escapes for line breaks and the like.
inline void PrintTo(const QString& text, std::ostream* os) { *os << ::testing::PrintToString(text.toStdString()); }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << "QSize(" << s.width() << ", " << s.height() << ")"; }
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "QPoint(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE
#endif

#if defined(QT_GUI_LIB)
QT_BEGIN_NAMESPACE
// "Ctrl+Shift+N"; "" for none.
inline void PrintTo(const QKeySequence& keys, std::ostream* os) {
    *os << ::testing::PrintToString(keys.toString(QKeySequence::PortableText).toStdString());
}
QT_END_NAMESPACE
#endif
