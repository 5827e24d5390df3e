/*
 * Holds the fixture's file checks: bytes read back through the shared helper, and a directory
 * listing from which the target, present or not, is left out.
 */
#include "driver_fixture.h"

#include <fstream>
#include <iterator>
#include "common/file_contents.h"

namespace ham4q::testing {

std::vector<std::uint8_t> DriverTest::ReadBytes(const std::string& path) { return FileBytes(path); }

std::vector<std::string> DriverTest::StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.path()))
        if (entry.path() != std::filesystem::path(target_)) stray.push_back(entry.path());
    return stray;
}

}  // namespace ham4q::testing
