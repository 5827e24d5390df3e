/*
 * Holds what the fuzz targets share across inputs: the loaded modules, one host window and a
 * scratch directory, each made on first use and kept until the process ends. The remaining helpers
 * set up or check a single input: thread setting, dialog backend, leftover files and resources.
 */
#include "fuzz/module_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "contract/module_settings.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace ham4q::fuzz {

namespace {

// Never released: the module stays loaded until the process ends, and
// freeing it from a static destructor would race the platform's own
// teardown.
const host::LoadedModule* LoadForGood(const char* path) {
    std::string error;
    auto loaded = host::LoadedModule::Load(path, error);
    // No input can run without the module, so a failed load ends the process.
    if (!loaded) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, error.c_str());
        std::abort();
    }
    return loaded.release();
}

}  // namespace

const host::LoadedModule& Module() {
    static const host::LoadedModule* module = LoadForGood(HAM4Q_MODULE_PATH);
    return *module;
}

const host::LoadedModule& QualityModule() {
    static const host::LoadedModule* module = LoadForGood(HAM4Q_QUALITY_MODULE_PATH);
    return *module;
}

const host::HostWindow& Window() {
    static const host::HostWindow* window = new host::HostWindow();  // as long as the module
    return *window;
}

const std::filesystem::path& ScratchDirectory() {
    // Never destroyed, so that the exit handler that removes it can use it.
    static const std::filesystem::path* directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ham4q-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself, so the path is made from the string
        // only after the call.
        if (!mkdtemp(pattern.data())) std::abort();
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] { std::filesystem::remove_all(ScratchDirectory()); });
        return made;
    }();
    return *directory;
}

std::vector<std::uint8_t> FileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ScratchFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
        names.push_back(entry.path().filename().string());
    return names;
}

// Only the contents go; the directory stays, because its path is cached and serves the next input.
void EmptyScratchDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
        std::filesystem::remove_all(entry.path());
}

void UseThreads(int threads) {
    // A null value deletes the key, so 0 leaves no thread setting behind, while 3 writes "3".
    WriteProfileString(kThreadsSection, kThreadsKey, threads == 0 ? nullptr : std::to_string(threads).c_str());
}

// Global blocks and open files must be down to none, but procedure instances only back to
// `before`, the count the caller took earlier.
void ExpectNothingHeld(std::size_t before) {
    if (!win16::testing::LiveGlobalHandles().empty()) {
        std::fprintf(stderr, "global blocks still held\n");
        __builtin_trap();
    }
    if (win16::testing::LiveFiles() != 0) {
        std::fprintf(stderr, "files still open\n");
        __builtin_trap();
    }
    if (win16::testing::LiveProcInstances() != before) {
        std::fprintf(stderr, "procedure instances still held\n");
        __builtin_trap();
    }
}

UiForInput::UiForInput(std::shared_ptr<win16::UiBackend> backend) { win16::SetUiBackend(std::move(backend)); }
// Sets no backend rather than the earlier one, so these objects must not be nested: the inner
// one's end would strip the outer of its backend.
UiForInput::~UiForInput() { win16::SetUiBackend(nullptr); }

}  // namespace ham4q::fuzz
