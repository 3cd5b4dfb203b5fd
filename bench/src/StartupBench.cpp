/*
 * Measures how long the program takes from its spawn until its first window is shown, against a
 * hello world linked with the same C libraries. Launcher builds one environment for all children,
 * with a probe library preloaded, the offscreen Qt platform and a private home. Each run spawns a
 * child, waits for the probe's line on a pipe at descriptor 9, and reaps the child for its CPU
 * time. runStartup writes the settings file into that home, alternates program and limit launches
 * and reports the medians. A bare Qt hello world is launched beside the limit for the note.
 */
#include "Measurements.h"
#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The descriptor number at which the child finds the pipe's write end; the same number goes into
// WCOLVARIN_BENCH_PROBE_FD so the probe knows where to write.
constexpr int kProbeFd = 9;

struct Launch
{
    double ms = 0;
    double cpuMs = 0; // the child's user and system time, to its end just after the window was shown
    std::string shown; // what the probe reported; empty when no window was shown
    // Raw status from wait4, which includes a kill after a timeout.
    int status = 0;
};

class Launcher
{
public:
    Launcher(const std::string& probe, const QString& home)
    {
        // These names are dropped from the inherited environment and appended below with this
        // launcher's values, so none of them appears twice in a child's environment.
        const std::vector<std::string> replaced {
            "LD_PRELOAD",     "QT_QPA_PLATFORM",         "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
            "XDG_CACHE_HOME", "WCOLVARIN_BENCH_PROBE_FD"
        };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
                m_env.push_back(entry);
        }
        const std::string dir = home.toStdString();
        m_env.push_back("LD_PRELOAD=" + probe);
        m_env.push_back("QT_QPA_PLATFORM=offscreen");
        m_env.push_back("HOME=" + dir);
        m_env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
        m_env.push_back("XDG_DATA_HOME=" + dir + "/data");
        m_env.push_back("XDG_CACHE_HOME=" + dir + "/cache");
        m_env.push_back("WCOLVARIN_BENCH_PROBE_FD=" + std::to_string(kProbeFd));
    }

    // Wall time from the spawn until the probe in the child reports its first window.
    Launch run(const std::string& path)
    {
        int fds[2];
        // O_CLOEXEC keeps both original pipe ends out of the child. The dup2 action makes a copy
        // at kProbeFd, and a dup2 copy does not carry the close-on-exec flag, so only that copy
        // survives the exec.
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], kProbeFd);
        // The child's stdout and stderr go to /dev/null, so its output cannot fill a pipe or mix
        // with the report lines.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> envp;
        // envp points into m_env's strings, so m_env must not change while the spawn runs.
        for (std::string& entry : m_env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = path;
        char* argv[] = { program.data(), nullptr };

        Launch launch;
        pid_t pid = 0;
        // The clock starts just before posix_spawn, so the spawn itself counts toward the launch
        // time.
        const double start = wallNowMs();
        const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end is closed at once. Once the child's copy at descriptor 9 is
        // closed or the child exits, read returns 0 and the loop ends instead of waiting.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            throw std::runtime_error("cannot start " + path + ": " + std::strerror(spawned));
        }
        std::string line;
        pollfd pfd { fds[0], POLLIN, 0 };
        char buffer[512];
        // Reads until a newline arrives, 60 seconds pass with no data, or the pipe reports its end
        // or an error; a line split over several reads is joined.
        while (line.find('\n') == std::string::npos && poll(&pfd, 1, 60000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
        }
        launch.ms = wallNowMs() - start;
        close(fds[0]);
        // Without a complete line the child is killed, so the wait below cannot hang on a program
        // that never shows a window, and shown stays empty. With a complete line, the first six
        // characters are dropped and the rest up to the newline is kept.
        if (line.find('\n') == std::string::npos)
            kill(pid, SIGKILL);
        else
            launch.shown = line.substr(6, line.find('\n') - 6);
        rusage usage {};
        // wait4 reaps the child and fills usage with the child's user and system time, not this
        // process's.
        wait4(pid, &launch.status, 0, &usage);
        // Seconds and microseconds are joined in milliseconds: user 1 s 500000 us and system 0 s
        // 250000 us give 1000 + 750 = 1750 ms.
        launch.cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
            + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
        return launch;
    }

