// The picture readers against the reference decoders: every fixture is
// made at test time by netpbm or ImageMagick, and what we hand the module
// must equal, byte for byte, what netpbm (for PNM and PAM) or ImageMagick
// (for the rest) decodes from the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/file_contents.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/rgb_image.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

// ImageMagick keeps a TGA's rows in file order and only notes where the
// origin is; its auto-orientation turns that into the picture the file
// describes, which is what the module must get.
enum class Reference { Netpbm, ImageMagick, ImageMagickOriented };

// One fixture and what is expected of it. The command runs in the scratch folder and must leave
// its result under the name in `file`, which both decoders then open.
struct Variant {
    const char* what;
    const char* file;     // written into the scratch folder by `command`
    const char* command;  // from src.ppm (37 x 29 colour) and src.pgm (its grey)
    Reference reference;
    // The mode OpenImage must report, checked apart from the pixels because ToRgb would hide a
    // wrong one.
    ColorMode mode;
    bool makeTopDown = false;  // rewrite the bottom-up BMP `file` as top-down
};

// A 24-bit BMP with rows top first, marked by a negative height.
std::vector<std::uint8_t> TopDownBmp(std::vector<std::uint8_t> bmp) {
    // Reads four bytes, lowest first. Each byte is widened to 32 unsigned bits before the shift;
    // as a plain int, a top byte of 128 or more shifted by 24 would not fit.
    auto get32 = [&](std::size_t at) {
        return std::uint32_t{bmp[at]} | (std::uint32_t{bmp[at + 1]} << 8) | (std::uint32_t{bmp[at + 2]} << 16) |
               (std::uint32_t{bmp[at + 3]} << 24);
    };
    // The BMP header holds the start of the pixel data at byte 10, the width at 18 and the height
    // at 22. The height must still be positive here, as it is used as a row count.
    const std::uint32_t offset = get32(10), width = get32(18), height = get32(22);
    // BMP rows are padded to a multiple of four bytes: 37 pixels take 111 bytes, so the stride is
    // 112.
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    // The rows are copied out first, because the loop below writes over the area they came from;
    // reversing straight from `bmp` would read rows already replaced.
    std::vector<std::uint8_t> rows(bmp.begin() + offset, bmp.begin() + offset + stride * height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(rows.begin() + (height - 1 - y) * stride, stride, bmp.begin() + offset + y * stride);
    // Two's complement negation: a height of 29 becomes 0xFFFFFFE3, which is -29 when read as a
    // signed number.
    const std::uint32_t negative = ~height + 1;
    for (int i = 0; i < 4; ++i) bmp[22 + i] = static_cast<std::uint8_t>(negative >> (8 * i));
    return bmp;
}

// Smooth ramps with some noise and a few saturated pixels, so rounding,
// chroma upsampling and palette work all show.
RgbImage SourcePicture() {
    RgbImage image{37, 29, {}};
    // A fixed seed gives the same picture on every run, so a failure can be repeated. The
    // generator relies on unsigned arithmetic wrapping round.
    unsigned noise = 12345;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The noise, 0 to 39, comes from the upper half of the state, since the low bits of
            // such a generator repeat after a short cycle.
            const int n = static_cast<int>((noise >> 16) % 40);
            // At the right edge, x = 36, the ramp reaches 252, so noise of 4 or more is clamped to
            // 255.
            image.pixels.push_back(static_cast<std::uint8_t>(std::min(255, x * 7 + n)));
            image.pixels.push_back(static_cast<std::uint8_t>(std::min(255, y * 9 + n / 2)));
            // Blue wraps instead of clamping, which gives it sharp edges. Adding 255 and masking
            // takes one off modulo 256: x = 0 gives 255 in every row, and x = 5, y = 1 gives 15 +
            // 255 = 270, stored as 14.
            image.pixels.push_back(static_cast<std::uint8_t>((x * y * 3 + (x % 5 == 0 ? 255 : 0)) & 255));
        }
    return image;
}

// The programs that the fixture commands and ReferenceOf call. A new variant that uses another one
// needs it added here, or its absence shows up as a failed fixture instead of a missing tool.
constexpr const char* kTools[] = {"convert-im6.q16", "pamdepth", "pamtopnm", "ppmtoppm", "pnmtopnm",
                                  "ppmtobmp",        "pamtotga", "pamtogif", "pamtopam", "ppmtopgm",
                                  "pamditherbw",     "pamstack", "pnmquant", "pamcut"};

class ReferenceDecodingTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        // A missing tool is a failure and not a skip. The fatal assertion in SetUp also keeps the
        // test body from running, so a single clear message appears instead of one for each
        // variant.
        for (const char* tool : kTools)
            ASSERT_EQ(std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()), 0)
                << tool << " is missing; scripts/install-deps.sh installs it";
        Write("src.ppm", MakePpm(SourcePicture()));
        // The grey picture is derived from the colour one and so has the same size, which stacking
        // or compositing it as an alpha channel depends on.
        ASSERT_TRUE(Run("ppmtopgm src.ppm > src.pgm"));
    }

    // The reference decoding of `file` as 8-bit RGB.
    std::optional<RgbImage> ReferenceOf(const std::string& file, Reference reference) const {
        // The netpbm route scales to maxval 255 and ends in ppmtoppm, so grey and black-and-white
        // files also arrive as the PPM that ParsePpm reads. The ImageMagick route picks frame 0,
        // without which an animated GIF would yield more than one picture; the quotes keep the
        // shell from treating the brackets as a pattern.
        const std::string command = reference == Reference::Netpbm
                                        ? "pamdepth 255 " + file + " | pamtopnm | ppmtoppm > ref.ppm"
                                        : "convert-im6.q16 '" + file + "[0]'" +
                                              (reference == Reference::ImageMagickOriented ? " -auto-orient" : "") +
                                              // the depth is set, not reduced: 16-bit samples are rounded
                                              // as ImageMagick's 8-bit export does
                                              " -strip -set depth 8 ppm:ref.ppm";
        // Returning here keeps a ref.ppm left by an earlier variant from being taken for this
        // one's reference.
        if (!Run(command)) return std::nullopt;
        return ParsePpm(Read("ref.ppm"));
    }

    // Makes the fixture, has the reference decode it, then opens it with the reader under test and
    // compares bytes. A fatal assertion leaves this helper but not the caller's loop, so the
    // variants after a failed one still run.
    void ExpectSameAsReference(const Variant& v) {
        // The variants share the assertions below, so without this trace a failure would not say
        // which file it belongs to.
        SCOPED_TRACE(v.what);
        ASSERT_TRUE(Run(v.command)) << "making the fixture failed: " << v.command;
        // The rewrite comes before either decoder runs, so both see the top-down file.
        if (v.makeTopDown) Write(v.file, TopDownBmp(Read(v.file)));
        const auto reference = ReferenceOf(v.file, v.reference);
        ASSERT_TRUE(reference) << "the reference decoder failed";
        std::string error;
        const auto source = OpenImage(Path(v.file), error);
        ASSERT_TRUE(source) << error;
        EXPECT_EQ(source->Format().mode, v.mode);
        const RgbImage ours = ToRgb(*source);
        // The sizes are settled before the loop, which indexes the reference by the length of our
        // own pixels and would run past its end if the reference were smaller.
        ASSERT_EQ(ours.width, reference->width);
        ASSERT_EQ(ours.height, reference->height);
        std::size_t differing = 0, first = 0;
        int worst = 0;
        for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
            const int difference = std::abs(int{ours.pixels[i]} - int{reference->pixels[i]});
            // The counter is tested before it is raised, so `first` is set at the first difference
            // and later ones leave it alone. The order of the conditions matters too: equal bytes
            // never reach the increment.
            if (difference != 0 && differing++ == 0) first = i;
            worst = std::max(worst, difference);
        }
        // Pixels are numbered along the rows: in a picture 37 wide, byte 112 belongs to pixel 37,
        // the first of the second row.
        EXPECT_EQ(differing, 0u) << "first at byte " << first << " (pixel " << first / 3 << "), up to " << worst
                                 << " levels apart";
    }
};

