// The quality encoder's benchmark on one picture: for each setting, the
// PSNR of what it writes, decoded as the chip set it is made for shows it
// (HAM6 for OCS, which AGA shows alike, HAM8 for AGA), plain and as a
// person sees it (both pictures blurred by a Gaussian of sigma 1 pixel),
// the CPU time per megapixel on one thread and the wall time per
// megapixel on all cores; the rounding ceilings of each grid; and the
// same for other encoders' files given on the command line as
// LABEL=FILE, HAM6 ones decoded as OCS and as AGA show them, HAM8 ones as
// AGA does.
//   hamx_quality PICTURE [LABEL=FILE.ilbm ...]
// prints tab-separated lines: picture, encoder, PSNR dB, seen PSNR dB,
// CPU s/MP, wall s/MP.
//   hamx_quality --repack FILE.ilbm
// prints the file's BODY bytes and the bytes of the same plane rows packed
// by the writer's ByteRun1, tab-separated.
// HAMX_BENCH_ONLY=TEXT runs only the modes whose label holds TEXT;
// HAMX_BENCH_THREADS=N gives the all-core runs N threads (default: one
// per core).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "format/display/ham_display.h"
#include "format/ilbm/body_rows.h"
#include "format/ilbm/byterun1.h"
#include "format/ilbm/ilbm_format.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/psnr.h"
#include "host/imaging/rgb_image.h"
#include "modules/quality/engine/quality_encoder.h"
#include "modules/quality/engine/seen_psnr.h"

using namespace ham4q;

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Run {
    imaging::RgbImage decoded;
    double cpu, wall;
};

// Both passes as a host drives them, row by row, then the model's decode.
Run Encode(const imaging::RgbImage& picture, const hamx::EncoderSettings& settings) {
    const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
    const auto rowBytes = 3 * static_cast<std::size_t>(picture.width);
    auto row = [&](int y) {
        return std::span(picture.pixels).subspan(rowBytes * static_cast<std::size_t>(y), rowBytes);
    };
    WorkerGroup workers;
    hamx::PaletteBuilder builder(settings, picture.height);
    for (int y = 0; y < picture.height; ++y) builder.AddRow(row(y));
    const hamx::Palette palette = builder.Build(workers);
    hamx::RowPalettes rowPalettes;
    if (settings.rowChanges > 0) rowPalettes = builder.BuildRows(palette, workers);
    hamx::RowEncoder encoder = settings.rowChanges > 0
                                   ? hamx::RowEncoder(settings, palette, rowPalettes, picture.width, workers)
                                   : hamx::RowEncoder(settings, palette, picture.width, workers);
    std::vector<std::vector<std::uint8_t>> codes;
    for (int y = 0; y < picture.height; ++y) {
        encoder.PushRow(row(y));
        while (auto c = encoder.PopCodes()) codes.push_back(std::move(*c));
    }
    encoder.Finish();
    while (auto c = encoder.PopCodes()) codes.push_back(std::move(*c));
    Run run{{picture.width, picture.height, {}}, CpuSeconds() - cpu0, WallSeconds() - wall0};
    std::vector<std::uint8_t> out(rowBytes);
    for (std::size_t y = 0; y < codes.size(); ++y) {
        const auto& entries = rowPalettes.empty() ? palette.entries : rowPalettes[y];
        const auto registers =
            display::Registers(palette.grid.display, hamx::Palette{palette.grid, entries}.ColourMap());
        display::DecodeRow(palette.grid.display, codes[y], registers, out);
        run.decoded.pixels.insert(run.decoded.pixels.end(), out.begin(), out.end());
    }
    return run;
}

// Every component rounded to its nearest level: the best any picture on
// that grid can do.
imaging::RgbImage Rounded(const imaging::RgbImage& picture, const hamx::LevelGrid& grid) {
    imaging::RgbImage out = picture;
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const int c = static_cast<int>(i % 3);
        out.pixels[i] = static_cast<std::uint8_t>(grid.Value(c, grid.Nearest(c, out.pixels[i])));
    }
    return out;
}

