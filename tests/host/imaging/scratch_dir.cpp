/*
 * Moves bytes between a test and its scratch folder, runs shell commands there, and turns pictures
 * into binary PPM and back, so that tests can exchange pictures with command-line tools.
 */
#include "host/imaging/scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include "common/file_contents.h"

namespace ham4q::imaging::testing {

std::string ScratchDirTest::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
}

std::vector<std::uint8_t> ScratchDirTest::Read(const std::string& name) const { return FileBytes(Path(name)); }

bool ScratchDirTest::Run(const std::string& command) const {
    // The && skips the command if cd fails. The redirection binds to the last command of a chain
    // only, so earlier ones still print their errors.
    const std::string line = "cd '" + dir_.path().string() + "' && " + command + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

std::vector<std::uint8_t> MakePpm(const RgbImage& image) {
    const std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    return bytes;
}

std::optional<RgbImage> ParsePpm(const std::vector<std::uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // A header with a # comment fails here too, as the number extraction stops at it.
    if (!in || magic != "P6" || maxval != 255 || width < 1 || height < 1) return std::nullopt;
    in.get();  // the one whitespace byte before the pixels
    const auto start = static_cast<std::size_t>(in.tellg());
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    // For 37 x 29 the header "P6\n37 29\n255\n" takes 13 bytes and the pixels 3219, so at least
    // 3232 are needed; bytes beyond that are ignored.
    if (bytes.size() < start + size) return std::nullopt;
    RgbImage image{width, height, {}};
    image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return image;
}

}  // namespace ham4q::imaging::testing
