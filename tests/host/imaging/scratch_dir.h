// Test helpers: a scratch folder per test, files in it, and netpbm runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "host/imaging/rgb_image.h"

namespace ham4q::imaging::testing {

// A fresh folder for one test, removed afterwards.
class ScratchDirTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> Read(const std::string& name) const;
    // Runs a shell command in the folder; true when it exits with 0.
    bool Run(const std::string& command) const;

  private:
    TempDir dir_;
};

// An 8-bit binary PPM, as netpbm writes it.
std::vector<std::uint8_t> MakePpm(const RgbImage& image);
// Parses a binary PPM with maxval 255; nullopt if it is anything else.
std::optional<RgbImage> ParsePpm(const std::vector<std::uint8_t>& bytes);

}  // namespace ham4q::imaging::testing
