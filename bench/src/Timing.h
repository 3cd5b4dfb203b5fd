#pragma once

#include <functional>
#include <string>
#include <vector>

// One run: wall-clock time and the CPU time of this process, in milliseconds.
struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
};

double wallNowMs();
double processCpuMs();

template <typename Work>
Sample measure(Work&& work)
{
    const double cpu = processCpuMs();
    const double wall = wallNowMs();
    work();
    return { wallNowMs() - wall, processCpuMs() - cpu };
}

double median(std::vector<double> values);

class Series
{
public:
    void add(const Sample& sample) { m_samples.push_back(sample); }
    std::size_t size() const { return m_samples.size(); }
    double medianWall() const;
    double medianCpu() const;
    double maxWall() const;

private:
    std::vector<Sample> m_samples;
};

struct Paired
{
    Series program;
    Series limit;
};

// `normal`, or the number in WCOLVARIN_BENCH_ROUNDS when that is set (short runs under a profiler).
int rounds(int normal);

// Warm-up rounds first (not kept), then `count` runs of each, alternating which of the two goes first so that a
// drift of the machine's load falls on both.
Paired alternate(int warmups, int count, const std::function<Sample()>& program, const std::function<Sample()>& limit);

// "12.3 ms", "1.85 s".
std::string formatMs(double ms);
std::string formatRatio(double ratio);
std::string formatMb(double mb);

// The lines scripts/bench turns into the result tables. Progress goes to stderr.
namespace report {
void row(const std::string& id, const std::string& measurement, const std::string& program, const std::string& limit,
         const std::string& ratio, const std::string& target, bool met);
void cpu(const std::string& id, const std::string& measurement, const Paired& paired);
void note(const std::string& text);
void progress(const std::string& text);
} // namespace report
