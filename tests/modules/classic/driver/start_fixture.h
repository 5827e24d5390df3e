// What the tests that go through Start begin with: a fresh export state with
// the module's resources, a recording UI back end, and a directory of its own
// that the host's document seems to come from.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "modules/classic/driver/export_state.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/driver/row_driver.h"
#include "modules/classic/driver/start_export.h"
#include "modules/common/resources/module_resources.h"
#include "recording_backend.h"
#include "test_host.h"
#include "win16/module_file.h"

namespace ham4q::testing {

class StartFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        state = ExportState{};
        state.instance = win16::RegisterModuleInfo(resources::ModuleResources());
        backend_ = std::make_shared<RecordingBackend>();
        win16::SetUiBackend(backend_);
    }
    // Hands the host the image (which must outlive the export) and calls Start.
    void StartOn(const HostImage& image) {
        host_.Use(image);
        host_.SetDocumentName(directory_ / "picture.tif");
        host_.Enter();
        StartExport(state);
    }

    TestHost host_;
    std::shared_ptr<RecordingBackend> backend_;
    TempDir directory_;
};

}  // namespace ham4q::testing
