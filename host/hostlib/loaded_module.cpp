#include "host/hostlib/loaded_module.h"

#include "win16/far.h"

namespace ham4q::host {

namespace {

constexpr std::uint16_t kEntryOrdinal = 1;

std::string LoadError(HINSTANCE code, const std::string& path) {
    switch (code) {
        case 2: return path + ": no such module file";
        case 8: return path + ": not enough memory to load the module";
        case 11: return path + ": not a module (no module information, or it cannot be loaded)";
        case 20: return path + ": the module's initialisation failed";
        default: return path + ": cannot load the module (error " + std::to_string(code) + ")";
    }
}

}  // namespace

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::string& path, std::string& error, bool* outOfMemory) {
    HINSTANCE instance = LoadLibrary(path.c_str());
    if (outOfMemory) *outOfMemory = instance == 8;
    if (instance < 32) {
        error = LoadError(instance, path);
        return nullptr;
    }
    FARPROC entry = GetProcAddress(instance, MAKEINTRESOURCE(kEntryOrdinal));
    if (entry == 0) {
        FreeLibrary(instance);
        error = path + ": the module has no entry point (ordinal 1)";
        return nullptr;
    }
    auto* proc = win16::ResolveProc<EntryProc>(entry);
    return std::make_unique<LoadedModule>(Key{}, instance, path, proc);
}

LoadedModule::LoadedModule(Key, HINSTANCE instance, std::string path, EntryProc* entry)
    : instance_(instance), path_(std::move(path)), entry_(entry), info_(win16::LoadedModuleInfo(instance)) {}

LoadedModule::~LoadedModule() { FreeLibrary(instance_); }

std::int16_t LoadedModule::Call(std::int16_t selector, void* params, std::int16_t* returned) const {
    std::int16_t result = 0;
    std::int16_t value = entry_(selector, params, nullptr, &result);
    if (returned) *returned = value;
    return result;
}

}  // namespace ham4q::host