TEST_F(ReferenceDecodingTest, NetpbmFormatsAsPamdepthScalesThem) {
    const Reference n = Reference::Netpbm;
    const ColorMode rgb = ColorMode::Rgb, grey = ColorMode::Grayscale;
    // Many variants share a file name, so each command overwrites the file of the one before.
    // Fixtures therefore can't all be made first and compared afterwards.
    const std::vector<Variant> variants = {
        {"PPM maxval 255", "in.ppm", "cp src.ppm in.ppm", n, rgb},
        {"PPM maxval 15", "in.ppm", "pamdepth 15 src.ppm > in.ppm", n, rgb},
        {"PPM maxval 100", "in.ppm", "pamdepth 100 src.ppm > in.ppm", n, rgb},
        {"PPM maxval 1000 (16-bit samples)", "in.ppm", "pamdepth 1000 src.ppm > in.ppm", n, rgb},
        {"PPM maxval 65535", "in.ppm", "pamdepth 65535 src.ppm > in.ppm", n, rgb},
        {"plain PPM maxval 1000", "in.ppm", "pamdepth 1000 src.ppm | pnmtopnm -plain > in.ppm", n, rgb},
        {"PGM maxval 255", "in.pgm", "cp src.pgm in.pgm", n, grey},
        {"PGM maxval 7", "in.pgm", "pamdepth 7 src.pgm > in.pgm", n, grey},
        {"PGM maxval 4095", "in.pgm", "pamdepth 4095 src.pgm > in.pgm", n, grey},
        {"plain PGM maxval 30", "in.pgm", "pamdepth 30 src.pgm | pnmtopnm -plain > in.pgm", n, grey},
        {"raw PBM", "in.pbm", "pamditherbw src.pgm | pamtopnm > in.pbm", n, grey},
        {"plain PBM", "in.pbm", "pamditherbw src.pgm | pamtopnm | pnmtopnm -plain > in.pbm", n, grey},
        // Rows of (width + 7) / 8 bytes: one bit and nine bits past a whole byte.
        {"raw PBM 9 wide", "in.pbm", "pamditherbw src.pgm | pamtopnm | pamcut -width 9 > in.pbm", n, grey},
        {"raw PBM 17 wide", "in.pbm", "pamditherbw src.pgm | pamtopnm | pamcut -width 17 > in.pbm", n, grey},
        {"PAM RGB", "in.pam", "pamtopam < src.ppm > in.pam", n, rgb},
        {"PAM RGB maxval 1023", "in.pam", "pamdepth 1023 src.ppm | pamtopam > in.pam", n, rgb},
        {"PAM GRAYSCALE", "in.pam", "pamtopam < src.pgm > in.pam", n, grey},
        {"PAM BLACKANDWHITE", "in.pam", "pamditherbw src.pgm | pamtopam > in.pam", n, grey},
        {"PAM RGB_ALPHA", "in.pam", "pamstack -tupletype=RGB_ALPHA src.ppm src.pgm > in.pam", n, rgb},
        {"PAM GRAYSCALE_ALPHA", "in.pam", "pamstack -tupletype=GRAYSCALE_ALPHA src.pgm src.pgm > in.pam", n, grey},
    };
    for (const auto& variant : variants) ExpectSameAsReference(variant);
}

