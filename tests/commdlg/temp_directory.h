// A fresh directory per test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace commdlg_test {

class TempDirectory {
  public:
    TempDirectory() {
        // mkdtemp overwrites the six X's in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "commdlg-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDirectory() {
        // With an error code a failed removal is ignored rather than thrown from the destructor,
        // which would end the program.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    void AddFile(const std::string& name) const { std::ofstream(path_ / name) << "x"; }
    // Creates missing parents too, so a nested name works.
    void AddDirectory(const std::string& name) const { std::filesystem::create_directories(path_ / name); }

  private:
    std::filesystem::path path_;
};

}  // namespace commdlg_test