// The AGA grid with the low bits the encoder would choose for the picture.
hamx::LevelGrid AgaGridFor(const imaging::RgbImage& picture, hamx::HamMode mode) {
    hamx::ChannelCounts counts{};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) ++counts[i % 3][picture.pixels[i]];
    return hamx::GridOf(mode, display::ChipSet::Aga, hamx::ChooseLowBits(mode, counts));
}

std::uint32_t Big(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The plane rows of a HAM file's BODY packed again by the writer.
int Repack(const std::string& path) {
    std::string error;
    const auto file = imaging::ReadFileBytes(path, error);
    if (!file) {
        std::cerr << path << ": " << error << "\n";
        return 1;
    }
    const std::span<const std::uint8_t> bytes(*file);
    int width = 0, height = 0, planes = 0, compression = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t length = Big(bytes, at + 4, 4);
        if (std::memcmp(&bytes[at], kChunkBmhd.data(), 4) == 0) {
            width = static_cast<int>(Big(bytes, at + 8, 2));
            height = static_cast<int>(Big(bytes, at + 10, 2));
            planes = bytes[at + 16];
            compression = bytes[at + 18];
        } else if (std::memcmp(&bytes[at], kChunkBody.data(), 4) == 0) {
            const auto body = bytes.subspan(at + 8, std::min<std::size_t>(length, bytes.size() - at - 8));
            std::vector<std::uint8_t> plane(PlaneRowBytes(width));
            std::size_t offset = 0, repacked = 0;
            for (int row = 0; row < height * planes; ++row) {
                if (compression == kCompressionByteRun1) {
                    if (UnpackByteRun1(body, offset, plane) != UnpackResult::Ok) return 1;
                } else {
                    std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(offset), plane.size(), plane.begin());
                    offset += plane.size();
                }
                repacked += PackByteRun1(plane).size();
            }
            std::printf("%u\t%zu\n", length, repacked);
            return 0;
        }
        at += 8 + length + (length & 1);
    }
    std::cerr << path << ": no BODY\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--repack") return Repack(argv[2]);
    if (argc < 2) {
        std::cerr << "usage: hamx_quality PICTURE [LABEL=FILE.ilbm ...]\n";
        return 2;
    }
    const std::string path = argv[1];
    std::string error;
    const auto source = imaging::OpenImage(path, error);
    if (!source) {
        std::cerr << path << ": " << error << "\n";
        return 1;
    }
    const imaging::RgbImage picture = imaging::ToRgb(*source);
    const double megapixels = 1e-6 * picture.width * picture.height;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    auto print = [&](const std::string& encoder, const imaging::RgbImage& image, double cpu, double wall) {
        const double psnr = imaging::Psnr(picture, image, error).value_or(0.0);
        const double seen = hamx::SeenPsnr(picture.pixels, image.pixels, picture.width, picture.height);
        std::printf("%s\t%s\t%.3f\t%.3f\t%.4f\t%.4f\n", name.c_str(), encoder.c_str(), psnr, seen, cpu / megapixels,
                    wall / megapixels);
        std::fflush(stdout);
    };

    using display::ChipSet;
    print("ceiling-12bit", Rounded(picture, hamx::GridOf(hamx::HamMode::Ham6, ChipSet::Ocs)), 0, 0);
    print("ceiling-18bit", Rounded(picture, AgaGridFor(picture, hamx::HamMode::Ham8)), 0, 0);
    struct Target {
        hamx::HamMode mode;
        ChipSet chips;
        const char* label;
    };
    // HAM6 for AGA is HAM6 for OCS (AGA shows a HAM6 modify as OCS does).
    const Target targets[] = {{hamx::HamMode::Ham6, ChipSet::Ocs, "ham6-ocs"},
                              {hamx::HamMode::Ham8, ChipSet::Aga, "ham8"}};
    const char* qualities[] = {"fast", "good", "best"};
    struct Dithering {
        hamx::Dither dither;
        const char* label;  // after the quality's; none has none
    };
    const Dithering main[] = {
        {hamx::Dither::None, ""}, {hamx::Dither::FloydSteinberg, "-fs"}, {hamx::Dither::Seen, "-seen"}};
    const Dithering kernels[] = {{hamx::Dither::FloydSteinberg, "-fs"},
                                 {hamx::Dither::SierraLite, "-sierra"},
                                 {hamx::Dither::Atkinson, "-atkinson"},
                                 {hamx::Dither::JarvisJudiceNinke, "-jjn"},
                                 {hamx::Dither::Ordered, "-ordered"}};
    const char* threadsWanted = std::getenv("HAMX_BENCH_THREADS");
    const int allThreads = threadsWanted ? std::atoi(threadsWanted) : 0;
    auto measure = [&](const std::string& label, hamx::EncoderSettings settings) {
        if (const char* only = std::getenv("HAMX_BENCH_ONLY"); only && label.find(only) == std::string::npos) return;
        settings.threads = 1;
        const Run one = Encode(picture, settings);
        settings.threads = allThreads;
        const Run all = Encode(picture, settings);
        if (one.decoded.pixels != all.decoded.pixels) std::cerr << label << ": threads changed the result\n";
        print(label, one.decoded, one.cpu, all.wall);
    };
    for (const Target& target : targets)
        for (const auto quality : {hamx::Quality::Fast, hamx::Quality::Good, hamx::Quality::Best}) {
            const std::string base = std::string("hamx-") + target.label + "-" + qualities[static_cast<int>(quality)];
            for (const Dithering& d : main) measure(base + d.label, {target.mode, quality, d.dither, 1, target.chips});
            if (target.mode != hamx::HamMode::Ham6) continue;
            // Every kernel on HAM6, and at lower strengths with the good quality.
            for (const Dithering& d : kernels) {
                if (d.dither != hamx::Dither::FloydSteinberg)
                    measure(base + d.label, {target.mode, quality, d.dither, 1, target.chips});
                if (quality != hamx::Quality::Good || d.dither == hamx::Dither::Ordered) continue;
                for (const int strength : {75, 50, 25})
                    measure(base + d.label + "-" + std::to_string(strength),
                            {target.mode, quality, d.dither, 1, target.chips, strength});
            }
        }
    // Per-row palettes, undithered: a palette per row (SHAM), at most 4
    // changes a row (PCHG), and HAM8 with up to 16.
    struct RowsMode {
        hamx::HamMode mode;
        ChipSet chips;
        int changes;
        const char* label;
    };
    const RowsMode rowsModes[] = {{hamx::HamMode::Ham6, ChipSet::Ocs, 16, "hamx-ham6-ocs-best-rows"},
                                  {hamx::HamMode::Ham6, ChipSet::Ocs, 4, "hamx-ham6-ocs-best-rows4"},
                                  {hamx::HamMode::Ham8, ChipSet::Aga, 16, "hamx-ham8-best-rows16"}};
    for (const RowsMode& rows : rowsModes) {
        hamx::EncoderSettings settings{rows.mode, hamx::Quality::Best, hamx::Dither::None, 1, rows.chips};
        settings.rowChanges = rows.changes;
        measure(rows.label, settings);
    }
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        for (const ChipSet chips : {ChipSet::Ocs, ChipSet::Aga}) {
            const auto decoded = imaging::ReadHamPicture(arg.substr(eq + 1), chips, error);
            if (!decoded) continue;  // OCS has no HAM8
            const bool ham6 = decoded->shownOn.planes == kHam6Planes;
            print(arg.substr(0, eq) + (ham6 ? chips == ChipSet::Ocs ? "-ocs" : "-aga" : ""), decoded->image, 0, 0);
        }
    }
    return 0;
}