TEST_F(ReferenceDecodingTest, OtherFormatsAsImageMagickDecodesThem) {
    const Reference m = Reference::ImageMagick, o = Reference::ImageMagickOriented;
    const ColorMode rgb = ColorMode::Rgb, grey = ColorMode::Grayscale, indexed = ColorMode::Indexed;
    // The palette PNG is the one variant expected to stay indexed; palettes in BMP, GIF and TGA
    // must come out as Rgb. The top-down BMP asks for 24 bits explicitly because TopDownBmp counts
    // three bytes per pixel. The animated GIF has the grey picture as its second frame, so taking
    // the wrong frame shows as wrong colours.
    const std::vector<Variant> variants = {
        {"PNG RGB", "in.png", "convert-im6.q16 src.ppm in.png", m, rgb},
        {"PNG RGB 16 bits", "in.png", "pamdepth 1000 src.ppm | convert-im6.q16 - -depth 16 in.png", m, rgb},
        {"PNG grey", "in.png", "convert-im6.q16 src.pgm in.png", m, grey},
        {"PNG grey 16 bits", "in.png", "pamdepth 1000 src.pgm | convert-im6.q16 - -depth 16 in.png", m, grey},
        {"PNG palette", "in.png", "convert-im6.q16 src.ppm -colors 50 png8:in.png", m, indexed},
        {"PNG RGBA", "in.png",
         "convert-im6.q16 src.ppm src.pgm -alpha off -compose copy-opacity -composite png32:in.png", m, rgb},
        {"PNG grey with alpha", "in.png",
         "convert-im6.q16 src.pgm src.pgm -compose copy-opacity -composite "
         "-define png:color-type=4 in.png",
         m, grey},
        {"PNG interlaced", "in.png", "convert-im6.q16 src.ppm -interlace PNG in.png", m, rgb},
        {"JPEG 4:2:0", "in.jpg", "convert-im6.q16 src.ppm -quality 85 -sampling-factor 2x2 in.jpg", m, rgb},
        {"JPEG 4:2:2, odd width", "in.jpg", "convert-im6.q16 src.ppm -quality 85 -sampling-factor 2x1 in.jpg", m, rgb},
        {"JPEG 4:4:4", "in.jpg", "convert-im6.q16 src.ppm -quality 95 -sampling-factor 1x1 in.jpg", m, rgb},
        {"JPEG grey", "in.jpg", "convert-im6.q16 src.pgm -quality 80 in.jpg", m, grey},
        {"JPEG progressive", "in.jpg", "convert-im6.q16 src.ppm -quality 75 -interlace JPEG in.jpg", m, rgb},
        {"BMP 24 bits (netpbm)", "in.bmp", "ppmtobmp src.ppm > in.bmp", m, rgb},
        {"BMP 8-bit palette", "in.bmp", "convert-im6.q16 src.ppm -colors 200 -type Palette bmp3:in.bmp", m, rgb},
        {"BMP 4-bit palette", "in.bmp", "convert-im6.q16 src.ppm -colors 16 -type Palette bmp3:in.bmp", m, rgb},
        {"BMP 1 bit", "in.bmp", "pamditherbw src.pgm | pamtopnm | ppmtobmp > in.bmp", m, rgb},
        {"BMP RLE8", "in.bmp", "convert-im6.q16 src.ppm -colors 200 -type Palette -compress RLE bmp3:in.bmp", m, rgb},
        {"BMP 16 bits 5-6-5", "in.bmp", "convert-im6.q16 src.ppm -define bmp:subtype=RGB565 in.bmp", m, rgb},
        {"BMP 16 bits 5-5-5", "in.bmp", "convert-im6.q16 src.ppm -define bmp:subtype=RGB555 in.bmp", m, rgb},
        {"BMP 32 bits with alpha", "in.bmp",
         "convert-im6.q16 src.ppm src.pgm -alpha off -compose copy-opacity -composite "
         "in.bmp",
         m, rgb},
        {"BMP OS/2, 16 colours", "in.bmp", "pnmquant 16 src.ppm | ppmtobmp -os2 -bpp 4 > in.bmp", m, rgb},
        {"BMP OS/2, 24 bits", "in.bmp", "ppmtobmp -os2 src.ppm > in.bmp", m, rgb},
        {"BMP top-down", "in.bmp", "ppmtobmp -bpp 24 src.ppm > in.bmp", m, rgb, true},
        {"GIF (netpbm)", "in.gif", "pnmquant 256 src.ppm | pamtogif > in.gif", m, rgb},
        {"GIF with a transparent colour", "in.gif",
         "pnmquant 64 src.ppm > q.ppm && pamtogif -transparent==rgb:00/00/00 q.ppm > in.gif", m, rgb},
        {"GIF interlaced", "in.gif", "pnmquant 256 src.ppm | pamtogif -interlace > in.gif", m, rgb},
        {"GIF animated: first frame", "in.gif", "convert-im6.q16 src.ppm src.pgm in.gif", m, rgb},
        {"TGA RGB", "in.tga", "pamtotga -rgb -norle src.ppm > in.tga", o, rgb},
        {"TGA RGB, RLE", "in.tga", "pamtotga -rgb src.ppm > in.tga", o, rgb},
        {"TGA grey", "in.tga", "pamtotga -mono -norle src.pgm > in.tga", o, grey},
        {"TGA colour-mapped", "in.tga", "pnmquant 200 src.ppm | pamtotga -cmap > in.tga", o, rgb},
        {"TGA top-down (ImageMagick)", "in.tga", "convert-im6.q16 src.ppm -compress RLE in.tga", o, rgb},
        {"PSD RGB", "in.psd", "convert-im6.q16 src.ppm -compress None in.psd", m, rgb},
        {"PSD RGB, PackBits", "in.psd", "convert-im6.q16 src.ppm -compress RLE in.psd", m, rgb},
        {"PSD RGB 16 bits", "in.psd", "pamdepth 1000 src.ppm | convert-im6.q16 - -depth 16 in.psd", m, rgb},
        {"PSD grey", "in.psd", "convert-im6.q16 src.pgm in.psd", m, grey},
    };
    for (const auto& variant : variants) ExpectSameAsReference(variant);
}

