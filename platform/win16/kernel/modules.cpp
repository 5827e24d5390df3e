// Modules: loading a module file, its initialisation procedure and WEP,
// exports by name and ordinal, and its resources.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../user/box_strings.h"
#include "kernel_internal.h"
#include "win16/module_file.h"
#include "win16/string_bundle.h"

namespace {

using LibMainProc = std::int16_t(HINSTANCE, WORD, WORD, LPSTR);
using WepProc = std::int16_t(std::int16_t);

struct Module {
    std::string path;
    void* library = nullptr;  // null for registered information
    win16::ModuleInfo info;
    std::map<std::string, FARPROC> procedures;  // far addresses handed out
};

win16::detail::HandleTable<std::shared_ptr<Module>>& Modules() {
    static win16::detail::HandleTable<std::shared_ptr<Module>> modules(0x1007, 8);
    return modules;
}

Module* Find(HINSTANCE instance) {
    auto* entry = Modules().Find(instance);
    return entry ? entry->get() : nullptr;
}

// LoadLibrary's error codes.
constexpr HINSTANCE kFileNotFound = 2;
constexpr HINSTANCE kOutOfMemory = 8;
constexpr HINSTANCE kInvalidFormat = 11;
constexpr HINSTANCE kInitFailed = 20;

// Once the process has begun to exit, the tables FreeLibrary works on may
// be destroyed before a module held by some static object is released:
// from then on the modules stay loaded until the process is gone.
std::atomic<bool> exiting{false};

// Registered when the first module is loaded, after the tables it uses
// exist, so that it runs before any of them is destroyed.
void WatchForExit() {
    static const bool registered = [] {
        // The selector table is made on first use; make it now.
        UnregisterFarProc(RegisterNativeProc(nullptr, nullptr));
        std::atexit([] { exiting = true; });
        return true;
    }();
    (void)registered;
}

void* Symbol(Module& module, const std::string& name) {
    return module.library ? dlsym(module.library, name.c_str()) : nullptr;
}

}  // namespace

namespace win16 {

HINSTANCE RegisterModuleInfo(ModuleInfo info) {
    std::lock_guard guard(detail::LayerLock());
    auto module = std::make_shared<Module>();
    module->info = std::move(info);
    return Modules().Add(std::move(module)).value_or(0);
}

const ModuleInfo* LoadedModuleInfo(HINSTANCE instance) {
    std::lock_guard guard(detail::LayerLock());
    Module* module = Find(instance);
    return module ? &module->info : nullptr;
}

}  // namespace win16

extern "C" {

HINSTANCE LoadLibrary(LPCSTR path) {
    if (!path || access(path, F_OK) != 0) return kFileNotFound;
    {
        std::lock_guard guard(win16::detail::LayerLock());
        Modules();
    }
    WatchForExit();
    std::string error;
    auto info = win16::ReadModuleInfo(path, &error);
    // A stream that could not be opened for want of memory says so.
    if (!info) return error.find(std::strerror(ENOMEM)) != std::string::npos ? kOutOfMemory : kInvalidFormat;
    std::string openPath = std::strchr(path, '/') ? path : std::string("./") + path;
    errno = 0;
    void* library = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader maps the module's segments; a map refused for want of
        // address space is out of memory, not a bad module.
        const int reason = errno;
        const char* message = dlerror();
        std::fprintf(stderr, "win16: LoadLibrary: %s\n", message);
        // The loader refused its own memory calls the file, which is there,
        // missing.
        const std::string missing = openPath + ": cannot open shared object file: No such file or directory";
        const bool outOfMemory =
            reason == ENOMEM || (message && (std::strstr(message, "failed to map segment") ||
                                             std::strstr(message, "Cannot allocate memory") || message == missing));
        return outOfMemory ? kOutOfMemory : kInvalidFormat;
    }
    auto module = std::make_shared<Module>();
    module->path = path;
    module->library = library;
    module->info = std::move(*info);

    HINSTANCE instance;
    {
        std::lock_guard guard(win16::detail::LayerLock());
        instance = Modules().Add(module).value_or(0);
    }
    if (instance == 0) {
        dlclose(library);
        return kInitFailed;
    }
    for (const auto& entry : module->info.exports) {
        if (entry.kind != win16::ModuleExport::Kind::Entry) continue;
        auto* init = reinterpret_cast<LibMainProc*>(Symbol(*module, entry.name));
        // For a library the data segment and the instance are one handle.
        if (!init || init(instance, instance, module->info.heapSize, const_cast<LPSTR>("")) == 0) {
            std::lock_guard guard(win16::detail::LayerLock());
            Modules().Remove(instance);
            dlclose(library);
            return kInitFailed;
        }
    }
    return instance;
}

