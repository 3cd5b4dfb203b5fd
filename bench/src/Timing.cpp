/*
 * Supplies the clocks, medians, run scheduling, number formats and report lines that the
 * measurements share. measure samples wallNowMs and processCpuMs around a piece of work, and
 * alternate fills a Paired of two Series from such samples. The report functions print
 * pipe-separated lines on stdout, flushing after each one, while progress goes to stderr.
 */
#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

double wallNowMs()
{
    using namespace std::chrono;
    // steady_clock never goes back, but its epoch is unspecified, so only the difference between
    // two readings means anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double processCpuMs()
{
    timespec ts {};
    // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of every thread of this process, not that of
    // its children.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    // The vector is taken by value, so sorting leaves the caller's samples in their order; an
    // empty set gives 0.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // Odd counts take the middle value: {3, 1, 2} sorts to 1, 2, 3 and gives 2. Even counts
    // average the two middle values: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Series::medianWall() const
{
    std::vector<double> values;
    for (const Sample& s : m_samples)
        values.push_back(s.wallMs);
    return median(values);
}

double Series::medianCpu() const
{
    std::vector<double> values;
    for (const Sample& s : m_samples)
        values.push_back(s.cpuMs);
    return median(values);
}

double Series::maxWall() const
{
    double max = 0;
    for (const Sample& s : m_samples)
        max = std::max(max, s.wallMs);
    return max;
}

int rounds(int normal)
{
    const char* forced = std::getenv("WCOLVARIN_BENCH_ROUNDS");
    // An unset or empty variable keeps normal. A value that atoi reads as 0 or less, such as
    // "abc", still gives 1 run.
    return forced && *forced ? std::max(1, std::atoi(forced)) : normal;
}

Paired alternate(int warmups, int count, const std::function<Sample()>& program, const std::function<Sample()>& limit)
{
    for (int i = 0; i < warmups; ++i) {
        limit();
        program();
    }
    Paired paired;
    for (int i = 0; i < count; ++i) {
        // Even rounds run the limit first and odd rounds the program first, while warm-ups always
        // run the limit first.
        if (i % 2 == 0) {
            paired.limit.add(limit());
            paired.program.add(program());
        } else {
            paired.program.add(program());
            paired.limit.add(limit());
        }
    }
    return paired;
}

namespace {

std::string printed(double value, int decimals, const char* unit)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value << unit;
    return out.str();
}

} // namespace

std::string formatMs(double ms)
{
    // The thresholds pick the precision: 1234 gives "1.23 s", 123.4 gives "123 ms", 12.34 gives
    // "12.3 ms" and 1.234 gives "1.23 ms".
    if (ms >= 1000)
        return printed(ms / 1000, 2, " s");
    if (ms >= 100)
        return printed(ms, 0, " ms");
    if (ms >= 10)
        return printed(ms, 1, " ms");
    return printed(ms, 2, " ms");
}

std::string formatRatio(double ratio)
{
    return printed(ratio, 2, "x");
}

std::string formatMb(double mb)
{
    return printed(mb, 0, " MB");
}

namespace report {

void row(const std::string& id, const std::string& measurement, const std::string& program, const std::string& limit,
         const std::string& ratio, const std::string& target, bool met)
{
    std::printf("ROW|%s|%s|%s|%s|%s|%s|%s\n", id.c_str(), measurement.c_str(), program.c_str(), limit.c_str(),
                ratio.c_str(), target.c_str(), met ? "yes" : "**no**");
    std::fflush(stdout);
}

void cpu(const std::string& id, const std::string& measurement, const Paired& paired)
{
    const double program = paired.program.medianCpu(), limit = paired.limit.medianCpu();
    std::printf("CPU|%s|%s|%s|%s|%s\n", id.c_str(), measurement.c_str(), formatMs(program).c_str(),
                formatMs(limit).c_str(), limit > 0 ? formatRatio(program / limit).c_str() : "");
    std::fflush(stdout);
}

void note(const std::string& text)
{
    std::printf("NOTE|%s\n", text.c_str());
    std::fflush(stdout);
}

void progress(const std::string& text)
{
    std::fprintf(stderr, "  %s\n", text.c_str());
}

} // namespace report
