#pragma once

#include "Messages.h"
#include "TdmColvarin.h"
#include "TfMenuColvarin.h"
#include "core/DeploymentSettings.h"
#include "courier/FanTypes.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "login/LoginProcess.h"
#include "login/TfrmLogin.h"
#include "pickup/TfAwbFanCourierPreluareTerti.h"
#include "pickup/TfLocalitatiFanCourier.h"
#include "verification/TfVerificareFan.h"
#include "widgets/CourierWaitIndicator.h"

// Owns the ten forms and modules of a run, created once and in this order; each receives what it uses through its
// constructor (some of them before the object they refer to is built, so constructors only keep references).
class ColvarinApplication
{
public:
    struct Services
    {
        DeploymentSettings settings;
        QString title;
        QString rememberedLoginPath;
        Messages* messages = nullptr;
        FileOpener* fileOpener = nullptr;
        CourierOptions courierOptions;
    };

    explicit ColvarinApplication(Services services);
    ~ColvarinApplication();

    TfMenuColvarin& menu() { return fMenuColvarin; }

private:
    Services m_services;
    // Courier requests of this run keep the windows painting while they wait.
    ThreadedCourierWait m_courierWait;
    LoginProcess m_loginProcess;
    ModalPickupForm<TfAwbFanCourierPreluareTerti> m_pickupLauncher;

public:
    TfMenuColvarin fMenuColvarin;
    TdmCon dmCon;
    TfrmLogin frmLogin;
    TfAwbFanCourierPreluareTerti fAwbFanCourierPreluareTerti;
    TfProcAwbTerti fProcAwbTerti;
    TfRepServCauta fRepServCauta;
    TdmColvarin dmColvarin;
    TdmJsonTypesFanCourier dmJsonTypesFanCourier;
    TfLocalitatiFanCourier fLocalitatiFanCourier;
    TfJsonPretty fJsonPretty;
    // Not one of the ten: the courier's day beside the shipments, opened from the document window.
    TfVerificareFan fVerificareFan;
};
