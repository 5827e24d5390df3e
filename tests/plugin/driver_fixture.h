// An export set up the way Start leaves it, driven row by row through a
// host of our own, writing into a directory of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "fake_engine.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/memory_blocks.h"
#include "test_host.h"
#include "win16/testing.h"

namespace ham4q::testing {

class DriverTest : public ::testing::Test {
  public:
    void SetUp() override {
        Engine() = EngineRecord{};
        state = ExportState{};
    }
    void TearDown() override { win16::testing::ClearFaults(); }

    // What a successful Start leaves behind.
    void Begin(const HostImage& image) {
        image_ = image;
        host_.Use(image_);
        host_.Enter();
        state.outputPath = target_.data();
        state.width = image_.width;
        state.height = image_.height;
        state.pass = 0;
        state.planeRowBytes = 2 * ((state.width + 15) / 16);
        state.rowBytes = 6 * state.planeRowBytes;
        state.planeStride = state.planeRowBytes;
        state.planarRow = static_cast<std::uint8_t*>(AllocBlock(std::uint32_t(state.rowBytes)));
        state.errRed = static_cast<std::int16_t*>(AllocBlock(4 * std::uint32_t(state.width)));
        state.errGreen = static_cast<std::int16_t*>(AllocBlock(4 * std::uint32_t(state.width)));
        state.errBlue = static_cast<std::int16_t*>(AllocBlock(4 * std::uint32_t(state.width)));
        RequestRow(0);
        state.exportPhase = image_.height > 0 ? phaseRows : phaseNoRows;
    }
    // One Continue call with the requested row delivered.
    std::int16_t Continue() {
        host_.DeliverRequestedRow();
        host_.Enter();
        ContinueExport();
        return state.result;
    }
    // Continue until the request is empty or a call fails.
    std::int16_t RunRows() {
        while (host_.block().requestTop < host_.block().requestBottom)
            if (Continue() != 0) return state.result;
        return state.result;
    }
    std::int16_t Finish() {
        host_.Enter();
        FinishExport();
        return state.result;
    }
    std::vector<std::uint8_t> TargetBytes() const { return ReadBytes(target_); }
    static std::vector<std::uint8_t> ReadBytes(const std::string& path);
    // Files in the directory other than the target.
    std::vector<std::string> StrayFiles() const;

    TempDir directory_;
    std::string target_ = directory_ / "picture.ham";
    TestHost host_;
    HostImage image_;
};

}  // namespace ham4q::testing
