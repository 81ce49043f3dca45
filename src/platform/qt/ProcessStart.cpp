/*
 * Starts a program detached, with its arguments converted to QString; an empty or non-absolute
 * program is refused with false, otherwise QProcess::startDetached's result is returned.
 */
#include "platform/qt/ProcessStart.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace platform::qt {

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty() || program.front() != '/') return false;
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace platform::qt
