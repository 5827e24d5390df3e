// The colour engine's hot paths: the census pass (plain and cached
// candidate search, on a smooth picture and on noise; the row census on
// the kinds the span encoder sees), the encoding pass
// (the span encoder also on a ramp and a photo-like picture) and the
// nearest-colour table build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/picture.h"
#include "modules/classic/engine/candidate_search.h"
#include "modules/classic/engine/census.h"
#include "modules/classic/engine/encoder.h"
#include "modules/classic/engine/encoder_row.h"
#include "modules/classic/engine/nearest_table.h"
#include "modules/classic/engine/palette.h"

namespace {

// The engine the benchmarks drive.
ham4q::ColourEngine engine;
using ham4q::pictures::Picture;

const Picture& Smooth() {
    static const Picture picture = ham4q::pictures::Smooth(320, 200, 1);
    return picture;
}

const Picture& Noise() {
    static const Picture picture = ham4q::pictures::Noise(320, 200, 2);
    return picture;
}

// Clouds of every hue with grain and a few hard edges, as in a
// photograph: the choice between the components and the base colours
// changes from pixel to pixel, which neither Smooth nor Noise shows.
const Picture& Photo() {
    static const Picture picture = [] {
        Picture p = ham4q::pictures::Noise(320, 200, 4);  // the grain
        std::uint8_t* out = p.rgb.data();
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const double u = x / 23.0, v = y / 17.0;
                const double clouds[3] = {std::sin(u) + std::sin(0.7 * u + 1.3 * v) + 0.5 * std::sin(2.9 * v),
                                          std::sin(1.1 * v) + std::cos(0.6 * u - 0.8 * v) + 0.5 * std::sin(3.1 * u),
                                          std::cos(0.9 * u + 0.4 * v) + std::sin(1.7 * v - u)};
                const bool edge = (x / 40 + y / 50) % 3 == 0;  // patches of another light
                for (const double c : clouds) {
                    const double level = 128 + 50 * c + (edge ? 40 : 0) + (*out % 13) - 6;
                    *out++ = static_cast<std::uint8_t>(std::clamp(static_cast<int>(level), 0, 255));
                }
            }
        }
        return p;
    }();
    return picture;
}

// A ramp from red through green to blue across every row, without grain:
// the choices repeat along the ramp and branches on them are predicted
// well, the case where working out every candidate costs the most.
const Picture& Ramp() {
    static const Picture picture = [] {
        Picture p{320, 200, std::vector<std::uint8_t>(320 * 200 * 3)};
        std::uint8_t* out = p.rgb.data();
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const int t = 2 * 255 * x / (p.width - 1);  // 0 to 510
                *out++ = static_cast<std::uint8_t>(std::max(0, 255 - t));
                *out++ = static_cast<std::uint8_t>(255 - std::abs(255 - t));
                *out++ = static_cast<std::uint8_t>(std::max(0, t - 255));
            }
        }
        return p;
    }();
    return picture;
}

const Picture& LargeNoise() {
    static const Picture picture = ham4q::pictures::Noise(640, 480, 3);
    return picture;
}

// One census pass as the row driver makes it.
void CensusPass(const Picture& p) {
    const std::uint8_t* pixel = p.rgb.data();
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x, pixel += 3) {
            ham4q::CensusPixel(engine, {pixel[0], pixel[1], pixel[2]}, static_cast<std::int16_t>(x));
        }
    }
}

std::int16_t WithError(std::uint8_t source, std::int16_t entry) {
    return static_cast<std::int16_t>(std::clamp(source + (entry >> 4), 0, 255));
}

// One encoding pass as the row driver makes it, without the bit packing.
void EncodingPass(const Picture& p, std::vector<std::int16_t>& red, std::vector<std::int16_t>& green,
                  std::vector<std::int16_t>& blue) {
    const std::uint8_t* pixel = p.rgb.data();
    const std::size_t half = std::size_t(p.width);
    for (int y = 0; y < p.height; ++y) {
        for (auto* rows : {&red, &green, &blue}) {
            std::memmove(rows->data(), rows->data() + half, half * 2);
            std::fill(rows->begin() + half, rows->end(), 0);
        }
        ham4q::StartEncodingRow(engine);
        for (int x = 0; x < p.width; ++x, pixel += 3) {
            const ham4q::Pixel current{WithError(pixel[0], red[x]), WithError(pixel[1], green[x]),
                                       WithError(pixel[2], blue[x])};
            benchmark::DoNotOptimize(ham4q::EncodePixel(engine, current, static_cast<std::int16_t>(x)));
        }
    }
}

void RunCensus(benchmark::State& bench, const Picture& p, ham4q::CandidateSearch search) {
    engine = ham4q::ColourEngine{};
    engine.candidateSearch = search;
    for (auto _ : bench) {
        if (!ham4q::AllocCandidateTable(engine)) {
            bench.SkipWithError("AllocCandidateTable failed");
            break;
        }
        CensusPass(p);
        benchmark::DoNotOptimize(engine.candCount);
        bench.counters["candidates"] = double(engine.candTotal);
        ham4q::ReleaseCandidateTable(engine);
    }
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(p.width) * p.height);
}

