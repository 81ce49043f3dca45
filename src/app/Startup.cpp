#include "app/Startup.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "platform/qt/SingleInstance.h"
#include "ui/Guard.h"
#include "ui/main_window/Window1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace app {

QStringList documentPaths(const QStringList& arguments) {
    QStringList paths;
    for (const QString& a : arguments)
        if (!a.isEmpty()) paths << QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    return paths;
}

void dispatchDocuments(const QStringList& paths) {
    if (paths.isEmpty()) {
        ui::guarded("NewDocument", [] { app()->Event_NewDocument(); });
        return;
    }
    for (const QString& p : paths) {
        ui::guarded("OpenDocument", [&] {
            app()->Event_OpenDocument(platform::FileItem::fromPath(QFile::encodeName(p).toStdString()));
        });
    }
}

int runQuorvel(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QString::fromStdString(buildVersion().ShortVersion));
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));

    // Every argument is a file to open (Qt has taken its own options).
    const QStringList paths = documentPaths(qapp.arguments().mid(1));

    platform::qt::SingleInstance instance;
    if (instance.handOver(paths)) return 0;
    if (!instance.listen()) qWarning("Quorvel: files handed over later will not reach this instance");

    FileTypes::Initialize();
    App application;
    ui::guarded("Open", [&] { application.Event_Open(); });

    QObject::connect(&instance, &platform::qt::SingleInstance::filesHandedOver, &application,
                     [](const QStringList& handed) {
                         // Never inside the main window's running work: after it.
                         ui::Window1::whenIdle("Hand-over", [handed] { dispatchDocuments(handed); });
                     });
    QTimer::singleShot(0, &application, [paths] { dispatchDocuments(paths); });
    const int code = QApplication::exec();
    delete ui::Window1::existing();
    return code;
}

}  // namespace app
