#pragma once

#include <QDate>
#include <string>

class BarePg;
struct BenchEnv;

// Each prints its ROW/CPU/NOTE lines (Timing.h) and returns the process exit status.
int runSearch(const BenchEnv& env);
// "Gaseste": a shipment found by its AWB number and documents by a part of a partner's name, across all dates.
int runFind(const BenchEnv& env);
int runFilter(const BenchEnv& env);
int runPicker(const BenchEnv& env);
int runRefresh(const BenchEnv& env);
// The bulk refresh with the courier journal against the same pass without it.
int runJournal(const BenchEnv& env);
// The labels of many shipments in one PDF against bare libcurl and qpdf.
int runLabels(const BenchEnv& env);
// "Costuri FanCourier" on a month of AWBs against the same day listings asked with bare libcurl.
int runCosts(const BenchEnv& env);
int runMemory(const BenchEnv& env, const std::string& self);
// The libpq-only counterpart of runMemory, in a process of its own; prints its peak in MB.
int runMemoryLimit(const BenchEnv& env);
// A search of every document of the data: time against libpq, and the peak memory of each side in a process of its
// own (the two below print their peak in MB).
int runYears(const BenchEnv& env, const std::string& self);
int runYearsMemory(const BenchEnv& env);
int runYearsMemoryLimit(const BenchEnv& env);
// The document grid written to an Excel file against libxlsxwriter writing the same cells, and the export's memory.
int runExport(const BenchEnv& env);

struct StartupPaths
{
    std::string program;
    std::string minimal;
    std::string minimalLibraries;
    std::string probe;
    int libraryCount = 0; // shared libraries the program loads
    int minimalLibraryCount = 0;
};
int runStartup(const StartupPaths& paths);

// The day the data was generated for: its three years end there.
QDate benchAnchor(BarePg& pg);
// The first day of the period, ending at the anchor, that holds about 50,000 documents of role "AWB".
QDate fiftyThousandStart(BarePg& pg, const QDate& anchor);
// Peak and current resident memory of this process, MB.
double peakRssMb();
double currentRssMb();
