// The libvips module's one export: its functions, for vips_library.cpp.
#include "host/imaging/screen_scaler.h"
#include "host/imaging/vips_library.h"

extern "C" __attribute__((visibility("default"))) const ham4q::host::VipsEntries* ham4q_vips_entries() {
    using namespace ham4q::host;
    static const VipsEntries entries{
        [](std::vector<std::uint8_t> bytes, std::string& error, const ImageLimits& limits) {
            return DecodeWithVips(std::move(bytes), error, limits);
        },
        OpenForScreen, ShownAtAspect, FitForScreen};
    return &entries;
}
