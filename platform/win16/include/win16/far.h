// Typed C++ helpers over the selector table: give native memory or a native
// procedure a far address, and resolve far addresses with their types.
#pragma once

#include <span>
#include <typeinfo>

#include "win16/windows.h"

namespace win16 {

// The signature string that typed registration and resolution agree on.
template <class Fn>
const char* SignatureOf() {
    return typeid(Fn*).name();
}

template <class Fn>
FARPROC RegisterProc(Fn* proc) {
    return RegisterNativeProc(reinterpret_cast<NATIVEPROC>(proc), SignatureOf<Fn>());
}

// A procedure registered with another signature is a fatal error.
template <class Fn>
Fn* ResolveProc(FARPROC proc) {
    return reinterpret_cast<Fn*>(ResolveFarProc(proc, SignatureOf<Fn>()));
}

// A typed view of `count` elements at a far address (bounds-checked).
template <class T>
T* FarTo(FARPTR address, DWORD count = 1) {
    return static_cast<T*>(MapFarToNative(address, static_cast<DWORD>(sizeof(T) * count)));
}

// Owns a selector for a native buffer for as long as it lives.
class FarMapping {
  public:
    FarMapping() = default;
    explicit FarMapping(std::span<std::byte> memory)
        : address_(MapNativeToFar(memory.data(), static_cast<DWORD>(memory.size()))) {}
    template <class T>
    explicit FarMapping(T& object) : FarMapping(std::as_writable_bytes(std::span<T, 1>(&object, 1))) {}
    FarMapping(const FarMapping&) = delete;
    FarMapping& operator=(const FarMapping&) = delete;
    FarMapping(FarMapping&& other) noexcept : address_(other.address_) { other.address_ = 0; }
    FarMapping& operator=(FarMapping&& other) noexcept {
        if (this != &other) {
            reset();
            address_ = other.address_;
            other.address_ = 0;
        }
        return *this;
    }
    ~FarMapping() { reset(); }

    FARPTR address() const { return address_; }

  private:
    void reset() {
        if (address_ != 0) UnmapFar(address_);
        address_ = 0;
    }
    FARPTR address_ = 0;
};

// Owns a far address for a native procedure.
class FarProc {
  public:
    FarProc() = default;
    template <class Fn>
    explicit FarProc(Fn* proc) : address_(RegisterProc(proc)) {}
    FarProc(const FarProc&) = delete;
    FarProc& operator=(const FarProc&) = delete;
    FarProc(FarProc&& other) noexcept : address_(other.address_) { other.address_ = 0; }
    FarProc& operator=(FarProc&& other) noexcept {
        if (this != &other) {
            if (address_ != 0) UnregisterFarProc(address_);
            address_ = other.address_;
            other.address_ = 0;
        }
        return *this;
    }
    ~FarProc() {
        if (address_ != 0) UnregisterFarProc(address_);
    }
    FARPROC address() const { return address_; }

  private:
    FARPROC address_ = 0;
};

}  // namespace win16
