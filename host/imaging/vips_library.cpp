// Loading the libvips module on first use, and the calls passed to it.
#include "host/imaging/vips_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "host/imaging/screen_scaler.h"

namespace ham4q::host {
namespace {

constexpr const char* kLibraryName = "libham4q-vips.so";

// Beside the program (the build tree), where the installation puts it
// (relative to the program), else where the build put it.
std::string LibraryPath() {
    if (const char* given = std::getenv("HAM4Q_VIPS_LIBRARY"); given && *given) return given;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        const std::filesystem::path directory = std::filesystem::path(self).parent_path();
        for (const auto& candidate : {directory / kLibraryName, directory / HAM4Q_INSTALLED_VIPS_LIBRARY}) {
            std::error_code ignored;
            if (std::filesystem::exists(candidate, ignored)) return candidate.lexically_normal().string();
        }
    }
    return HAM4Q_BUILT_VIPS_LIBRARY;
}

struct Loaded {
    const VipsEntries* entries = nullptr;
    std::string error;
};

const Loaded& Library() {
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = LibraryPath();
        // Never closed: the pictures it makes keep its code in use.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = handle ? reinterpret_cast<const VipsEntries* (*)()>(dlsym(handle, "ham4q_vips_entries")) : nullptr;
        if (entry) {
            loaded.entries = entry();
        } else {
            const char* reason = dlerror();
            loaded.error = "libvips support is missing (" + path + ": " + (reason ? reason : "not found") + ")";
        }
    });
    return loaded;
}

}  // namespace

std::unique_ptr<ImageSource> DecodeWithVips(std::vector<std::uint8_t> bytes, std::string& error,
                                            const ImageLimits& limits) {
    const Loaded& library = Library();
    if (!library.entries) {
        error = library.error;
        return nullptr;
    }
    return library.entries->decode(std::move(bytes), error, limits);
}

OpenedImage OpenForScreen(const std::string& path, const ScreenTarget& target, const ImageLimits& limits,
                          const std::function<void(int done, int total)>& progress) {
    const Loaded& library = Library();
    if (!library.entries) return {nullptr, OpenFailure::Unreadable, library.error};
    return library.entries->openForScreen(path, target, limits, progress);
}

OpenedImage FitForScreen(std::unique_ptr<ImageSource> source, const ScreenTarget& target,
                         const std::function<void(int done, int total)>& progress) {
    const Loaded& library = Library();
    if (!library.entries) return {nullptr, OpenFailure::Unreadable, library.error};
    return library.entries->fitForScreen(std::move(source), target, progress);
}

std::optional<RgbImage> ShownAtAspect(const RgbImage& picture, double pixelAspect, std::string& error) {
    const Loaded& library = Library();
    if (!library.entries) {
        error = library.error;
        return std::nullopt;
    }
    return library.entries->shownAtAspect(picture, pixelAspect, error);
}

}  // namespace ham4q::host
