#pragma once

#include "Messages.h"
#include "TdmColvarin.h"
#include "TfMenuColvarin.h"
#include "core/DeploymentSettings.h"
#include "costs/TfCostFan.h"
#include "courier/FanTypes.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/ShipmentDesk.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "followup/TfUrmarireFan.h"
#include "journal/FanJournal.h"
#include "journal/TfJurnalFan.h"
#include "login/LoginProcess.h"
#include "login/TfrmLogin.h"
#include "pickup/FanLocalities.h"
#include "pickup/TfAwbFanCourierPreluareTerti.h"
#include "pickup/TfLocalitatiFanCourier.h"
#include "verification/TfVerificareFan.h"
#include "widgets/CourierWaitIndicator.h"
#include "widgets/WindowPlacements.h"

// Owns the windows and modules of a run, created once and in this order: each constructor takes only what is
// already built. It wires them, signals to slots; what several windows share is the desk's.
class ColvarinApplication
{
public:
    struct Services
    {
        DeploymentSettings settings;
        QString title;
        QString rememberedLoginPath;
        // Where the windows' places are remembered; empty: nowhere, every window is fitted to the screen.
        QString windowPlacementsPath;
        Messages* messages = nullptr;
        FileOpener* fileOpener = nullptr;
        CourierOptions courierOptions;
        // Where the courier journal goes; empty: no journal.
        QString journalFolder;
    };

    explicit ColvarinApplication(Services services);
    ~ColvarinApplication();

    // The document window's buttons that open the windows beside it; the tests' fixture wires them alike.
    static void connectNeighbours(TfRepServCauta& documents, TfVerificareFan& verification, TfUrmarireFan& followUp);

    TfMenuColvarin& menu() { return fMenuColvarin; }
    TdmCon& connections() { return dmCon; }
    TdmColvarin& courierConfiguration() { return dmColvarin; }
    TfProcAwbTerti& courierClient() { return fProcAwbTerti; }
    TfrmLogin& loginDialog() { return frmLogin; }
    TfAwbFanCourierPreluareTerti& pickupForm() { return fAwbFanCourierPreluareTerti; }
    ShipmentDesk& desk() { return m_desk; }
    TfRepServCauta& documentWindow() { return fRepServCauta; }
    TfLocalitatiFanCourier& localityPicker() { return fLocalitatiFanCourier; }
    TfJsonPretty& jsonViewer() { return fJsonPretty; }
    TfVerificareFan& verificationWindow() { return fVerificareFan; }
    TfUrmarireFan& followUpWindow() { return fUrmarireFan; }
    // Null when the run keeps no journal.
    FanJournal* fanJournal() { return m_fanJournal.get(); }
    TfJurnalFan* journalWindow() { return fJurnalFan.get(); }
    TfCostFan& costWindow() { return fCostFan; }

private:
    void wire();

    Services m_services;
    // Courier requests of this run keep the windows painting while they wait.
    ThreadedCourierWait m_courierWait;
    // Before the windows: it outlives them, for they call on it at every show and hide.
    WindowPlacements m_placements;

    // First: the login dialog opens over it, and it outlives its child.
    TfMenuColvarin fMenuColvarin;
    TdmCon dmCon;
    LoginProcess m_loginProcess;
    TfrmLogin frmLogin;
    // The journal before the courier client, so that the client is gone before the journal writes its last lines.
    std::unique_ptr<FanJournal> m_fanJournal;
    TfProcAwbTerti fProcAwbTerti;
    TdmColvarin dmColvarin;
    // Made once like every module; nothing asks it for anything.
    [[maybe_unused]] TdmJsonTypesFanCourier dmJsonTypesFanCourier;
    FanLocalities m_localities;
    TfLocalitatiFanCourier fLocalitatiFanCourier;
    TfAwbFanCourierPreluareTerti fAwbFanCourierPreluareTerti;
    ModalPickupForm<TfAwbFanCourierPreluareTerti> m_pickupLauncher;
    ShipmentDesk m_desk;
    TfJsonPretty fJsonPretty;
    TfRepServCauta fRepServCauta;
    // Opened from the document window: the courier's day beside the shipments, the shipments that need the
    // operator, the courier journal's day.
    TfVerificareFan fVerificareFan;
    TfUrmarireFan fUrmarireFan;
    std::unique_ptr<TfJurnalFan> fJurnalFan;
    // Nor this one: the month's courier costs, opened from the document window; it keeps the past days it read.
    TfCostFan fCostFan;
};
