// The plane packer both modules use for a BODY row, on a HAM6 and a HAM8
// row of codes, 320 and 1280 pixels wide.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "format/ilbm/body_rows.h"

namespace {

void PackRow(benchmark::State& state) {
    const int planes = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(state.range(1)));
    std::uint32_t seed = 12345;
    for (auto& code : codes) {
        seed = seed * 1103515245u + 12345u;
        code = static_cast<std::uint8_t>((seed >> 16) & ((1u << planes) - 1));
    }
    for (auto _ : state) benchmark::DoNotOptimize(ham4q::PackPlanes(planes, codes));
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(PackRow)->ArgNames({"planes", "width"})->Args({6, 320})->Args({6, 1280})->Args({8, 320})->Args({8, 1280});

}  // namespace

BENCHMARK_MAIN();
