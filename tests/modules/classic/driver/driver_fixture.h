// An export set up the way Start leaves it, driven row by row through a
// host of our own, writing into a directory of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/export_phase_print.h"
#include "common/temp_dir.h"
#include "fake_engine.h"
#include "modules/classic/driver/export_state.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/driver/row_driver.h"
#include "modules/classic/driver/start_export.h"
#include "modules/common/core/row_protocol.h"
#include "modules/common/resources/module_resources.h"
#include "recording_backend.h"
#include "test_host.h"
#include "win16/module_file.h"
#include "win16/testing.h"

namespace ham4q::testing {

class DriverTest : public ::testing::Test {
  public:
    void SetUp() override {
        Engine() = EngineRecord{};
        instance_ = win16::RegisterModuleInfo(resources::ModuleResources());
        ResetState();
        backend_ = std::make_shared<RecordingBackend>();
        win16::SetUiBackend(backend_);
    }
    // A fresh export state over the recording steps, no messages shown yet.
    void ResetState() {
        if (backend_) backend_->messages.clear();
        state = ExportState{};
        state.engineSteps = &kRecordingSteps;
        state.instance = instance_;
    }
    void TearDown() override { win16::testing::ClearFaults(); }

    // What a successful Start leaves behind.
    void Begin(const HostImage& image) {
        image_ = image;
        host_.Use(image_);
        host_.Enter();
        state.file.target = target_.data();
        state.width = image_.width;
        state.height = image_.height;
        state.colorMode = image_.colorMode;
        ASSERT_TRUE(AllocRowBuffers(state));
        RequestRow(state, 0);
        state.phase = image_.height > 0 ? ExportPhase::FirstPass : ExportPhase::Idle;
    }
    // One Continue call with the requested row delivered.
    std::int16_t Continue() {
        host_.DeliverRequestedRow();
        host_.Enter();
        ContinueExport(state);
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
        FinishExport(state);
        return state.result;
    }
    // The message boxes shown, and the text of a string of the module's.
    const std::vector<std::string>& Messages() const { return backend_->messages; }
    std::string Text(UINT id) const {
        char text[256] = {};
        LoadString(state.instance, id, text, sizeof text);
        return text;
    }
    std::vector<std::uint8_t> TargetBytes() const { return ReadBytes(target_); }
    static std::vector<std::uint8_t> ReadBytes(const std::string& path);
    // Files in the directory other than the target.
    std::vector<std::string> StrayFiles() const;

    TempDir directory_;
    std::string target_ = directory_ / "picture.ham";
    TestHost host_;
    HostImage image_;
    std::shared_ptr<RecordingBackend> backend_;
    HINSTANCE instance_ = 0;
};

}  // namespace ham4q::testing