private:
    std::vector<std::string> m_env;
};

} // namespace

int runStartup(const StartupPaths& paths)
{
    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("no temporary directory");
    // The program's deployment settings: no database is reached before the login.
    QDir(home.path()).mkpath(QStringLiteral("config/wColvarin"));
    QFile ini(home.filePath(QStringLiteral("config/wColvarin/wColvarin.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write wColvarin.ini");
    // Host, port and database for both connections. The child reads this file from the home
    // Launcher sets rather than from the machine user's own settings.
    ini.write("[directory]\nhost=127.0.0.1\nport=5432\n[business]\nhost=127.0.0.1\nport=5432\ndatabase=korlin1\n"
              "[database]\npassword=unused\n");
    ini.close();

    Launcher launcher(paths.probe, home.path());
    std::string programShown, minimalShown;
    // With a destination, the run records what was shown, even when it is empty. Without one, an
    // empty result throws, so the limit programs have to show a window.
    auto run = [&](const std::string& path, std::string* shown) {
        const Launch launch = launcher.run(path);
        if (shown)
            *shown = launch.shown;
        else if (launch.shown.empty())
            throw std::runtime_error(path + " showed no window");
        return Sample { launch.ms, launch.cpuMs };
    };
    auto program = [&] {
        return run(paths.program, &programShown);
    };
    // The limit is the hello world linked with the program's C libraries: any program that uses libpq, libcurl
    // and PCRE2 pays their loading before its first line runs. Qt's bare hello world runs beside it, in turn.
    Series bare;
    // The bare hello world's sample goes only into bare, and the limit sample is the hello world
    // with libraries. Warm-up calls also reach this lambda, so bare holds two more samples than
    // the paired series.
    auto minimal = [&] {
        bare.add(run(paths.minimal, nullptr));
        return run(paths.minimalLibraries, &minimalShown);
    };
    const Paired paired = alternate(2, rounds(31), program, minimal);
    // programShown holds the report of the last program run. A program that showed no window in
    // that run gets a failing row carrying only the limit's time.
    if (programShown.empty()) {
        report::row("5", "Start to main window shown (offscreen)", "no window", formatMs(paired.limit.medianWall()), "",
                    "<= 1.15x", false);
        report::note("Startup: the program ended after " + formatMs(paired.program.medianWall())
                     + " without showing a window.");
        return 0;
    }
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    report::row("5", "Start to main window shown (offscreen)", formatMs(paired.program.medianWall()),
                formatMs(paired.limit.medianWall()), formatRatio(ratio), "<= 1.15x", ratio <= 1.15);
    report::cpu("5", "Start to main window shown (the child process's CPU)", paired);
    report::note("Startup: from the spawn of the process until its first window has been exposed and painted, "
                 "reported by a probe preloaded into both programs; the program's first window was "
                 + programShown + ", the limit's " + minimalShown
                 + " (Qt's hello world, a QPushButton, linked with the program's C libraries libpq, libcurl and PCRE2: "
                 + std::to_string(paths.libraryCount) + " shared libraries loaded, against "
                 + std::to_string(paths.minimalLibraryCount) + " for the bare hello world). The bare hello world took "
                 + formatMs(bare.medianWall()) + " (CPU " + formatMs(bare.medianCpu()) + "), so the program took "
                 + formatRatio(paired.program.medianWall() / bare.medianWall())
                 + " of it. Process start-up times on a shared machine vary more than any other figure here; the "
                   "CPU table is steadier.");
    return 0;
}
