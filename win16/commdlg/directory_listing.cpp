#include "directory_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "file_patterns.h"

namespace fs = std::filesystem;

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

}  // namespace

DirectoryListing ListDirectory(const std::string& directory, std::string_view patterns) {
    DirectoryListing listing;
    std::error_code error;
    fs::directory_iterator it(directory, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden on this platform
        std::error_code statError;
        if (it->is_directory(statError)) {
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
