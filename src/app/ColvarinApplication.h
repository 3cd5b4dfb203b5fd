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
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "followup/TfUrmarireFan.h"
#include "journal/FanJournal.h"
#include "journal/TfJurnalFan.h"
#include "login/LoginProcess.h"
#include "login/TfrmLogin.h"
#include "pickup/TfAwbFanCourierPreluareTerti.h"
#include "pickup/TfLocalitatiFanCourier.h"
#include "verification/TfVerificareFan.h"
#include "widgets/CourierWaitIndicator.h"
#include "widgets/WindowPlacements.h"

// Owns the ten forms and modules of a run, created once and in this order. Each constructor takes only what is
// already built; what an object uses of those built after it is handed over once all exist.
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

    TfMenuColvarin& menu() { return fMenuColvarin; }
    TdmCon& connections() { return dmCon; }
    TdmColvarin& courierConfiguration() { return dmColvarin; }
    TfProcAwbTerti& courierClient() { return fProcAwbTerti; }
    TfrmLogin& loginDialog() { return frmLogin; }
    TfAwbFanCourierPreluareTerti& pickupForm() { return fAwbFanCourierPreluareTerti; }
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

    TfMenuColvarin fMenuColvarin;
    TdmCon dmCon;
    LoginProcess m_loginProcess;
    TfrmLogin frmLogin;
    TfAwbFanCourierPreluareTerti fAwbFanCourierPreluareTerti;
    ModalPickupForm<TfAwbFanCourierPreluareTerti> m_pickupLauncher;
    // Before the courier client, so that it is gone before the journal writes its last lines and stops.
    std::unique_ptr<FanJournal> m_fanJournal;
    TfProcAwbTerti fProcAwbTerti;
    TfRepServCauta fRepServCauta;
    TdmColvarin dmColvarin;
    TdmJsonTypesFanCourier dmJsonTypesFanCourier;
    TfLocalitatiFanCourier fLocalitatiFanCourier;
    TfJsonPretty fJsonPretty;
    // Not one of the ten: the courier's day beside the shipments, opened from the document window.
    TfVerificareFan fVerificareFan;
    // Not one of the ten: the shipments that need the operator, opened from the document window.
    TfUrmarireFan fUrmarireFan;
    // Nor this one: the courier journal's day, opened from the document window.
    std::unique_ptr<TfJurnalFan> fJurnalFan;
    // Nor this one: the month's courier costs, opened from the document window; it keeps the past days it read.
    TfCostFan fCostFan;
};
