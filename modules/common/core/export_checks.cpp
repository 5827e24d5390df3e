/*
 * Decides from the parameter block whether an export may begin, then turns its rows into pixels.
 * Nothing is kept between calls: colour mode and size come in as arguments, so a caller can hold
 * on to the values it accepted while the block changes. Row requests and pixel reads rely on a
 * mode that has already passed the range check.
 */
#include "modules/common/core/export_checks.h"

#include "contract/host_agreement.h"
#include "modules/common/resources/string_ids.h"
#include "win16/far.h"

namespace ham4q {

std::uint8_t VerifyHostOf(ExportParamBlock& block, const UiContext& ui) {
    if (block.hostSignature != kHostSignature) {
        ShowErrorMessage(ui, idsForeignHost);
        return 0;
    }
    auto* callback = win16::ResolveProc<HostCallbackProc>(block.hostCallback);
    std::uint8_t verified = 1;
    // Every exchange is made, also after one has failed.
    for (std::size_t i = 0; i < kHostChallenges.size(); ++i) {
        // The callback answers in place, so it gets a copy and the challenge table stays intact
        // for later checks.
        WordPair buffer = kHostChallenges[i];
        win16::FarMapping mapping(buffer);
        callback(1, mapping.address());
        if (buffer.first != kHostAnswers[i].first || buffer.second != kHostAnswers[i].second) verified = 0;
    }
    if (verified) return 1;
    ShowErrorMessage(ui, idsForeignHost);
    return 0;
}

bool IsStandardSize(std::int32_t width, std::int32_t height) {
    struct Size {
        std::int32_t width, height;
    };
    static constexpr Size kStandard[] = {{320, 200}, {320, 400}, {320, 240}, {320, 480}, {352, 240}, {352, 480}};
    for (const Size& size : kStandard)
        if (width == size.width && height == size.height) return true;
    return false;
}

bool CanConvert(std::int16_t colorMode, std::int32_t width, std::int32_t height) {
    if (colorMode < colorGrayscale || colorMode > colorRgb) return false;
    if (width < 0 || height < 0) return false;
    // 0 x 0 and 320 x 0 pass; 0 x 200 does not.
    return !(width == 0 && height > 0);
}

void WriteRowRequest(ExportParamBlock& block, std::int16_t colorMode, std::int16_t row, std::int16_t columns,
                     std::int16_t rows) {
    block.firstPlane = 0;
    block.lastPlane = colorMode == colorRgb ? 2 : 0;
    block.requestLeft = 0;
    block.requestRight = columns;
    block.requestTop = row;
    // Computed as int, so row 32767 does not overflow. Of 200 rows, row 199 gives 199 to 200 and
    // row 200 gives the empty 200 to 200.
    const int below = row + 1;
    block.requestBottom = rows < below ? rows : static_cast<std::int16_t>(below);
}

Pixel ReadSourcePixel(const ExportParamBlock& block, std::int16_t colorMode, const std::uint8_t*& cursor) {
    switch (colorMode) {
        case colorGrayscale: {
            const std::int16_t level = *cursor++;
            return {level, level, level};
        }
        case colorIndexed: {
            const std::uint8_t index = *cursor++;
            return {block.redTable[index], block.greenTable[index], block.blueTable[index]};
        }
        // Any other mode is read as RGB, three bytes a pixel.
        default: {
            const Pixel pixel{cursor[0], cursor[1], cursor[2]};
            cursor += 3;
            return pixel;
        }
    }
}

}  // namespace ham4q
