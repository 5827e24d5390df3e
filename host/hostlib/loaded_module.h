// A module loaded the way a host loads a plug-in: through the platform's
// LoadLibrary, which runs its initialisation procedure, and released with
// FreeLibrary, which runs its WEP.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win16/module_file.h"
#include "win16/windows.h"

namespace ham4q::host {

class LoadedModule {
  public:
    // Null, with the reason in `error`, when the file is no loadable module
    // or has no ENTRYPOINT1; `outOfMemory`, when given, says whether the
    // system had no memory to load it.
    static std::unique_ptr<LoadedModule> Load(const std::string& path, std::string& error, bool* outOfMemory = nullptr);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HINSTANCE instance() const { return instance_; }
    const win16::ModuleInfo& info() const { return *info_; }
    const std::string& path() const { return path_; }

    // ENTRYPOINT1(selector, params, null, &result).  Returns the result
    // written through the pointer; `returned` receives the return value.
    std::int16_t Call(std::int16_t selector, void* params, std::int16_t* returned = nullptr) const;

    using EntryProc = std::int16_t(std::int16_t, void*, void*, std::int16_t*);
    struct Key {  // only Load makes one
      private:
        Key() = default;
        friend class LoadedModule;
    };
    LoadedModule(Key, HINSTANCE instance, std::string path, EntryProc* entry);

  private:
    HINSTANCE instance_;
    std::string path_;
    EntryProc* entry_;
    const win16::ModuleInfo* info_;
};

}  // namespace ham4q::host
