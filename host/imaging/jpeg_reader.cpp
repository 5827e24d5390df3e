#include "host/imaging/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

// More scans than any encoder writes; a file with thousands of tiny
// progressive scans only burns time.
constexpr int kMaxScans = 1000;

struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    std::string message;
    bool outOfMemory = false;
};

[[noreturn]] void Fail(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    errors->message = text;
    errors->outOfMemory = info->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(errors->jump, 1);
}

// A warning (level -1) means corrupt or missing data, which libjpeg would
// paper over with grey; it stops the decoding like an error. Trace
// messages are ignored.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) Fail(info);
}

void LimitScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->is_decompressor && decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        errors->message = "more than " + std::to_string(kMaxScans) + " scans";
        std::longjmp(errors->jump, 1);
    }
}

class Decompressor {
  public:
    Decompressor() {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = Fail;
        errors_.manager.emit_message = OnMessage;
        progress_.progress_monitor = LimitScans;
    }
    ~Decompressor() {
        if (created_) jpeg_destroy_decompress(&info_);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct info_{};
    JpegErrors errors_;
    jpeg_progress_mgr progress_{};
    bool created_ = false;
};

// Every 8 x 8 block of every component costs at least one bit of entropy
// data (its DC difference), so a file smaller than that cannot hold the
// picture it claims. This also bounds what a file can make the decoder
// take: its pixels and, for a progressive file, the coefficients of every
// block (128 bytes each) are at most about 1.5 KB each per byte of file.
bool DataCanFill(const jpeg_decompress_struct& info, std::size_t fileBytes) {
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    return blocks / 8 <= fileBytes;
}

enum class Outcome { Decoded, Refused, Unsupported, TooLarge, Truncated };

// The part that may longjmp holds no objects with destructors except
// `pixels`, which is only resized between libjpeg calls.
// `scanOnly` decodes at an eighth of the size into one row, whatever the
// picture's size or colour space, only to find its damage.
Outcome Decode(Decompressor& d, std::span<const std::uint8_t> bytes, const ImageLimits& limits, ImageFormat& format,
               std::vector<std::uint8_t>& pixels, bool scanOnly = false) {
    jpeg_decompress_struct& info = d.info_;
    if (setjmp(d.errors_.jump)) return Outcome::Refused;
    jpeg_create_decompress(&info);
    d.created_ = true;
    info.progress = &d.progress_;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (scanOnly) {
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
        info.scale_num = 1;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
        if (!DataCanFill(info, bytes.size())) return Outcome::Truncated;
        jpeg_start_decompress(&info);
        pixels.resize(std::size_t{info.output_width} * info.output_components);
        JSAMPROW row = pixels.data();
        while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, &row, 1);
        jpeg_finish_decompress(&info);
        return Outcome::Decoded;
    }
    if (!FitsImageLimits(info.image_width, info.image_height) ||
        std::uint64_t{info.image_width} * info.image_height > limits.maxPixels) {
        format.width = static_cast<int>(info.image_width);
        format.height = static_cast<int>(info.image_height);
        return Outcome::TooLarge;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return Outcome::Unsupported;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    jpeg_calc_output_dimensions(&info);
    if (!DataCanFill(info, bytes.size())) return Outcome::Truncated;
    jpeg_start_decompress(&info);
    format.width = static_cast<int>(info.output_width);
    format.height = static_cast<int>(info.output_height);
    format.mode = grey ? ColorMode::Grayscale : ColorMode::Rgb;
    const std::size_t rowBytes = format.RowBytes();
    // Reserved once, so the picture is never copied to a larger buffer;
    // the size is bounded by the file's (DataCanFill), and pages of rows
    // a lying header never delivers are never touched.
    pixels.reserve(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        pixels.resize(rowBytes * (info.output_scanline + 1));
        JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return Outcome::Decoded;
}

// Reads the header only; false when it cannot be read.
bool ReadsAsCmyk(Decompressor& d, std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct& info = d.info_;
    if (setjmp(d.errors_.jump)) return false;
    jpeg_create_decompress(&info);
    d.created_ = true;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

}  // namespace

bool IsCmykJpeg(std::span<const std::uint8_t> bytes) {
    Decompressor decompressor;
    return ReadsAsCmyk(decompressor, bytes);
}

std::string JpegDamage(std::span<const std::uint8_t> bytes) {
    Decompressor decompressor;
    ImageFormat format;
    std::vector<std::uint8_t> row;
    switch (Decode(decompressor, bytes, {}, format, row, true)) {
        case Outcome::Refused:
            if (decompressor.errors_.outOfMemory) throw std::bad_alloc();
            return "damaged JPEG file: " + decompressor.errors_.message;
        case Outcome::Truncated: return "truncated JPEG file";
        default: return {};
    }
}

std::unique_ptr<ImageSource> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string& error,
                                        const ImageLimits& limits) {
    Decompressor decompressor;
    ImageFormat format;
    std::vector<std::uint8_t> pixels;
    switch (Decode(decompressor, bytes, limits, format, pixels)) {
        case Outcome::Decoded: return std::make_unique<MemoryImage>(format, std::move(pixels));
        case Outcome::Refused:
            if (decompressor.errors_.outOfMemory) throw std::bad_alloc();
            error = "damaged JPEG file: " + decompressor.errors_.message;
            return nullptr;
        case Outcome::Unsupported: error = "CMYK JPEG files are not supported"; return nullptr;
        case Outcome::TooLarge: CheckImageSize(format.width, format.height, limits, error); return nullptr;
        case Outcome::Truncated: error = "truncated JPEG file"; return nullptr;
    }
    return nullptr;
}

}  // namespace ham4q::imaging
