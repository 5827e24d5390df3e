// The module's entry as a careless host may drive it: any sequence of
// selectors (Continue before Start, Start twice, Finish twice, Continue
// after the end, unknown ones) and any bytes in the parameter block's
// host-owned and module-written fields, from a host that keeps every
// pointer it passes valid and gives each row request a buffer of exactly
// the requested rows.  Never a crash, a leak or an access outside those
// rows; after the final Finish nothing is held and no stray file is left.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contract/param_block.h"
#include "contract/selectors.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/module_session.h"
#include "host/hostlib/host_services.h"
#include "win16/backends.h"
#include "win16/far.h"
#include "win16/testing.h"

namespace {

using ham4q::ExportParamBlock;
using ham4q::fuzz::FuzzBytes;

// The block's bytes a host may set to anything: everything but the far
// pointers (abortTest, progressReport, rowData, hostCallback, ownerInfo)
// and the module's row request, which the host answers with a buffer.
struct Region {
    std::size_t offset, size;
};
constexpr Region kFreeBytes[] = {
    {0, 4}, {12, 4}, {22, 780}, {818, 275}, {1097, 46},
};
constexpr Region kGeometry = {16, 6};

void Scribble(ExportParamBlock& block, FuzzBytes& in) {
    const Region& region = kFreeBytes[in.Byte() % std::size(kFreeBytes)];
    const std::size_t at = region.offset + in.Word() % region.size;
    const std::size_t count = std::min<std::size_t>(1 + in.Byte() % 8, region.offset + region.size - at);
    auto* bytes = reinterpret_cast<std::uint8_t*>(&block);
    for (std::size_t i = 0; i < count; ++i) bytes[at + i] = in.Byte();
}

// A host's row buffer for the block's current request, exactly as large
// as the request (at least one byte, so that it has an address).
struct RowBuffer {
    std::vector<std::uint8_t> bytes;
    win16::FarMapping mapping;

    RowBuffer(const ExportParamBlock& block, int bytesPerPixel, FuzzBytes& in) {
        long rows = long{block.requestBottom} - block.requestTop;
        long columns = long{block.requestRight} - block.requestLeft;
        long size = rows > 0 && columns > 0 ? rows * columns * bytesPerPixel : 0;
        bytes.resize(static_cast<std::size_t>(std::clamp(size, 1L, 1L << 20)));
        for (auto& b : bytes) b = in.Byte();
        mapping = win16::FarMapping(std::as_writable_bytes(std::span(bytes)));
    }
};

}  // namespace

// The module is loaded before the first input, so that its coverage
// counters are known from the start.
// Relative names, the dialog's default ones on a later Start among them,
// are taken in the scratch directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ham4q::fuzz::Module();
    std::filesystem::current_path(ham4q::fuzz::ScratchDirectory());
    return 0;
}

