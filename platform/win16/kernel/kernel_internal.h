// Shared inside the platform layer: the fault and counter records, the
// 16-bit handle allocator, and the lock that guards the layer's tables.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "win16/testing.h"
#include "win16/windows.h"

namespace win16::detail {

std::recursive_mutex& LayerLock();
testing::Faults& CurrentFaults();
testing::Counters& CurrentCounters();

// True when a fault counter (1 = the next call) reaches this call.
inline bool FaultHits(int& counter) {
    if (counter <= 0) return false;
    return --counter == 0;
}

// 16-bit handles: never 0, issued from `first` up, freed handles reused.
template <class T>
class HandleTable {
  public:
    explicit HandleTable(std::uint16_t first, std::uint16_t step = 1) : first_(first), step_(step) {}

    std::optional<std::uint16_t> Add(T value) {
        std::uint32_t candidate = next_ == 0 ? first_ : next_;
        for (std::uint32_t tries = 0; tries < 0x10000u; ++tries) {
            if (candidate > 0xFFFFu - step_ || candidate < first_) candidate = first_;
            auto handle = static_cast<std::uint16_t>(candidate);
            candidate += step_;
            if (handle != 0 && !entries_.count(handle)) {
                entries_.emplace(handle, std::move(value));
                next_ = candidate;
                return handle;
            }
        }
        return std::nullopt;
    }
    T* Find(std::uint16_t handle) {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool Remove(std::uint16_t handle) { return entries_.erase(handle) != 0; }
    const std::map<std::uint16_t, T>& Entries() const { return entries_; }

  private:
    std::uint16_t first_;
    std::uint16_t step_;
    std::uint32_t next_ = 0;
    std::map<std::uint16_t, T> entries_;
};

}  // namespace win16::detail