void BM_CensusSmooth_Scalar(benchmark::State& s) { RunCensus(s, Smooth(), ham4q::CandidateSearch::scalar); }
void BM_CensusSmooth_Cached(benchmark::State& s) { RunCensus(s, Smooth(), ham4q::CandidateSearch::cached); }
void BM_CensusNoise_Scalar(benchmark::State& s) { RunCensus(s, Noise(), ham4q::CandidateSearch::scalar); }
void BM_CensusNoise_Cached(benchmark::State& s) { RunCensus(s, Noise(), ham4q::CandidateSearch::cached); }
void BM_CensusNoise640x480_Scalar(benchmark::State& s) { RunCensus(s, LargeNoise(), ham4q::CandidateSearch::scalar); }
void BM_CensusNoise640x480_Cached(benchmark::State& s) { RunCensus(s, LargeNoise(), ham4q::CandidateSearch::cached); }

// The census a row at a time, as the export runs it on one thread.
void RunCensusRows(benchmark::State& bench, const Picture& p) {
    engine = ham4q::ColourEngine{};
    for (auto _ : bench) {
        if (!ham4q::AllocCandidateTable(engine)) {
            bench.SkipWithError("AllocCandidateTable failed");
            break;
        }
        for (int y = 0; y < p.height; ++y) ham4q::CensusRow(engine, p.At(0, y), p.width);
        benchmark::DoNotOptimize(engine.candCount);
        bench.counters["candidates"] = double(engine.candTotal);
        // Every pixel out of reach counts one (or adds a candidate): the
        // share of them says how often the walk leaves the held colour.
        double counted = -20000.0 - 15000.0;  // the seeds
        for (std::uint32_t i = 0; i < engine.candTotal; ++i) counted += engine.candCount[i];
        bench.counters["out of reach"] = counted / (double(p.width) * p.height);
        ham4q::ReleaseCandidateTable(engine);
    }
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(p.width) * p.height);
}

void BM_CensusRowSmooth(benchmark::State& s) { RunCensusRows(s, Smooth()); }
void BM_CensusRowRamp(benchmark::State& s) { RunCensusRows(s, Ramp()); }
void BM_CensusRowPhoto(benchmark::State& s) { RunCensusRows(s, Photo()); }
void BM_CensusRowNoise(benchmark::State& s) { RunCensusRows(s, Noise()); }

// The palette and table the encoding pass would have for this picture.
void PrepareEncoding(const Picture& p) {
    engine = ham4q::ColourEngine{};
    engine.errorWidth = p.width;
    ham4q::AllocCandidateTable(engine);
    CensusPass(p);
    ham4q::BuildBasePalette(engine);
    ham4q::BuildNearestTable(engine);
}

void RunEncoding(benchmark::State& bench, const Picture& p) {
    PrepareEncoding(p);
    std::vector<std::int16_t> red(2 * std::size_t(p.width)), green(red.size()), blue(red.size());
    engine.errRed = red.data();
    engine.errGreen = green.data();
    engine.errBlue = blue.data();
    for (auto _ : bench) {
        std::fill(red.begin(), red.end(), 0);
        std::fill(green.begin(), green.end(), 0);
        std::fill(blue.begin(), blue.end(), 0);
        EncodingPass(p, red, green, blue);
    }
    engine.errRed = engine.errGreen = engine.errBlue = nullptr;
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(p.width) * p.height);
}

void BM_EncodeSmooth(benchmark::State& s) { RunEncoding(s, Smooth()); }
void BM_EncodeNoise(benchmark::State& s) { RunEncoding(s, Noise()); }

// The encoding pass with the span encoder, a row in one span, as the row
// driver runs it on one thread.
void RunSpanEncoding(benchmark::State& bench, const Picture& p) {
    PrepareEncoding(p);
    std::vector<std::int16_t> red(std::size_t(p.width)), green(red.size()), blue(red.size());
    std::vector<std::uint8_t> codes(std::size_t(p.width));
    for (auto _ : bench) {
        std::fill(red.begin(), red.end(), 0);
        std::fill(green.begin(), green.end(), 0);
        std::fill(blue.begin(), blue.end(), 0);
        for (int y = 0; y < p.height; ++y) {
            ham4q::EncodingRow row;
            row.rgb = p.At(0, y);
            row.errRed = red.data();
            row.errGreen = green.data();
            row.errBlue = blue.data();
            row.codes = codes.data();
            row.width = p.width;
            ham4q::EncodeSpan(engine, row, p.width);
            benchmark::DoNotOptimize(codes.data());
        }
    }
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(p.width) * p.height);
}

void BM_EncodeSpanSmooth(benchmark::State& s) { RunSpanEncoding(s, Smooth()); }
void BM_EncodeSpanRamp(benchmark::State& s) { RunSpanEncoding(s, Ramp()); }
void BM_EncodeSpanPhoto(benchmark::State& s) { RunSpanEncoding(s, Photo()); }
void BM_EncodeSpanNoise(benchmark::State& s) { RunSpanEncoding(s, Noise()); }

void BM_BuildNearestTable(benchmark::State& bench) {
    PrepareEncoding(Smooth());
    for (auto _ : bench) {
        ham4q::BuildNearestTable(engine);
        benchmark::DoNotOptimize(engine.nearestIndex);
    }
    // Items are distance evaluations: 16 base colours for each of 4096 keys.
    bench.SetItemsProcessed(bench.iterations() * std::int64_t(ham4q::kNearestKeys) * ham4q::kBaseColours);
}

}  // namespace

BENCHMARK(BM_CensusSmooth_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusSmooth_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusNoise_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusNoise_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusNoise640x480_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusNoise640x480_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusRowSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusRowRamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusRowPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusRowNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSpanSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSpanRamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSpanPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSpanNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildNearestTable)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
