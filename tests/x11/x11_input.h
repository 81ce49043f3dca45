#pragma once
// Real X input for the window tests under a virtual X server: xdotool sends
// clicks and keys through the XTest extension, so they reach the program
// through the window system's queue (and its window manager) as a user's do.

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace x11test {

// Runs `program` with `arguments` and waits for it; its standard output, or
// nothing when it failed.
inline std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Runs xdotool with `arguments` and waits for it; false when it failed.
inline bool xdotool(const QStringList& arguments) { return run(QStringLiteral("xdotool"), arguments).has_value(); }

// The xdotool arguments of a left click in the middle of `control`, placed
// within its window (which a window manager may have moved since Qt last
// heard of it).
inline QStringList clickAt(const QWidget* control) {
    const QPoint at = control->mapTo(control->window(), control->rect().center());
    return {"mousemove",
            "--window",
            QString::number(control->window()->winId()),
            "--sync",
            QString::number(at.x()),
            QString::number(at.y()),
            "click",
            "1"};
}

}  // namespace x11test
