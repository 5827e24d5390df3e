#include "host/hostlib/module_location.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace ham4q::host {

std::string ModuleBesideProgram(const std::string& file, const std::string& installedDirectory) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return file;
    self[n] = '\0';
    const std::filesystem::path directory = std::filesystem::path(self).parent_path();
    if (std::filesystem::exists(directory / file)) return (directory / file).string();
    return (directory / installedDirectory / file).lexically_normal().string();
}

}  // namespace ham4q::host
