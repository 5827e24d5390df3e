#include "directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "file_patterns.h"

namespace win16::commdlg {

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void SortByShownName(std::vector<ListedEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        return a.shown != b.shown ? a.shown < b.shown : a.name < b.name;
    });
}

// The entry's type as the directory gives it; only a link (followed to
// what it names) or a file system that gives no type costs a stat.
bool IsDirectory(DIR* directory, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat status;
    return fstatat(dirfd(directory), entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// Read with the system's own calls: the library's directory iterator
// ends the process when it cannot get memory, where this throws
// std::bad_alloc for the dialog to report.
DirectoryListing ListDirectory(const std::string& directory, std::string_view patterns) {
    DirectoryListing listing;
    const std::unique_ptr<DIR, int (*)(DIR*)> opened(opendir(directory.c_str()), closedir);
    if (!opened) return listing;
    while (const dirent* entry = readdir(opened.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden on this platform
        const bool isDirectory = IsDirectory(opened.get(), *entry);
        if (isDirectory) {
            listing.directories.push_back({LowerCase(name), name});
        } else if (MatchesPatterns(name, patterns)) {
            listing.files.push_back({LowerCase(name), name});
        }
    }
    SortByShownName(listing.files);
    SortByShownName(listing.directories);
    return listing;
}

}  // namespace win16::commdlg