// No common tool writes RLE4, so this bitmap is made here: 5 x 3 pixels,
// with a run, an absolute run, a delta over pixels and an early end.
std::vector<std::uint8_t> Rle4Bmp() {
    // BMP palette entries are blue, green, red and a zero byte. The formulas give 16 different
    // colours, entry 15 being 240, 120, 225, so a wrong index gives a wrong colour.
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {std::uint8_t(i * 16), std::uint8_t(255 - i * 9), std::uint8_t(i * i), 0});
    // The absolute run packs three pixels into two bytes, the last four bits being filler; an even
    // number of bytes needs no further padding. The delta moves from x = 3 in the middle row to x
    // = 4 in the top row. Nothing writes the pixels it passes over, x = 3 and 4 in the middle row
    // and 0 to 3 in the top one, so both decoders must also agree on how unwritten pixels look.
    const std::vector<std::uint8_t> data = {
        0x05, 0x12,              // bottom row: 1 2 1 2 1
        0x00, 0x00,              // end of line
        0x00, 0x03, 0x34, 0x50,  // middle row: 3 4 5 (absolute)
        0x00, 0x02, 0x01, 0x01,  // delta: one right, one up
        0x02, 0x77,              // top row: 7 at x = 4, the second 7 falls past the picture
        0x00, 0x01,              // end of bitmap
    };
    // The file header takes 14 bytes, the info header 40 and the palette 64, so the pixel data
    // starts at byte 118.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
    std::vector<std::uint8_t> bmp = {'B', 'M'};
    // Appends the low `bytes` bytes of a value, lowest first, as BMP stores its numbers.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // With the two letters, these fields fill the 14-byte file header: the file size of 118 + 16 =
    // 134, a reserved zero and the offset 118.
    put(offset + static_cast<std::uint32_t>(data.size()), 4), put(0, 4), put(offset, 4);
    // The info header: its own size, width 5, height 3 (positive, so the bottom row comes first),
    // one plane, 4 bits per pixel, compression 2, which is RLE4, and 16 bytes of data.
    put(40, 4), put(5, 4), put(3, 4), put(1, 2), put(4, 2), put(2, 4), put(static_cast<std::uint32_t>(data.size()), 4);
    // No resolution is given, 16 palette entries are in use and none is marked important. This
    // completes the 40 bytes that `offset` counts on.
    put(0, 4), put(0, 4), put(16, 4), put(0, 4);
    bmp.insert(bmp.end(), palette.begin(), palette.end());
    bmp.insert(bmp.end(), data.begin(), data.end());
    return bmp;
}

TEST_F(ReferenceDecodingTest, Rle4Bitmap) {
    Write("rle4.bmp", Rle4Bmp());
    // The file is already written, so the command is `true`, which does nothing and succeeds.
    ExpectSameAsReference({"RLE4 BMP", "rle4.bmp", "true", Reference::ImageMagick, ColorMode::Rgb});
}

// Every 16-bit level, as a PPM (rescaled as pamdepth does) and as the PNG
// ImageMagick makes of it (rounded as ImageMagick exports 8 bits): taking
// the wrong byte or truncating shows at once.
TEST_F(ReferenceDecodingTest, SixteenBitGradients) {
    // 256 x 256 is 65536 pixels, one for each 16-bit level. A maxval above 255 means two bytes per
    // sample.
    const std::string header = "P6\n256 256\n65535\n";
    std::vector<std::uint8_t> ppm(header.begin(), header.end());
    // Red climbs, green falls, and blue jumps about: 7919 is odd, so multiplying by it modulo
    // 65536 still meets each level exactly once. The three channels of a pixel thus rarely agree,
    // and a mixed-up channel shows.
    for (std::uint32_t v = 0; v < 65536; ++v)
        for (std::uint32_t sample : {v, 65535 - v, (v * 7919) & 0xFFFF}) {
            // PPM puts the high byte first: v = 1 gives a green of 65534, written as 0xFF, 0xFE.
            ppm.push_back(static_cast<std::uint8_t>(sample >> 8));
            ppm.push_back(static_cast<std::uint8_t>(sample));
        }
    // The two PNG fixtures below are converted from this file, so it has to be written before
    // them.
    Write("gradient.ppm", ppm);
    ExpectSameAsReference({"16-bit PPM", "gradient.ppm", "true", Reference::Netpbm, ColorMode::Rgb});
    ExpectSameAsReference({"16-bit PNG", "gradient.png", "convert-im6.q16 gradient.ppm -depth 16 gradient.png",
                           Reference::ImageMagick, ColorMode::Rgb});
    ExpectSameAsReference({"16-bit grey PNG", "grey.png",
                           "ppmtopgm gradient.ppm | convert-im6.q16 - -depth 16 grey.png", Reference::ImageMagick,
                           ColorMode::Grayscale});
}

}  // namespace
}  // namespace ham4q::imaging::testing
