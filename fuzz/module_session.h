// What the targets that drive a module share: the instrumented module
// loaded once through the host library, the host's window, and a scratch
// directory for the files the module writes, emptied after every input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "host/hostlib/host_window.h"
#include "host/hostlib/loaded_module.h"
#include "win16/ui_backend.h"

namespace ham4q::fuzz {

const host::LoadedModule& Module();
// The quality module HAMX.4QE, loaded the same way.
const host::LoadedModule& QualityModule();
const host::HostWindow& Window();
const std::filesystem::path& ScratchDirectory();

// A whole file's bytes (none when it cannot be read).
std::vector<std::uint8_t> FileContents(const std::filesystem::path& path);

// The names in the scratch directory.
std::vector<std::string> ScratchFiles();
// Removes everything in the scratch directory.
void EmptyScratchDirectory();

// The module's thread count for one input, as its profile entry
// [HAM4Q] Threads: 0 removes the entry (all cores where they pay, so a
// small picture stays on one thread); a number is used at any size.
void UseThreads(int threads);

// Traps unless no global block or file is held and no procedure instance
// beyond the `before` ones: what any ended export must leave.
void ExpectNothingHeld(std::size_t before);

// Installs `backend` as the UI for one input and removes it after.
class UiForInput {
  public:
    explicit UiForInput(std::shared_ptr<win16::UiBackend> backend);
    ~UiForInput();
    UiForInput(const UiForInput&) = delete;
    UiForInput& operator=(const UiForInput&) = delete;
};

}  // namespace ham4q::fuzz
