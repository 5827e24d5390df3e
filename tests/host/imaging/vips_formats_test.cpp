// TIFF, WebP, HEIF/AVIF, JPEG 2000 and JPEG XL through libvips's loaders:
// what the module gets equals `vips copy FILE out.ppm` (and ImageMagick,
// for the formats it reads losslessly), and cut or lying files are
// refused.  The fixtures are made at test time by the vips command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/imaging/image_reader.h"
#include "host/imaging/psnr.h"
#include "host/imaging/rgb_image.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

RgbImage SourcePicture() {
    RgbImage image{37, 29, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            image.pixels.push_back(static_cast<std::uint8_t>(x * 7));
            image.pixels.push_back(static_cast<std::uint8_t>(y * 9 + (x % 3) * 20));
            image.pixels.push_back(static_cast<std::uint8_t>((x * y * 3 + (x % 5 == 0 ? 255 : 0)) & 255));
        }
    return image;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

struct Variant {
    const char* what;
    const char* file;
    const char* command;  // from src.ppm (37 x 29 colour) and src.pgm (its grey)
    ColorMode mode;
    bool imageMagickToo;  // ImageMagick decodes it to the same pixels
    // The colour bands only: `vips copy` would flatten alpha onto black,
    // where the module gets the colour under it.
    bool alpha = false;
};

const Variant kVariants[] = {
    {"TIFF RGB", "in.tif", "vips copy src.ppm in.tif", ColorMode::Rgb, true},
    {"TIFF LZW", "in.tif", "vips copy src.ppm 'in.tif[compression=lzw]'", ColorMode::Rgb, true},
    {"TIFF grey", "in.tif", "vips copy src.pgm in.tif", ColorMode::Grayscale, true},
    {"TIFF 16 bits", "in.tif", "pamdepth 1000 src.ppm | convert-im6.q16 - -depth 16 in.tif", ColorMode::Rgb, true},
    {"TIFF with alpha", "in.tif", "convert-im6.q16 src.ppm src.pgm -alpha off -compose copy-opacity -composite in.tif",
     ColorMode::Rgb, true, true},
    // libvips takes the high byte of the 16-bit colour map, ImageMagick
    // rounds: they may be a level apart.
    {"TIFF palette", "in.tif", "convert-im6.q16 src.ppm -colors 50 -type Palette in.tif", ColorMode::Rgb, false},
    {"WebP lossless", "in.webp", "vips copy src.ppm 'in.webp[lossless]'", ColorMode::Rgb, true},
    {"WebP lossy", "in.webp", "vips copy src.ppm 'in.webp[Q=80]'", ColorMode::Rgb, false},
    {"HEIF", "in.heic", "vips copy src.ppm 'in.heic[Q=80]'", ColorMode::Rgb, false},
    {"AVIF", "in.avif", "vips copy src.ppm 'in.avif[Q=80]'", ColorMode::Rgb, false},
    {"JPEG 2000", "in.jp2", "vips copy src.ppm in.jp2", ColorMode::Rgb, false},
    {"JPEG 2000 lossless", "in.jp2", "vips copy src.ppm 'in.jp2[lossless]'", ColorMode::Rgb, true},
    {"JPEG XL", "in.jxl", "vips copy src.ppm in.jxl", ColorMode::Rgb, false},
    {"JPEG XL lossless", "in.jxl", "vips copy src.ppm 'in.jxl[lossless]'", ColorMode::Rgb, false},
};

class VipsFormatsTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        Write("src.ppm", MakePpm(SourcePicture()));
        ASSERT_TRUE(Run("ppmtopgm src.ppm > src.pgm"));
    }
    // `command` writes ref.pnm; read back as 8-bit RGB, 16-bit samples
    // rounded as ImageMagick's 8-bit export does.
    std::optional<RgbImage> Reference(const std::string& command) const {
        if (!Run(command + " && convert-im6.q16 ref.pnm -strip -set depth 8 ppm:ref.ppm && rm ref.pnm"))
            return std::nullopt;
        return ParsePpm(Read("ref.ppm"));
    }
    static std::string Ham4q() { return HAM4Q_BUILD_DIR "/ham4q"; }
};

