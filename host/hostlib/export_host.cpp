#include "host/hostlib/export_host.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "contract/module_settings.h"
#include "contract/param_block.h"
#include "contract/selectors.h"
#include "host/hostlib/host_services.h"

namespace ham4q::host {

namespace {

constexpr int kLargestSide = kLargestPictureSide;

// The host's modes are the contract's colour modes.
static_assert(static_cast<std::int16_t>(imaging::ColorMode::Grayscale) == colorGrayscale);
static_assert(static_cast<std::int16_t>(imaging::ColorMode::Indexed) == colorIndexed);
static_assert(static_cast<std::int16_t>(imaging::ColorMode::Rgb) == colorRgb);

}  // namespace

bool RequestIsOneRow(const ExportParamBlock& block, const imaging::ImageFormat& format) {
    const int lastPlane = format.mode == imaging::ColorMode::Rgb ? 2 : 0;
    return block.requestTop >= 0 && block.requestTop < format.height && block.requestBottom == block.requestTop + 1 &&
           block.requestLeft == 0 && block.requestRight == format.width && block.firstPlane == 0 &&
           block.lastPlane == lastPlane;
}

namespace {

void FillBlock(ExportParamBlock& block, const imaging::ImageFormat& format, const ExportRequest& request,
               const HostServices& services, const HostWindow& window) {
    std::memset(&block, 0, sizeof block);
    block.abortTest = services.abortTest();
    block.progressReport = services.progressReport();
    block.colorMode = static_cast<std::int16_t>(format.mode);
    block.rowCount = static_cast<std::int16_t>(format.height);
    block.columnCount = static_cast<std::int16_t>(format.width);
    std::copy(format.red.begin(), format.red.end(), block.redTable);
    std::copy(format.green.begin(), format.green.end(), block.greenTable);
    std::copy(format.blue.begin(), format.blue.end(), block.blueTable);
    const std::size_t nameBytes = std::min<std::size_t>(request.documentName.size(), 255);
    std::memcpy(block.documentName, request.documentName.data(), nameBytes);
    block.hostSignature = request.hostSignature;
    block.hostCallback = services.hostCallback();
    block.ownerInfo = window.ownerInfo();
}

// Delivers the rows the module asks for until it wants none, fails or the
// host cannot serve it.
void DeliverRows(const LoadedModule& module, imaging::ImageSource& image, const imaging::ImageFormat& format,
                 ExportParamBlock& block, std::span<std::uint8_t> row, bool& rowFailed, ExportReport& report) {
    // The module walks the image twice; anything beyond that is a fault.
    const long longest = 2L * format.height + 1;
    while (block.requestTop < block.requestBottom) {
        if (!RequestIsOneRow(block, format) || report.rowsDelivered >= longest) {
            report.protocolError = "the module asked for rows the host cannot deliver";
            return;
        }
        image.ReadRow(block.requestTop, row.first(format.RowBytes()));
        if (const std::string_view failure = image.RowError(); !failure.empty()) {
            report.inputError = failure;
            rowFailed = true;
        }
        ++report.rowsDelivered;
        std::int16_t result = module.Call(selectorContinue, &block);
        if (result != resultOk) {
            report.result = result;
            return;
        }
        if (rowFailed) {
            // The module went on regardless: it must not finish the file.
            report.protocolError = "the module went on after the export was stopped";
            return;
        }
    }
}

void DriveExport(const LoadedModule& module, const HostWindow& window, imaging::ImageSource& image,
                 const ExportRequest& request, ExportReport& report) {
    const imaging::ImageFormat& format = image.Format();
    // A row the image could not deliver stops the export the way the user
    // would: the module asks the abort test before it uses the row, and
    // an export stopped there leaves no file.
    bool rowFailed = false;
    auto abortRequested = [&rowFailed, &request] {
        return rowFailed || (request.abortRequested && request.abortRequested());
    };
    HostServices services({abortRequested, request.progress, request.answerChallenges});
    ExportParamBlock block;
    FillBlock(block, format, request, services, window);

    std::vector<std::uint8_t> row(std::max<std::size_t>(format.RowBytes(), 1));
    win16::FarMapping rowMapping(std::as_writable_bytes(std::span(row)));
    block.rowData = rowMapping.address();

    module.Call(selectorPrepare, &block);
    report.moduleMemory = block.moduleMemory;

    report.startResult = module.Call(selectorStart, &block);
    report.result = report.startResult;
    // The module's own template is well formed: failing to load it means
    // its memory could not be had.
    const DWORD dialogError = CommDlgExtendedError();
    report.dialogOutOfMemory = report.startResult == resultReported &&
                               (dialogError == CDERR_LOADRESFAILURE || dialogError == CDERR_MEMALLOCFAILURE);
    if (report.startResult == resultOk) {
        try {
            DeliverRows(module, image, format, block, row, rowFailed, report);
        } catch (const std::bad_alloc&) {
            // The image's reader ran out of memory: the export stops here,
            // and Finish gives back what the module holds.
            report.result = errOutOfMemory;
        }
        if (services.ranOutOfMemory()) report.result = errOutOfMemory;
        report.completed = report.result == resultOk && report.protocolError.empty() && report.inputError.empty();
    }
    report.finishResult = module.Call(selectorFinish, &block);
    if (report.result == resultOk) report.result = report.finishResult;
    if (report.finishResult != resultOk) report.completed = false;
}

}  // namespace

ExportReport RunExport(const LoadedModule& module, const HostWindow& window, imaging::ImageSource& image,
                       const ExportRequest& request) {
    ExportReport report;
    const imaging::ImageFormat& format = image.Format();
    if (format.width < 0 || format.height < 0 || format.width > kLargestSide || format.height > kLargestSide) {
        report.protocolError = "the image is larger than 32767 pixels per side";
        report.result = errBadMode;
        return report;
    }
    try {
        DriveExport(module, window, image, request, report);
    } catch (const std::bad_alloc&) {
        // The host's own buffers, before Start: the module holds nothing.
        report = ExportReport{};
        report.result = errOutOfMemory;
    }
    return report;
}

std::int16_t ShowAbout(const LoadedModule& module, const HostWindow& window) {
    AboutRecord record{window.ownerInfo()};
    return module.Call(selectorAbout, &record);
}

}  // namespace ham4q::host
