#pragma once

// Header-only: the support library itself does not link the windows.

#include "app/ColvarinApplication.h"

// The document window and the windows beside it, on a test's or the benchmark's own connection module, courier
// configuration, courier client and seams, made and wired as the composition root makes and wires them.
struct DeskWindows
{
    DeskWindows(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& courier, Messages& messages,
                PickupFormLauncher& pickupForm, FileOpener& fileOpener)
        : desk(dmCon, dmColvarin, courier)
        , fRepServCauta(desk, dmCon, messages, pickupForm, fJsonPretty, fileOpener)
        , fVerificareFan(dmCon, dmColvarin, courier, messages)
        , fUrmarireFan(desk, dmCon, dmColvarin, courier, messages)
    {
        ColvarinApplication::connectNeighbours(fRepServCauta, fVerificareFan, fUrmarireFan);
    }

    ShipmentDesk desk;
    TfJsonPretty fJsonPretty;
    TfRepServCauta fRepServCauta;
    TfVerificareFan fVerificareFan;
    TfUrmarireFan fUrmarireFan;
};

// The pickup form with the locality picker and the locality list they share, as the composition root makes them.
struct PickupWindows
{
    PickupWindows(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& courier, Messages& messages)
        : localities(dmCon.conKorlinGen)
        , fLocalitatiFanCourier(dmCon, localities, messages)
        , fAwbFanCourierPreluareTerti(dmCon, dmColvarin, courier, messages, localities, fLocalitatiFanCourier)
    { }

    FanLocalities localities;
    TfLocalitatiFanCourier fLocalitatiFanCourier;
    TfAwbFanCourierPreluareTerti fAwbFanCourierPreluareTerti;
};