TEST_F(VipsFormatsTest, DecodingEqualsVipsCopy) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        ASSERT_TRUE(Run(v.command)) << v.command;
        std::string error;
        const auto source = OpenImage(Path(v.file), error);
        ASSERT_TRUE(source) << error;
        EXPECT_EQ(source->Format().mode, v.mode);
        const RgbImage ours = ToRgb(*source);
        const auto byVips =
            Reference(v.alpha ? std::string("vips extract_band ") + v.file + " ref.ppm 0 --n 3 && mv ref.ppm ref.pnm"
                              : std::string("vips copy ") + v.file + " ref.ppm && mv ref.ppm ref.pnm");
        ASSERT_TRUE(byVips);
        EXPECT_TRUE(ours == *byVips);
        if (v.imageMagickToo) {
            const auto byImageMagick = Reference(std::string("convert-im6.q16 ") + v.file + " -alpha off pnm:ref.pnm");
            ASSERT_TRUE(byImageMagick);
            EXPECT_TRUE(ours == *byImageMagick);
        }
    }
}

// Cut anywhere past its header, a file is refused, whether decoded whole
// or for a screen, with status 2 and nothing written.
TEST_F(VipsFormatsTest, ACutFileIsRefused) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        ASSERT_TRUE(Run(v.command));
        const std::vector<std::uint8_t> whole = Read(v.file);
        for (std::size_t keep : {whole.size() * 6 / 10, whole.size() - 20}) {
            SCOPED_TRACE(keep);
            Write(v.file, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)});
            std::string error;
            EXPECT_FALSE(OpenImage(Path(v.file), error));
            EXPECT_FALSE(error.empty());
            for (const char* screen : {"", " --mode pal"})
                EXPECT_TRUE(Run(Ham4q() + " export " + v.file + " -o out.ham --quiet" + screen +
                                " 2>/dev/null; test $? -eq 2 && ! test -e out.ham"))
                    << screen;
        }
    }
}

