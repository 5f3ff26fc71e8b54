// Starting the program until its window is on screen, with the million-entry participant list
// and with a one-line list, plus the peak memory of each start. Each start is a new process
// (tirabel_startup_probe, built beside this program) on the offscreen platform; wall time runs
// from the spawn to the exit as this process sees it (wait4). Peak memory is the VmHWM the
// probe reports: the ru_maxrss that wait4 returns starts at this process's own peak (the
// kernel carries the spawner's high-water mark over into the child at exec), so with the
// benchmark holding a million-entry list it would report the same figure for every start.
// The two lists take turns, after one untimed start of each to warm the file and font caches.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "bench_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tirabel;

constexpr int kStarts = 7;

struct ProbeRun {
    bool ok = false;
    double wall_ms = 0;
    double peak_mib = 0;
    double shown_ms = 0;  // as the probe measured it, from the top of its main
    double since_exec_ms = 0;
    std::string output;
};

fs::path probe_path() { return fs::read_symlink("/proc/self/exe").parent_path() / "tirabel_startup_probe"; }

double field(const std::string& output, const char* name) {
    const std::size_t at = output.find(std::string(name) + "=");
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + std::strlen(name) + 1);
}

ProbeRun run_probe(const fs::path& probe, const fs::path& run_directory) {
    ProbeRun run;
    // The probe's own environment, on the offscreen platform.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env_strings.emplace_back(*e);
    env_strings.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = probe.string(), directory = run_directory.string();
    char* argv[] = {program.data(), directory.data(), nullptr};

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);

    pid_t pid = 0;
    const Clock::time_point t0 = Clock::now();
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        run.output = std::string("posix_spawn: ") + std::strerror(rc);
        return run;
    }
    // A start that hangs (a modal message nobody answers) is ended rather than waited for.
    const Clock::time_point deadline = t0 + std::chrono::seconds(30);
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            ::kill(pid, SIGKILL);
            run.output += "\n(no answer within 30 s: stopped)";
            break;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::wait4(pid, &status, 0, nullptr) < 0 && errno == EINTR) {
    }
    run.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    run.peak_mib = field(run.output, "peak_kib") * 1024.0 / bench::kMiB;
    run.shown_ms = field(run.output, "shown_ms");
    run.since_exec_ms = field(run.output, "since_exec_ms");
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.shown_ms >= 0 && run.peak_mib > 0;
    return run;
}

void BM_StartupToWindowShown(benchmark::State& state) {
    const fs::path probe = probe_path();
    const bench::PoolDir& large = bench::large_gbk_pool();
    const bench::PoolDir& small = bench::one_line_pool();

    for (const bench::PoolDir* dir : {&small, &large}) {
        const ProbeRun warm = run_probe(probe, dir->path());
        if (!warm.ok) {
            state.SkipWithError(("probe failed: " + warm.output.substr(0, 300)).c_str());
            return;
        }
    }

    std::vector<double> small_ms, large_ms, small_mib, large_mib, small_shown, large_shown, large_exec;
    for (auto _ : state) {
        for (int i = 0; i < kStarts; ++i) {
            const ProbeRun a = run_probe(probe, small.path());
            const ProbeRun b = run_probe(probe, large.path());
            if (!a.ok || !b.ok) {
                state.SkipWithError(("probe failed: " + (a.ok ? b : a).output.substr(0, 300)).c_str());
                return;
            }
            small_ms.push_back(a.wall_ms);
            large_ms.push_back(b.wall_ms);
            small_mib.push_back(a.peak_mib);
            large_mib.push_back(b.peak_mib);
            small_shown.push_back(a.shown_ms);
            large_shown.push_back(b.shown_ms);
            large_exec.push_back(b.since_exec_ms);
        }
        state.SetIterationTime(bench::median(large_ms) / 1000.0);
    }

    const double file_mib = static_cast<double>(large.bytes()) / bench::kMiB;
    const double t_small = bench::median(small_ms), t_large = bench::median(large_ms);
    const double m_small = bench::median(small_mib), m_large = bench::median(large_mib);
    state.SetLabel("medians of 7 starts each; targets: time_ratio <= 2, extra_rss_per_file_size <= 3");
    state.counters["file_MiB"] = file_mib;
    state.counters["one_line_ms"] = t_small;
    state.counters["million_ms"] = t_large;
    state.counters["time_ratio"] = t_large / t_small;
    state.counters["one_line_shown_ms"] = bench::median(small_shown);  // from the probe's main
    state.counters["million_shown_ms"] = bench::median(large_shown);
    state.counters["million_since_exec_ms"] = bench::median(large_exec);
    state.counters["one_line_peak_MiB"] = m_small;
    state.counters["million_peak_MiB"] = m_large;
    state.counters["peak_limit_MiB"] = m_small + 3 * file_mib;
    state.counters["extra_rss_per_file_size"] = (m_large - m_small) / file_mib;
}
BENCHMARK(BM_StartupToWindowShown)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
