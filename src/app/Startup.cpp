/*
 * Turns the command line into absolute document paths, then either hands them to an instance that
 * is already running and ends, or becomes the running instance itself. runQuorvel makes the Qt
 * application, calls documentPaths, then becomeInstanceOrHandOver. Only when that gives no exit
 * code does it declare the file types, make App and raise its open event. This launch's paths, and
 * those handed over later by other launches, reach dispatchDocuments only once the event loop
 * runs. The main window is deleted after the loop returns.
 */
#include "app/Startup.h"
#include "ui/Modal.h"

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "platform/qt/SingleInstance.h"
#include "ui/Guard.h"
#include "ui/main_window/Window1.h"

#include <QApplication>
#include <QByteArrayList>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace app {
namespace {

// "a//b/./c/../d" → "a/b/d", by the text alone (links are not followed: the
// user named this path). ".." above the root stays at the root.
std::string cleanAbsolutePath(const std::string& path) {
    // lexically_normal keeps a trailing "/" when the last step is empty, "." or "..", e.g.
    // "/a/b/.." gives "/a/"; the next line drops it except for the root "/".
    std::string out = std::filesystem::path(path).lexically_normal().native();
    if (out.size() > 1 && out.back() == '/') out.pop_back();  // "/a/b/" → "/a/b"
    return out;
}

// Decodes the raw bytes with the local file-name encoding, so the message box shows a path as the
// system spells it.
QString displayText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

std::vector<std::string> documentPaths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    std::string folder;
    for (const std::string& a : arguments) {
        if (a.empty()) continue;
        // An argument that starts with "/" is already absolute and is only cleaned.
        if (a.front() == '/') {
            paths.push_back(cleanAbsolutePath(a));
            continue;
        }
        // The current folder is asked for at most once, and only when a relative argument appears;
        // if that fails, relative arguments are taken against "/".
        if (folder.empty()) {
            std::error_code error;
            folder = std::filesystem::current_path(error).native();
            if (error || folder.empty()) folder = "/";
        }
        // E.g. folder "/home/u" and argument "../x.exs" give "/home/u/../x.exs", cleaned to
        // "/home/x.exs".
        paths.push_back(cleanAbsolutePath(folder + "/" + a));
    }
    return paths;
}

void dispatchDocuments(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        // With no paths, exactly one new-document event is raised.
        ui::guarded("NewDocument", [] { app()->Event_NewDocument(); });
        return;
    }
    // Otherwise one open event per path, in the given order, each with a file item made from the
    // path's bytes.
    for (const std::string& p : paths)
        ui::guarded("OpenDocument", [&] { app()->Event_OpenDocument(platform::FileItem::fromPath(p)); });
}

// The seconds are rounded up, while the plural follows the milliseconds: 10000 gives "10 seconds",
// 1500 gives "2 seconds", 1000 gives "1 second".
std::string noAnswerText(const std::vector<std::string>& paths, int timeoutMs) {
    std::string text = "The running Quorvel did not answer within " + std::to_string((timeoutMs + 999) / 1000) +
                       (timeoutMs > 1000 ? " seconds" : " second");
    // With paths, each one follows on a line of its own after the list's heading.
    if (paths.empty()) return text + ".";
    text += paths.size() == 1 ? "; this file was not opened:" : "; these files were not opened:";
    for (const std::string& p : paths) text += "\n" + p;
    return text;
}

std::optional<int> becomeInstanceOrHandOver(platform::qt::SingleInstance& instance,
                                            const std::vector<std::string>& paths, int timeoutMs) {
    QByteArrayList list;
    for (const std::string& p : paths) list << QByteArray::fromStdString(p);
    using Start = platform::qt::SingleInstance::Start;
    // Listening and Alone keep this launch running, HandedOver ends it with 0, and NoAnswer falls
    // through to the warning below.
    switch (instance.start(list, timeoutMs)) {
    case Start::Listening: return std::nullopt;
    case Start::HandedOver: return 0;
    case Start::Alone:
        std::fprintf(stderr, "Quorvel: %s; files opened later will not reach this instance\n",
                     instance.aloneReason().toLocal8Bit().constData());
        return std::nullopt;
    case Start::NoAnswer: break;
    }
    const std::string text = noAnswerText(paths, timeoutMs);
    std::fprintf(stderr, "Quorvel: %s\n", text.c_str());
    // Flushed so the text is on stderr before the modal box waits for the user.
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvel"), displayText(text), QMessageBox::Ok);
    // Plain text, so no character of a path is read as markup.
    box.setTextFormat(Qt::PlainText);
    ui::execModal(box);
    return 1;
}

int runQuorvel(int argc, char** argv) {
    // The constructor takes Qt's own options out of argc and argv, so the loop below sees only the
    // arguments left over.
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QString::fromStdString(buildVersion().ShortVersion));
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));

    // Every argument that Qt has left is a file to open, taken as the bytes
    // the system gave (QApplication::arguments() would decode them).
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const std::vector<std::string> paths = documentPaths(arguments);

    platform::qt::SingleInstance instance;
    // When this launch ends here, neither the file types nor the App object are made.
    if (const auto code = becomeInstanceOrHandOver(instance, paths)) return *code;

    // The types are declared before App exists, so the lookups by type name find them.
    FileTypes::Initialize();
    App application;
    ui::guarded("Open", [&] { application.Event_Open(); });

    // With the application object as context, the connection ends when that object is destroyed.
    QObject::connect(&instance, &platform::qt::SingleInstance::filesHandedOver, &application,
                     [](const QByteArrayList& handed) {
                         ui::guarded("Hand-over", [&] {
                             std::vector<std::string> handedPaths;
                             for (const QByteArray& p : handed) handedPaths.push_back(p.toStdString());
                             // Never inside the main window's running work: after it.
                             ui::Window1::whenIdle("Hand-over", [handedPaths] { dispatchDocuments(handedPaths); });
                         });
                     });
    // A zero-delay timer runs only once exec has started the event loop, so the paths are
    // dispatched after the open event.
    QTimer::singleShot(0, &application, [paths] {
        dispatchDocuments(paths);
        // A program without its window could only wait to be killed.
        if (!ui::Window1::existing()) {
            // No main window after the dispatch means the program has nothing to show.
            std::fprintf(stderr, "Quorvel: the main window could not be made; the program ends\n");
            std::fflush(stderr);
            // exit(1) makes exec below return 1, which runQuorvel returns.
            QCoreApplication::exit(1);
        }
    });
    const int code = QApplication::exec();
    // The window is deleted here, before the App object and the QApplication go out of scope.
    delete ui::Window1::existing();
    return code;
}

}  // namespace app
