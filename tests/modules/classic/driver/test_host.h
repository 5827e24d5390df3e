// A host of our own for the export tests: the parameter block, the three
// host functions, the owner record, and the delivery of requested rows
// through bounds-checked far addresses of exactly one row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contract/param_block.h"
#include "modules/classic/driver/export_state.h"
#include "win16/far.h"

namespace ham4q::testing {

// The export state the tests hand to the module's handlers, as the
// module's entry hands its own.
extern ExportState state;

// What the host functions saw and how the abort test answers.
struct HostRecord {
    int abortCalls = 0;
    int abortAtCall = 0;           // abortTest answers on this call (1 = the first); 0 never
    std::uint8_t abortAnswer = 1;  // what it answers then: any non-zero value stops
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    // What the host does inside its functions, such as calling the module
    // back.
    std::function<void()> duringAbortTest, duringProgress;
};
HostRecord& Record();

// An image in the host's own bytes: one byte per pixel (mode 1 or 2) or
// three (mode 3), rows top to bottom.
struct HostImage {
    std::int16_t colorMode = 3;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::vector<std::uint8_t> bytes;
    std::uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
    int BytesPerPixel() const { return colorMode == 3 ? 3 : 1; }
};

HostImage SolidRgb(std::int16_t width, std::int16_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

class TestHost {
  public:
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    ExportParamBlock& block() { return *block_; }
    // Copies the image's mode, size and tables into the block.
    void Use(const HostImage& image);
    void SetDocumentName(const std::string& name);
    // Maps the row the block requests as rowData; false for an empty request.
    bool DeliverRequestedRow();
    // Makes the block the current call's, as the dispatcher does.
    void Enter();

  private:
    std::unique_ptr<ExportParamBlock> block_;
    HWND ownerRecord_[1] = {0};
    win16::FarMapping ownerMapping_;
    win16::FarProc abortTest_, progressReport_, hostCallback_;
    const HostImage* image_ = nullptr;
    std::vector<std::uint8_t> row_;
    win16::FarMapping rowMapping_;
};

}  // namespace ham4q::testing
