// The selector table: far addresses for native memory and procedures.
// A far address is selector:offset; each selector records a native base
// and a limit (or a procedure), and every resolution is checked against it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "win16/far.h"

namespace {

// A data segment uses base and size, a procedure uses proc and signature. Assigning a default
// Segment marks the slot free again.
struct Segment {
    enum class Kind { Free, Data, Procedure } kind = Kind::Free;
    std::byte* base = nullptr;
    DWORD size = 0;
    NATIVEPROC proc = nullptr;
    std::string signature;  // empty: not recorded
    // Set by MakeProcInstance alone. It tells procedure instances from procedures registered with
    // RegisterNativeProc, which have the same kind.
    bool procInstance = false;
};

// Index i has the selector (i << 3) | 7, as an LDT selector of ring 3.
std::vector<Segment>& Table() {
    static std::vector<Segment> table(1);  // index 0 is never used
    return table;
}

// The largest index, 8191, gives the selector 65535, the last that fits in a WORD. With index 0
// unused, 8191 segments can live at once.
constexpr std::size_t kMaxSegments = 8192;

WORD SelectorOf(std::size_t index) { return static_cast<WORD>((index << 3) | 7); }

// Selector 0x000F is index 1 with the low bits 7. The result points into the table, so it must not
// be kept across FreeIndex, which may grow the vector and move its elements. Callers hold the
// layer lock.
Segment* Lookup(WORD selector) {
    std::size_t index = selector >> 3;
    auto& table = Table();
    if ((selector & 7) != 7 || index == 0 || index >= table.size()) return nullptr;
    Segment& segment = table[index];
    return segment.kind == Segment::Kind::Free ? nullptr : &segment;
}

// The lowest free slot is reused before the table grows, so a released selector is soon issued
// again.
std::optional<std::size_t> FreeIndex() {
    auto& table = Table();
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i].kind == Segment::Kind::Free) return i;
    if (table.size() >= kMaxSegments) return std::nullopt;
    table.emplace_back();
    return table.size() - 1;
}

// Returns 0 when the table is full. No segment can have that address, since index 0 is never
// handed out.
FARPTR AddSegment(Segment segment) {
    std::lock_guard guard(win16::detail::LayerLock());
    auto index = FreeIndex();
    if (!index) return 0;
    Table()[*index] = std::move(segment);
    return MAKEFARPTR(SelectorOf(*index), 0);
}

// The promise not to return rests on FatalAppExit ending in abort.
[[noreturn]] void Fatal(const std::string& message) { FatalAppExit(0, message.c_str()); }

std::string Hex(DWORD value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Frees the selector of a far address of the given kind; any other address
// is a fatal error, since the caller has lost track of what it holds.
void Release(FARPTR address, Segment::Kind kind, const char* caller, const char* what) {
    std::lock_guard guard(win16::detail::LayerLock());
    Segment* segment = Lookup(SELECTOROF(address));
    if (!segment || segment->kind != kind) Fatal(std::string(caller) + ": " + Hex(address, 8) + " is not " + what);
    *segment = Segment{};
}

}  // namespace

extern "C" {

void FatalAppExit(UINT, LPCSTR message) {
    std::fprintf(stderr, "win16: fatal: %s\n", message ? message : "(no message)");
    std::fflush(stderr);
    std::abort();
}

// Only the pointer is recorded, so the memory stays the caller's and must outlive the mapping.
// Each successful call takes a selector that UnmapFar has to give back.
FARPTR MapNativeToFar(void* base, DWORD size) {
    Segment segment;
    segment.kind = Segment::Kind::Data;
    segment.base = static_cast<std::byte*>(base);
    segment.size = size;
    return AddSegment(std::move(segment));
}

void UnmapFar(FARPTR address) { Release(address, Segment::Kind::Data, "UnmapFar", "a mapped far address"); }

void* MapFarToNative(FARPTR address, DWORD size) {
    std::lock_guard guard(win16::detail::LayerLock());
    Segment* segment = Lookup(SELECTOROF(address));
    if (!segment || segment->kind != Segment::Kind::Data)
        Fatal("far address " + Hex(address, 8) + " has no data segment (selector " + Hex(SELECTOROF(address), 4) + ")");
    DWORD offset = OFFSETOF(address);
    // Subtracting after the offset test avoids a sum that could wrap. With a limit of 100 and
    // offset 90, 10 bytes pass and 11 are fatal. Offset 100 passes only with size 0.
    if (offset > segment->size || size > segment->size - offset)
        Fatal("far address " + Hex(address, 8) + " with " + std::to_string(size) +
              " bytes runs past the segment's limit of " + std::to_string(segment->size) + " bytes");
    return segment->base + offset;
}

// Each call takes a new selector, even for a procedure already registered, which is why
// GetProcAddress remembers the addresses it handed out. A null signature is stored as empty and
// turns off the comparison in ResolveFarProc.
FARPROC RegisterNativeProc(NATIVEPROC proc, const char* signature) {
    Segment segment;
    segment.kind = Segment::Kind::Procedure;
    segment.proc = proc;
    segment.signature = signature ? signature : "";
    return AddSegment(std::move(segment));
}

void UnregisterFarProc(FARPROC proc) { Release(proc, Segment::Kind::Procedure, "UnregisterFarProc", "a procedure"); }

NATIVEPROC ResolveFarProc(FARPROC proc, const char* signature) {
    std::lock_guard guard(win16::detail::LayerLock());
    Segment* segment = Lookup(SELECTOROF(proc));
    if (!segment || segment->kind != Segment::Kind::Procedure || OFFSETOF(proc) != 0)
        Fatal("far procedure address " + Hex(proc, 8) + " is not a registered procedure");
    // Signatures are compared only when both the caller and the registration gave one.
    if (signature && !segment->signature.empty() && segment->signature != signature)
        Fatal("far procedure " + Hex(proc, 8) + " is called with another signature than it has");
    return segment->proc;
}

// The instance is ignored and no signature is recorded, so ResolveFarProc accepts any signature
// for the result. It is released with FreeProcInstance.
FARPROC MakeProcInstance(NATIVEPROC proc, HINSTANCE) {
    Segment segment;
    segment.kind = Segment::Kind::Procedure;
    segment.proc = proc;
    segment.procInstance = true;
    return AddSegment(std::move(segment));
}

// Unlike UnmapFar and UnregisterFarProc, a wrong address here is reported and otherwise ignored,
// and the process goes on.
void FreeProcInstance(FARPROC proc) {
    std::lock_guard guard(win16::detail::LayerLock());
    Segment* segment = Lookup(SELECTOROF(proc));
    if (!segment || !segment->procInstance) {
        std::fprintf(stderr, "win16: FreeProcInstance: %s is not a procedure instance\n", Hex(proc, 8).c_str());
        return;
    }
    *segment = Segment{};
}

}  // extern "C"

namespace win16::testing {

// Procedures from RegisterNativeProc are left out, so the count returns to its earlier value once
// each MakeProcInstance has been matched by a FreeProcInstance.
std::size_t LiveProcInstances() {
    std::lock_guard guard(detail::LayerLock());
    std::size_t count = 0;
    for (const auto& segment : Table())
        if (segment.kind == Segment::Kind::Procedure && segment.procInstance) ++count;
    return count;
}

}  // namespace win16::testing
