// What the file dialog lists of one directory: the files that match the
// type's patterns and the subdirectories, without hidden entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win16::commdlg {

struct ListedEntry {
    std::string shown;  // the name as the list shows it, in lower case
    std::string name;   // the name on disk
};

struct DirectoryListing {
    std::vector<ListedEntry> files;        // sorted by shown name
    std::vector<ListedEntry> directories;  // sorted by shown name, without "." and ".."
};

// An unreadable directory gives empty lists.
DirectoryListing ListDirectory(const std::string& directory, std::string_view patterns);

}  // namespace win16::commdlg
