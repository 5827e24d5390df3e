/*
 * Plays the host's side of an export in memory, meeting the module's handlers through one global
 * state and one global record. Constructing a TestHost clears the record and fills a zeroed block
 * with the callbacks' addresses. A test then loads an image, enters and calls Start; for each row
 * it delivers, enters again and calls Continue.
 */
#include "test_host.h"

#include <algorithm>
#include <cstring>

#include "contract/host_agreement.h"

namespace ham4q::testing {

ExportState state;

namespace {

std::uint8_t AbortTest() {
    HostRecord& record = Record();
    ++record.abortCalls;
    if (record.duringAbortTest) record.duringAbortTest();
    // The count is raised first, so calls number from 1 and the answer comes once: with
    // abortAtCall 22, calls 21 and 23 both return 0.
    return record.abortAtCall != 0 && record.abortCalls == record.abortAtCall ? record.abortAnswer : 0;
}

void ProgressReport(std::int32_t done, std::int32_t total) {
    Record().progress.emplace_back(done, total);
    if (Record().duringProgress) Record().duringProgress();
}

void HostCallback(std::int16_t /*selector*/, FARPTR pair) {
    auto* words = win16::FarTo<WordPair>(pair);
    *words = HostAnswer(*words);
}

}  // namespace

HostRecord& Record() {
    static HostRecord record;
    return record;
}

HostImage SolidRgb(std::int16_t width, std::int16_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    HostImage image;
    image.colorMode = 3;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) image.bytes.insert(image.bytes.end(), {r, g, b});
    return image;
}

TestHost::TestHost()
    : block_(std::make_unique<ExportParamBlock>()),
      abortTest_(&AbortTest),
      progressReport_(&ProgressReport),
      hostCallback_(&HostCallback) {
    std::memset(block_.get(), 0, sizeof *block_);
    Record() = HostRecord{};
    ownerRecord_[0] = GetDesktopWindow();
    ownerMapping_ = win16::FarMapping(ownerRecord_);
    block_->abortTest = abortTest_.address();
    block_->progressReport = progressReport_.address();
    block_->hostCallback = hostCallback_.address();
    block_->ownerInfo = ownerMapping_.address();
    block_->hostSignature = kHostSignature;
    Enter();
}

TestHost::~TestHost() {
    // The global state outlives this host, so it must not keep pointing at the freed block;
    // another host's block is left alone.
    if (state.params == block_.get()) state.params = nullptr;
}

void TestHost::Use(const HostImage& image) {
    image_ = &image;
    block_->colorMode = image.colorMode;
    block_->rowCount = image.height;
    block_->columnCount = image.width;
    std::memcpy(block_->redTable, image.red, 256);
    std::memcpy(block_->greenTable, image.green, 256);
    std::memcpy(block_->blueTable, image.blue, 256);
}

void TestHost::SetDocumentName(const std::string& name) {
    std::memset(block_->documentName, 0, sizeof block_->documentName);
    // Copies at most one byte less than the field, so the zeroed last byte still ends a long name.
    std::memcpy(block_->documentName, name.data(), std::min(name.size(), sizeof block_->documentName - 1));
}

bool TestHost::DeliverRequestedRow() {
    // Unmapped before row_ is refilled, because assign may move the bytes the old mapping covers.
    rowMapping_ = win16::FarMapping();
    const int top = block_->requestTop;
    if (top >= block_->requestBottom || image_ == nullptr || image_->width == 0) return false;
    const std::size_t rowBytes = std::size_t(image_->width) * image_->BytesPerPixel();
    // For 320 RGB columns a row is 960 bytes, so top 2 copies bytes 1920 to 2879.
    row_.assign(image_->bytes.begin() + std::ptrdiff_t(top * rowBytes),
                image_->bytes.begin() + std::ptrdiff_t((top + 1) * rowBytes));
    rowMapping_ = win16::FarMapping(std::as_writable_bytes(std::span(row_)));
    block_->rowData = rowMapping_.address();
    return true;
}

void TestHost::Enter() {
    state.params = block_.get();
    state.result = resultOk;
}

}  // namespace ham4q::testing