void FreeLibrary(HINSTANCE instance) {
    if (exiting) return;
    std::shared_ptr<Module> module;
    {
        std::lock_guard guard(win16::detail::LayerLock());
        auto* entry = Modules().Find(instance);
        if (!entry) return;
        module = *entry;
        Modules().Remove(instance);
    }
    if (auto* wep = reinterpret_cast<WepProc*>(Symbol(*module, "WEP"))) wep(0);
    for (const auto& [name, proc] : module->procedures) UnregisterFarProc(proc);
    if (module->library) dlclose(module->library);
}

FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name) {
    std::lock_guard guard(win16::detail::LayerLock());
    Module* module = Find(instance);
    if (!module || !name) return 0;
    std::string symbol;
    if (IS_INTRESOURCE(name)) {
        const auto* entry = module->info.FindExport(static_cast<std::uint16_t>(reinterpret_cast<uintptr_t>(name)));
        if (!entry) return 0;
        symbol = entry->name;
    } else {
        symbol = name;
        bool exported = false;
        for (const auto& entry : module->info.exports)
            exported = exported || (entry.name == symbol && entry.kind == win16::ModuleExport::Kind::Procedure);
        if (!exported) return 0;
    }
    auto known = module->procedures.find(symbol);
    if (known != module->procedures.end()) return known->second;
    void* address = Symbol(*module, symbol);
    if (!address) return 0;
    FARPROC proc = RegisterNativeProc(reinterpret_cast<NATIVEPROC>(address), nullptr);
    module->procedures[symbol] = proc;
    return proc;
}

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size) {
    std::lock_guard guard(win16::detail::LayerLock());
    Module* module = Find(instance);
    if (!module || size <= 0) return 0;
    int n = static_cast<int>(std::min<std::size_t>(module->path.size(), static_cast<std::size_t>(size - 1)));
    std::memcpy(buffer, module->path.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// An HRSRC is the resource's index in its module's list, plus one.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    std::lock_guard guard(win16::detail::LayerLock());
    Module* module = Find(instance);
    if (!module || !name || !type) return 0;
    auto wantedName = win16::ResourceId::FromApi(name);
    auto wantedType = win16::ResourceId::FromApi(type);
    const auto& resources = module->info.resources;
    for (std::size_t i = 0; i < resources.size(); ++i)
        if (resources[i].type.Matches(wantedType) && resources[i].name.Matches(wantedName))
            return static_cast<HRSRC>(i + 1);
    return 0;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
    std::lock_guard guard(win16::detail::LayerLock());
    Module* module = Find(instance);
    if (!module || resource == 0 || resource > module->info.resources.size()) return 0;
    return static_cast<DWORD>(module->info.resources[resource - 1].data.size());
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
    std::lock_guard guard(win16::detail::LayerLock());
    Module* module = Find(instance);
    if (!module || resource == 0 || resource > module->info.resources.size()) return 0;
    const auto& data = module->info.resources[resource - 1].data;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(data.size()));
    if (memory == 0) return 0;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return 0;
    }
    std::memcpy(bytes, data.data(), data.size());
    GlobalUnlock(memory);
    return memory;
}

void* LockResource(HGLOBAL resource) { return GlobalLock(resource); }

BOOL FreeResource(HGLOBAL resource) { return GlobalFree(resource) == 0 ? FALSE : TRUE; }

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    std::lock_guard guard(win16::detail::LayerLock());
    Module* module = Find(instance);
    if (!module) return 0;
    const auto* bundle =
        module->info.FindResource(win16::ResourceId::Number(win16::StringBundleNumber(static_cast<std::uint16_t>(id))),
                                  win16::ResourceId::Number(6));
    if (!bundle) return 0;
    // Copied from the resource itself: loading a string takes no memory.
    const auto text = win16::StringFromBundle(bundle->data, id % 16);
    if (!text) return 0;
    int n = static_cast<int>(std::min<std::size_t>(text->size(), static_cast<std::size_t>(size - 1)));
    std::memcpy(buffer, text->data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    // So that a message box showing it can say which string it is.
    win16::user::NoteLoadedString(instance, id, std::string_view(buffer, static_cast<std::size_t>(n)));
    return n;
}

}  // extern "C"
