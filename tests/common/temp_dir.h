// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class TempDir {
  public:
    // Throws when no directory can be made, so the test fails at once
    // instead of writing somewhere else.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ham4q-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // A small file, for tests that only look at names.
    void AddFile(const std::string& name) const { std::ofstream(path_ / name) << "x"; }
    void AddDirectory(const std::string& name) const { std::filesystem::create_directories(path_ / name); }

  private:
    std::filesystem::path path_;
};
