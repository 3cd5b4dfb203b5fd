/*
 * Starts the program. It derives the title from the executable's path and gathers the settings,
 * message display, file opener, storage paths and courier HTTP options into one Services value. It
 * then builds the application from that value and shows the main menu until the event loop ends.
 */
#include "app/AppTitle.h"
#include "app/ColvarinApplication.h"
#include "core/SystemFolders.h"
#include "documents/FileOpener.h"
#include "login/RememberedLogin.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = applicationTitleFromPath(QCoreApplication::applicationFilePath());
    setApplicationTitle(title);

    QtMessages messages(title);
    DesktopFileOpener fileOpener;
    ColvarinApplication::Services services;
    services.settings = DeploymentSettings::load();
    services.title = title;
    services.rememberedLoginPath = RememberedLogin::defaultPath();
    services.windowPlacementsPath = WindowPlacements::defaultPath();
    services.messages = &messages;
    services.fileOpener = &fileOpener;
    services.courierOptions.http.caBundle = services.settings.courierCaBundle;
    // The ini gives seconds and the HTTP options take milliseconds. The default of 120 becomes
    // 120000, and the settings' cap of 86400 becomes 86400000, which still fits an int.
    services.courierOptions.http.requestTimeoutMs = services.settings.courierRequestTimeoutSec * 1000;
    services.journalFolder = SystemFolders::localData();

    ColvarinApplication colvarin(std::move(services));
    // Closing the main menu ends the program, whatever else is open.
    QObject::connect(&colvarin.menu(), &TfMenuColvarin::closed, &app, &QApplication::quit);
    colvarin.menu().show();
    return QApplication::exec();
}
