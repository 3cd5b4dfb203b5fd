#pragma once

// Header-only: the support library itself does not link the windows.

#include "TestDb.h"
#include "app/ColvarinApplication.h"

#include <QTemporaryDir>

// The program's services as a test wires them: the test cluster, the remembered names in `dir`, and the test's
// seams for message boxes and opened files.
inline ColvarinApplication::Services testServices(const QTemporaryDir& dir, Messages& messages, FileOpener& opener)
{
    ColvarinApplication::Services services;
    services.settings = TestCluster::get().settings();
    services.title = QStringLiteral("wcolvarin");
    services.rememberedLoginPath = dir.filePath(QStringLiteral("KorlinDravo.json"));
    services.windowPlacementsPath = dir.filePath(QStringLiteral("ferestre.ini"));
    services.messages = &messages;
    services.fileOpener = &opener;
    services.journalFolder = dir.filePath(QStringLiteral("jurnal"));
    return services;
}