namespace {

// The dialog starts in the document's directory, and only its first
// showing has the scratch directory typed into it: a document name keeps
// no separators and no parent steps ("..", which the dialog follows and
// remembers for the next export, input after input, up to "/"), so no
// export writes outside the scratch directory.
void ConfineDocumentName(ExportParamBlock& block) {
    auto& name = block.documentName;
    for (std::size_t i = 0; i < std::size(name); ++i) {
        if (name[i] == '/' || name[i] == '\\') name[i] = '_';
        if (i > 0 && name[i] == '.' && name[i - 1] == '.') name[i] = '_';
    }
}

// What an export leaves is a target, named .ham or .HAM, never its
// temporary file (.NAME.XXXXXX).
bool IsTarget(const std::string& file) {
    if (file.size() < 4) return false;
    std::string tail = file.substr(file.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".ham";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ham4q;
    FuzzBytes in({data, size});
    fuzz::UseThreads(in.Byte() % 5);
    const auto& module = fuzz::Module();
    const auto& window = fuzz::Window();

    win16::NonInteractiveOptions ui;
    ui.yesToAll = in.Flag();
    ui.dialogActions.push_back(win16::TypeText(edt1, (fuzz::ScratchDirectory() / "out.ham").string()));
    if (in.Flag()) ui.dialogActions.push_back(win16::SetCheck(chx1, in.Flag()));
    if (in.Flag()) ui.dialogActions.push_back(win16::KeyEscape());
    fuzz::UiForInput backend(std::make_shared<win16::NonInteractiveBackend>(std::move(ui)));

    const std::size_t procsBefore = win16::testing::LiveProcInstances();
    {
        bool abortAnswer = false;
        host::HostServices services({[&] { return abortAnswer; }, [](std::int32_t, std::int32_t) {},
                                     /*answerChallenges=*/!(in.Byte() == 0xA5)});
        ExportParamBlock block;
        std::memset(&block, 0, sizeof block);
        block.abortTest = services.abortTest();
        block.progressReport = services.progressReport();
        block.hostCallback = services.hostCallback();
        block.ownerInfo = window.ownerInfo();
        block.hostSignature = in.Byte() == 0x5A ? in.Long() : kHostSignature;
        // Small geometry, now and then an odd mode or size.
        const int modes[] = {1, 2, 3, 1, 2, 3, 0, 4, -1, 0x7FFF};
        block.colorMode = static_cast<std::int16_t>(modes[in.Byte() % std::size(modes)]);
        block.rowCount = static_cast<std::int16_t>(in.Flag() ? in.Between(-2, 12) : in.Between(1, 6));
        block.columnCount = static_cast<std::int16_t>(in.Flag() ? in.Between(-2, 12) : in.Between(1, 6));
        for (int i = 0; i < 256; ++i)
            block.redTable[i] = block.greenTable[i] = block.blueTable[i] = static_cast<std::uint8_t>(i);
        const std::string name = in.Text(40);
        std::memcpy(block.documentName, name.data(), name.size());

        // The mode the module accepted at the last Start, for the row buffers.
        int bytesPerPixel = block.colorMode == 3 ? 3 : 1;
        std::unique_ptr<RowBuffer> rows = std::make_unique<RowBuffer>(block, bytesPerPixel, in);
        block.rowData = rows->mapping.address();

        for (int call = 0; call < 48 && !in.empty(); ++call) {
            const std::uint8_t op = in.Byte();
            for (int edits = op >> 6; edits > 0; --edits) Scribble(block, in);
            if (op & 0x20) {
                auto* bytes = reinterpret_cast<std::uint8_t*>(&block);
                bytes[kGeometry.offset + in.Byte() % kGeometry.size] = in.Byte();
            }
            ConfineDocumentName(block);
            abortAnswer = (op & 0x10) != 0 && in.Flag();
            switch (op & 7) {
                case 0: module.Call(selectorPrepare, &block); break;
                case 1:
                    if (module.Call(selectorStart, &block) == resultOk) {
                        bytesPerPixel = block.colorMode == 3 ? 3 : 1;
                    }
                    break;
                case 2:
                case 3:
                case 4: {  // Continue, once or until the module asks for no more rows
                    const int most = (op & 7) == 4 ? 64 : 1;
                    for (int i = 0; i < most; ++i) {
                        rows = std::make_unique<RowBuffer>(block, bytesPerPixel, in);
                        block.rowData = rows->mapping.address();
                        if (module.Call(selectorContinue, &block) != resultOk) break;
                        if (block.requestTop >= block.requestBottom) break;
                    }
                    break;
                }
                case 5: module.Call(selectorFinish, &block); break;
                case 6: {  // a selector the module does not know
                    std::int16_t selector = static_cast<std::int16_t>(in.Word());
                    if (selector >= selectorAbout && selector <= selectorPrepare) selector += 5;
                    module.Call(selector, &block);
                    break;
                }
                default: {
                    AboutRecord record{window.ownerInfo()};
                    module.Call(selectorAbout, &record);
                }
            }
        }
        module.Call(selectorFinish, &block);
        fuzz::ExpectNothingHeld(procsBefore);
    }
    for (const auto& file : fuzz::ScratchFiles())
        if (!IsTarget(file)) {
            std::fprintf(stderr, "left behind: %s\n", file.c_str());
            __builtin_trap();
        }
    fuzz::EmptyScratchDirectory();
    return 0;
}