// A TIFF's ImageWidth or ImageLength tag rewritten in its first
// directory (an uncompressed strip of the real size follows).
std::vector<std::uint8_t> WithTiffTag(std::vector<std::uint8_t> tiff, int tag, std::uint32_t value) {
    auto get16 = [&](std::size_t at) { return static_cast<unsigned>(tiff[at] | tiff[at + 1] << 8); };
    const std::size_t directory = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | static_cast<std::size_t>(tiff[7]) << 24;
    for (unsigned entry = 0; entry < get16(directory); ++entry) {
        const std::size_t at = directory + 2 + 12 * entry;
        if (static_cast<int>(get16(at)) != tag) continue;
        tiff[at + 2] = 4;  // LONG
        tiff[at + 3] = 0;
        for (int i = 0; i < 4; ++i) tiff[at + 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return tiff;
}

TEST_F(VipsFormatsTest, ALyingHeaderIsRefusedBeforeDecoding) {
    ASSERT_TRUE(Run("vips copy src.ppm in.tif"));
    const std::vector<std::uint8_t> tiff = Read("in.tif");
    constexpr int kImageWidth = 256, kImageLength = 257;
    struct Case {
        const char* what;
        int tag;
        std::uint32_t value;
        const char* error;
    } cases[] = {
        {"more rows than the strip holds", kImageLength, 29 * 40, "damaged"},
        {"wider than the limit", kImageWidth, 40000, "image is 40000 x 29 pixels; at most 32767 per side"},
        {"a picture of 30000 x 30000 in a small file", kImageLength, 30000, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("lying.tif", WithTiffTag(tiff, c.tag, c.value));
        if (c.tag == kImageLength && c.value == 30000)
            Write("lying.tif", WithTiffTag(Read("lying.tif"), kImageWidth, 30000));
        // Under the module's own limit, so that the missing data is what
        // refuses the large picture, not the command's default limit.
        std::string error;
        EXPECT_FALSE(OpenImage(Path("lying.tif"), error, ImageLimits{kMostPixels}));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Within a gigabyte of address space (AddressSanitizer's shadow
        // needs more): nothing of the claimed size is taken, so the file is
        // refused for its own fault, not for the memory (status 4).
        const std::string cap = kAddressSanitizer ? "" : "ulimit -v 1000000; ";
        EXPECT_TRUE(Run("(" + cap + Ham4q() + " export lying.tif -o out.ham --quiet --max-pixels " +
                        std::to_string(kMostPixels) + " 2>err.txt; test $? -eq 2)"));
        const std::vector<std::uint8_t> said = Read("err.txt");
        EXPECT_NE(std::string(said.begin(), said.end()).find(c.error), std::string::npos)
            << "expected \"" << c.error << "\", got " << std::string(said.begin(), said.end());
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing

namespace ham4q::imaging::testing {
namespace {

// The command's pixel limit holds for libvips's formats as for the
// others: a 37 x 29 picture (1073 pixels) is refused under 1072, with
// status 2 and nothing written, and read under 1073.
TEST_F(VipsFormatsTest, ThePixelLimitIsCheckedFromTheHeader) {
    const std::string refused =
        "image is 37 x 29 pixels (1073); the command reads at most 1072 pixels "
        "(--max-pixels raises it up to the module's 32767 x 32767)";
    for (const Variant& v : kVariants) {
        if (std::string(v.what) != "TIFF LZW" && std::string(v.what) != "WebP lossless") continue;
        SCOPED_TRACE(v.what);
        ASSERT_TRUE(Run(v.command));
        std::string error;
        EXPECT_FALSE(OpenImage(Path(v.file), error, ImageLimits{1072}));
        EXPECT_EQ(error, refused);
        EXPECT_TRUE(OpenImage(Path(v.file), error, ImageLimits{1073})) << error;
        EXPECT_TRUE(Run(Ham4q() + " export " + v.file +
                        " -o out.ham --quiet --max-pixels 1072 2>err.txt;"
                        " test $? -eq 2 && ! test -e out.ham"));
        const std::vector<std::uint8_t> said = Read("err.txt");
        EXPECT_EQ(std::string(said.begin(), said.end()),
                  "ham4q: export: " + std::string(v.file) + ": " + refused + "\n");
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing

namespace ham4q::imaging::testing {
namespace {

// Pictures in other colour spaces than RGB are converted to sRGB, never
// taken as RGB: each against a reference conversion of the same file and
// against the picture it was made from.
TEST_F(VipsFormatsTest, OtherColourSpacesAreConvertedToSrgb) {
    const std::string icc = "/usr/share/color/icc/ghostscript/";
    struct Case {
        const char* what;
        const char* file;
        std::string command;    // from src.ppm
        std::string reference;  // writes ref.pnm from the file
        double fromReference;   // least PSNR against the reference, dB
        double fromSource;      // least PSNR against src.ppm, dB
    };
    // Printing's gamut loses the source's strongest colours (about 20 dB
    // left); CMYK or CIELAB bytes taken as RGB come to under 10.
    const Case cases[] = {
        {"CIELAB TIFF", "in.tif", "convert-im6.q16 src.ppm -colorspace Lab in.tif",
         "convert-im6.q16 in.tif -colorspace sRGB pnm:ref.pnm", 30, 30},
        {"CMYK JPEG with a colour profile", "in.jpg",
         "convert-im6.q16 src.ppm -profile " + icc + "srgb.icc -profile " + icc + "default_cmyk.icc -quality 95 in.jpg",
         "convert-im6.q16 in.jpg -profile " + icc + "srgb.icc pnm:ref.pnm", 30, 15},
        // ImageMagick writes the Adobe marker and inverted samples, as
        // Photoshop does.
        {"Adobe CMYK JPEG without a profile", "in.jpg",
         "convert-im6.q16 src.ppm -colorspace CMYK -quality 95 in.jpg && grep -q Adobe in.jpg",
         "vips icc_transform in.jpg ref.ppm srgb --input-profile cmyk && mv ref.ppm ref.pnm", 30, 15},
        {"CMYK TIFF without a profile", "in.tif", "convert-im6.q16 src.ppm -colorspace CMYK in.tif",
         "vips icc_transform in.tif ref.ppm srgb --input-profile cmyk && mv ref.ppm ref.pnm", 30, 15},
    };
    const auto source = ParsePpm(Read("src.ppm"));
    ASSERT_TRUE(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Run(c.command)) << c.command;
        std::string error;
        const auto image = OpenImage(Path(c.file), error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->Format().mode, ColorMode::Rgb);
        const RgbImage ours = ToRgb(*image);
        const auto reference = Reference(c.reference);
        ASSERT_TRUE(reference) << c.reference;
        const auto toReference = Psnr(ours, *reference, error);
        const auto toSource = Psnr(ours, *source, error);
        ASSERT_TRUE(toReference && toSource) << error;
        EXPECT_GE(*toReference, c.fromReference)
            << "expected at least " << c.fromReference << " dB, got " << *toReference;
        EXPECT_GE(*toSource, c.fromSource) << "expected at least " << c.fromSource << " dB, got " << *toSource;
        // Read for a screen too (the command's --mode), the same way.
        EXPECT_TRUE(Run(Ham4q() + " export " + c.file + " -o out.ham --yes --quiet --mode pal 2>err.txt")) << [&] {
            const auto said = Read("err.txt");
            return std::string(said.begin(), said.end());
        }();
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing

namespace ham4q::imaging::testing {
namespace {

// A damaged file is refused in the same words whether the command reads
// it as it is (libjpeg, libpng, giflib) or for a screen (libvips, for a
// JPEG), and the words are the reader's own.
TEST_F(VipsFormatsTest, ADamagedFileIsRefusedInTheSameWordsForAScreen) {
    struct Case {
        const char* what;
        const char* file;
        const char* command;  // from src.ppm
        double keep;          // the share of the file left
        const char* said;     // what the reader says of it
    } cases[] = {
        {"cut baseline JPEG", "in.jpg", "convert-im6.q16 src.ppm -quality 95 in.jpg", 0.6,
         "damaged JPEG file: Premature end of JPEG file"},
        {"cut progressive JPEG", "in.jpg", "convert-im6.q16 src.ppm -interlace plane -quality 95 in.jpg", 0.6,
         "damaged JPEG file: Premature end of JPEG file"},
        {"cut CMYK JPEG", "in.jpg", "convert-im6.q16 src.ppm -colorspace CMYK -quality 95 in.jpg", 0.6,
         "damaged JPEG file: Premature end of JPEG file"},
        {"cut PNG", "in.png", "pnmtopng src.ppm > in.png", 0.6, "truncated PNG file"},
        {"cut GIF", "in.gif", "ppmquant 64 src.ppm 2>/dev/null | ppmtogif > in.gif 2>/dev/null", 0.6,
         "truncated GIF file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Run(c.command)) << c.command;
        const std::vector<std::uint8_t> whole = Read(c.file);
        Write(c.file,
              {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(whole.size()) * c.keep)});
        const std::string expected = "ham4q: export: " + std::string(c.file) + ": " + c.said + "\n";
        for (const char* screen : {"", " --mode pal", " --size 16x16"}) {
            SCOPED_TRACE(screen);
            EXPECT_TRUE(Run(Ham4q() + " export " + c.file + " -o out.ham --quiet" + screen +
                            " 2>err.txt; test $? -eq 2 && ! test -e out.ham"));
            const std::vector<std::uint8_t> said = Read("err.txt");
            EXPECT_EQ(std::string(said.begin(), said.end()), expected);
        }
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing

namespace ham4q::imaging::testing {
namespace {

// Every 16-bit level, 0 to 65535, as a TIFF is read as the same samples
// as a P5 of maxval 65535 (v x 255 / 65535, rounded): a wrong rounding of
// any of them shows.
TEST_F(VipsFormatsTest, SixteenBitSamplesAreRoundedAsInAPgm) {
    std::vector<std::uint8_t> pgm;
    const std::string header = "P5\n256 256\n65535\n";
    pgm.assign(header.begin(), header.end());
    for (std::uint32_t v = 0; v < 65536; ++v) pgm.insert(pgm.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    Write("ramp.pgm", pgm);
    for (const char* command : {"vips copy ramp.pgm ramp.tif", "vips copy ramp.pgm 'ramp.tif[compression=deflate]'"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(Run(command));
        ASSERT_TRUE(Run("vipsheader ramp.tif | grep -q '256x256 ushort, 1 band'"));
        std::string error;
        const auto tiff = OpenImage(Path("ramp.tif"), error);
        ASSERT_TRUE(tiff) << error;
        const auto netpbm = OpenImage(Path("ramp.pgm"), error);
        ASSERT_TRUE(netpbm) << error;
        ASSERT_EQ(tiff->Format().mode, ColorMode::Grayscale);
        std::vector<std::uint8_t> ours(256), theirs(256);
        for (int y = 0; y < 256; ++y) {
            tiff->ReadRow(y, ours);
            netpbm->ReadRow(y, theirs);
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(ours[x], theirs[x])
                    << "level " << y * 256 + x << ": expected " << int(theirs[x]) << ", got " << int(ours[x]);
        }
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing
