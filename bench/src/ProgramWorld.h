#pragma once

#include "ProgramWindows.h"
#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"

#include <QDate>

struct BenchEnv;

// The parts of a logged-in program that the measurements drive: the connection module pointed at the benchmark
// database, the courier configuration pointed at the simulator, and the real document window with the windows beside
// it, made and wired by the tests' fixture as the application makes and wires them (the bulk refresh ends with the
// follow-up count). Message boxes are recorded instead of shown; the pickup form is never opened.
class ProgramWorld
{
public:
    explicit ProgramWorld(const BenchEnv& env);

    RecordingMessages messages;
    RecordingFileOpener fileOpener;

    class NoPickupForm : public PickupFormLauncher
    {
    public:
        bool execFor(const DocumentKey&) override { return false; }
    } pickupForm;

    TdmCon dmCon;
    TdmColvarin dmColvarin;
    TfProcAwbTerti procAwbTerti;
    DeskWindows windows;
    TfRepServCauta& fRepServCauta;
    TfUrmarireFan& fUrmarireFan;
};

// The deployment settings of the benchmark's cluster.
DeploymentSettings benchSettings(const BenchEnv& env);

// Lets the window system and the views catch up: layouts, repaints of what changed.
void settle();
