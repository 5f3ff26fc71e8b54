// Loading a million-entry participant list, next to the least any loader has to do with the
// same file: read it into memory and find the line ends. Both run in every iteration, in turn,
// on the same file (warm in the page cache), so the ratio compares like with like.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "bench_support.h"
#include "draw/participant_pool.h"
#include "store/pool_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tirabel;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The floor: one read of the whole file, then a memchr walk storing where every line starts.
std::size_t read_and_split(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    ::fstat(fd, &st);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);

    std::vector<std::uint64_t> starts;
    starts.push_back(0);
    const char* const base = bytes.data();
    const char* const end = base + bytes.size();
    for (const char* p = base; p < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf) break;
        p = lf + 1;
        starts.push_back(static_cast<std::uint64_t>(p - base));
    }
    benchmark::DoNotOptimize(starts.data());
    return starts.size() - 1;
}

// range(0): 0 = the list in GBK (as the program expects it), 1 = the same list saved as UTF-8.
void BM_PoolLoad(benchmark::State& state) {
    const bench::PoolDir& dir = state.range(0) ? bench::large_utf8_pool() : bench::large_gbk_pool();
    const std::vector<std::string> designated(24);  // startup passes all 24 fields, here empty

    std::vector<double> baseline_ms, load_ms;
    std::size_t lines = 0, entries = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        lines = read_and_split(dir.pool_file());
        const auto t1 = Clock::now();
        {
            draw::ParticipantPool pool;
            store::load_pool_file(dir.pool_file(), false, designated, pool);
            entries = pool.size();
            benchmark::DoNotOptimize(pool.at(entries));
        }  // freeing the pool is part of the cost, as freeing the buffers is for the baseline
        const auto t2 = Clock::now();
        baseline_ms.push_back(ms_between(t0, t1));
        load_ms.push_back(ms_between(t1, t2));
        state.SetIterationTime(ms_between(t1, t2) / 1000.0);
    }
    if (entries != dir.entries() || lines != dir.entries()) {
        state.SkipWithError("wrong number of entries or lines");
        return;
    }
    const double baseline = bench::median(baseline_ms);
    const double load = bench::median(load_ms);
    state.SetLabel(state.range(0) ? "UTF-8 file (information)" : "GBK file, target ratio <= 3");
    state.counters["file_MiB"] = static_cast<double>(dir.bytes()) / bench::kMiB;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["baseline_ms"] = baseline;
    state.counters["load_ms"] = load;
    state.counters["ratio"] = load / baseline;
}
BENCHMARK(BM_PoolLoad)
    ->ArgName("utf8")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
