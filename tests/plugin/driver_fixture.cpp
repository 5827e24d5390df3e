/*
 * Reads files as raw bytes and lists what the test directory holds beside the target.
 */
#include "driver_fixture.h"

#include <fstream>
#include <iterator>

namespace ham4q::testing {

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> DriverTest::ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> DriverTest::StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.path()))
        if (entry.path() != std::filesystem::path(target_)) stray.push_back(entry.path());
    return stray;
}

}  // namespace ham4q::testing
