/*
 * Works out the file names exports write and looks through a plan of exports for clashes. Names
 * are derived as text, while the two plan checks ask the file system: one compares resolved paths,
 * the other the identity of existing files. Each check returns a message for the first clash it
 * meets, or nothing. No state is kept between calls.
 */
#include "host/cli/output_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace ham4q::cli {

namespace fs = std::filesystem;

std::string DefaultOutputName(const std::string& input) {
    fs::path path(input);
    // Only the last extension goes: "a/b.tar.gz" gives "a/b.tar.ham", and "a/b" gives "a/b.ham".
    return path.replace_extension(".ham").string();
}

std::string OutputOption(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string WrittenName(const std::string& path, const host::SavedNameRule& rule) { return rule.SavedName(path); }

std::string OutputInDirectory(const std::string& directory, const std::string& input) {
    return (fs::path(directory) / fs::path(DefaultOutputName(input)).filename()).string();
}

bool IsIlbmFile(const std::string& path) {
    // Only a regular file is looked into: opening a pipe would wait for it.
    struct stat status;
    if (path == "-" || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char head[12] = {};
    const bool read = pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
    close(fd);
    // Bytes 4 to 7 hold the chunk's size, which varies, so they are not compared; a file shorter
    // than 12 bytes fails the read.
    return read && std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "ILBM", 4) == 0;
}

std::optional<std::string> AbsolutePath(const std::string& path, std::string& error) {
    std::error_code code;
    fs::path absolute = fs::absolute(path, code);
    if (code) {
        error = "cannot tell where the current directory is: " + code.message();
        return std::nullopt;
    }
    // Folds "." and ".." as text, without following links, so the file need not exist.
    return absolute.lexically_normal().string();
}

std::optional<std::string> FindCollision(const std::vector<PlannedExport>& plan) {
    std::map<std::string, const PlannedExport*> seen;
    for (const auto& planned : plan) {
        // The same file reached through a linked directory is one file.
        std::error_code code;
        // Resolves the part of the path that exists, as the output may not be there yet; on an
        // error the plain spelling is the key.
        fs::path key = fs::weakly_canonical(planned.output, code);
        const std::string name = code ? planned.output : key.string();
        auto [at, fresh] = seen.emplace(name, &planned);
        if (!fresh) return at->second->input + " and " + planned.input + " would both write " + planned.output;
    }
    return std::nullopt;
}

std::optional<std::string> FindInputAsOutput(const std::vector<PlannedExport>& plan, const host::SavedNameRule& rule) {
    for (const auto& planned : plan) {
        struct stat output;
        const std::string written = WrittenName(planned.output, rule);
        // An output that does not exist yet cannot be an input.
        if (stat(written.c_str(), &output) != 0) continue;
        // Every input is compared, not just this export's own, since one export could overwrite
        // another's picture.
        for (const auto& other : plan) {
            struct stat input;
            if (other.input == "-" || stat(other.input.c_str(), &input) != 0) continue;
            // Device and inode together also match hard links and symbolic links, which differ in
            // name.
            if (input.st_dev == output.st_dev && input.st_ino == output.st_ino)
                return written + ": is the picture being read (" + other.input + "); give another -o";
        }
    }
    return std::nullopt;
}

}  // namespace ham4q::cli
