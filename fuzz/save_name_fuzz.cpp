// The Save dialog's name handling, through the module's Start on a 2 x 2
// picture: names made of odd pieces (extensions, wild cards, spaces, long
// runs, control bytes) typed into the name field, alone or after the
// scratch directory's absolute path, the Interlace box, OK or Enter, and
// any answer to the boxes that follow.  Whatever the dialog makes of the
// name, the export ends with nothing held and no stray file, and a
// completed export leaves exactly one file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_bytes.h"
#include "fuzz/module_session.h"
#include "host/hostlib/export_host.h"
#include "win16/backends.h"
#include "win16/testing.h"

namespace {

using ham4q::fuzz::FuzzBytes;

std::string Piece(FuzzBytes& in) {
    static const char* const kPieces[] = {
        "a", "picture", ".",  ".ham", ".HAM", ".iff", ".tar.gz", "\\",  "/",  "*",  "?",    "*.*",  " ",    "~",
        ";", ":",       "C:", "\"",   "'",    "-",    "LPT1",    "con", "%s", "\t", "\x7F", "\xE9", "sub/", "sub\\",
    };
    const std::uint8_t choice = in.Byte();
    if (choice < 2 * std::size(kPieces)) return kPieces[choice % std::size(kPieces)];
    if (choice < 240) return std::string(1, static_cast<char>(in.Byte()));
    return std::string(static_cast<std::size_t>(in.Between(1, 300)), 'n');  // long runs
}

// A name that cannot leave the scratch directory: separators inside the
// name become '_' and parent steps '._' (the dialog follows either to
// another directory, and keeps the directory it ended in for the next
// export), and a name that asks for it is put under the directory by its
// absolute path.
std::string Confined(std::string name, bool absolute) {
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    for (std::size_t at; (at = name.find("..")) != std::string::npos;) name[at + 1] = '_';
    if (absolute) name = ham4q::fuzz::ScratchDirectory().string() + "/" + name;
    return name;
}

}  // namespace

// The module is loaded before the first input, so that its coverage
// counters are known from the start.
// Relative names are taken in the scratch directory, where the dialog
// starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ham4q::fuzz::Module();
    std::filesystem::current_path(ham4q::fuzz::ScratchDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ham4q;
    FuzzBytes in({data, size});
    std::string name;
    for (int pieces = in.Between(0, 12); pieces > 0; --pieces) name += Piece(in);
    name = Confined(name, in.Flag());
    if (name.find('\0') != std::string::npos) name.resize(name.find('\0'));

    win16::NonInteractiveOptions options;
    options.yesToAll = in.Flag();
    const int answer = in.Byte() % 4;
    options.answer = [answer](const win16::MessageBoxInfo&) -> std::optional<int> {
        static const int kAnswers[] = {IDYES, IDNO, IDOK, IDCANCEL};
        if (answer == 0) return std::nullopt;
        return kAnswers[answer];
    };
    options.dialogActions.push_back(win16::TypeText(edt1, name));
    if (in.Flag()) options.dialogActions.push_back(win16::SetCheck(chx1, in.Flag()));
    options.dialogActions.push_back(in.Flag() ? win16::PressButton(IDOK) : win16::KeyEnter());
    fuzz::UiForInput ui(std::make_shared<win16::NonInteractiveBackend>(std::move(options)));

    imaging::ImageFormat format;
    format.width = format.height = 2;
    format.mode = imaging::ColorMode::Rgb;
    imaging::MemoryImage image(format, std::vector<std::uint8_t>(12, 0x80));
    host::ExportRequest request;
    // The dialog starts in the document's directory: confined too, or a
    // document named "/x" would have the export write into "/".
    request.documentName = Confined(in.Text(64), false);
    if (request.documentName.find('\0') != std::string::npos)
        request.documentName.resize(request.documentName.find('\0'));

    const std::size_t procsBefore = win16::testing::LiveProcInstances();
    const host::ExportReport report = host::RunExport(fuzz::Module(), fuzz::Window(), image, request);
    fuzz::ExpectNothingHeld(procsBefore);
    if (!report.protocolError.empty()) __builtin_trap();

    // Count what was written anywhere under the directory.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fuzz::ScratchDirectory()))
        files += entry.is_regular_file();
    if (report.completed && files != 1) __builtin_trap();
    if (!report.completed && files != 0) __builtin_trap();
    fuzz::EmptyScratchDirectory();
    return 0;
}
