#include "modules/threads/thread_policy.h"

#include <algorithm>
#include <array>

#include "contract/module_settings.h"
#include "modules/threads/usable_cores.h"
#include "win16/windows.h"

namespace ham4q {
namespace {

// Pixels up to which a pass stays on one thread by default: starting the
// workers costs more than they save there (the classic passes and the
// fast quality's rows take microseconds).  The beams of good and best pay
// for threads at any size.
constexpr std::int64_t kSerialPixels = 320 * 256;

// The width of row each classic worker needs beside the others: each row
// of the wavefront runs a step of a few hundred pixels behind the row
// above.
constexpr std::int32_t kColumnsPerThread = 256;

// The classic default keeps a free core for the host's thread, which
// delivers and writes the rows, and takes no more than ten workers: a
// worker that loses its core stalls every row below it.
constexpr int kMostClassicByDefault = 10;

int ClassicDefault(std::int32_t width, int freeCores) {
    const int workers = std::min(freeCores <= 2 ? freeCores : freeCores - 1, kMostClassicByDefault);
    return std::min(workers, static_cast<int>(width / kColumnsPerThread));
}

bool Small(std::int32_t width, std::int32_t height) {
    return static_cast<std::int64_t>(width) * height <= kSerialPixels;
}

}  // namespace

std::optional<int> ParseThreads(std::string_view text, std::string_view name, std::string* warning) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string_view number = first == std::string_view::npos ? "" : text.substr(first, last - first + 1);
    const auto named = [&] { return std::string(name) + "=" + std::string(text); };
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        if (warning)
            *warning = named() + " is not a number from 0 to " + std::to_string(kMostThreads) +
                       "; each export takes its default";
        return std::nullopt;
    }
    const std::string_view digits = number.substr(std::min(number.find_first_not_of('0'), number.size()));
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > kMostThreads) break;
    }
    if (value > kMostThreads) {
        if (warning)
            *warning = named() + " is more than " + std::to_string(kMostThreads) + "; each export takes " +
                       std::to_string(kMostThreads);
        return kMostThreads;
    }
    if (warning) warning->clear();
    return value;
}

int ConfiguredThreads() {
    // Longer than any text that the rule takes as a number but the limit;
    // a longer run of digits still reads as more than the limit.
    std::array<char, 256> text{};
    if (GetProfileString(kThreadsSection, kThreadsKey, "", text.data(), static_cast<int>(text.size())) == 0) return 0;
    return ParseThreads(text.data()).value_or(0);
}

Cores CoresNow() { return {UsableCores(), FreeUsableCores()}; }

int ThreadCount(ThreadRule rule, std::int32_t width, std::int32_t height, Cores cores, int configured) {
    int threads = configured;
    if (threads <= 0) {
        switch (rule) {
            case ThreadRule::Classic: threads = Small(width, height) ? 1 : ClassicDefault(width, cores.free); break;
            case ThreadRule::QualityFast: threads = Small(width, height) ? 1 : cores.usable; break;
            case ThreadRule::QualityBeams: threads = cores.usable; break;
        }
    }
    threads = std::min(threads, kMostThreads);
    if (rule == ThreadRule::Classic) threads = std::min(threads, static_cast<int>(height));
    return std::max(threads, 1);
}

int WavefrontThreads(int threads, int freeCores) {
    if (threads <= 2) return threads;
    return std::clamp(freeCores, 2, threads);
}

}  // namespace ham4q
