// One main for every benchmark in this folder; each file only registers its benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
