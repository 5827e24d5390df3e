/*
 * Looks at a module without exporting: one command loads it and shows its About box through a UI
 * backend, the other reads its description and resources and prints them. Both report a module
 * they cannot read on standard error and end with the usage-or-input status. The resource readers
 * check each offset against the block's size, so a short resource gives 0 or an empty text.
 */
#include "host/cli/module_commands.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "host/cli/exit_status.h"
#include "host/cli/messages.h"
#include "host/hostlib/export_host.h"
#include "win16/backends.h"
#include "win16/version_block.h"

namespace ham4q::cli {

namespace {

// Without a terminal the About box is printed and closed with Enter.
class PrintedDialogs final : public win16::UiBackend {
  public:
    // Nobody is asked here, so the answer is the button the box's own style marks as its default.
    int AnswerMessageBox(const win16::MessageBoxInfo& box) override {
        std::cout << box.text << "\n";
        return win16::DefaultMessageBoxButton(box.style);
    }
    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override {
        for (const auto& control : dialog.controls)
            if (control.className == "STATIC" && control.visible && !control.text.empty())
                std::cout << control.text << "\n";
        return win16::KeyEnter();
    }
};

// Reads 16 bits with the low byte first: the bytes 34 12 give 0x1234. A word that would run past
// the end of the block reads as 0.
std::uint16_t Word(const std::vector<std::uint8_t>& block, std::size_t at) {
    return at + 1 < block.size() ? static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8)) : 0;
}

// Stops at the first zero byte or at the end of the block, so text without a terminator ends there
// too.
std::string Text(const std::vector<std::uint8_t>& block, std::size_t at) {
    std::string text;
    for (std::size_t i = at; i < block.size() && block[i] != 0; ++i) text += static_cast<char>(block[i]);
    return text;
}

// Each DWORD carries two 16-bit parts, the high one first: ms 0x00020005 with ls 0x00010000 prints
// as 2.5.1.0.
std::string Version(DWORD ms, DWORD ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

void PrintVersion(const win16::ModuleInfo& info) {
    // Type 16 is the Windows version resource. A resource that is absent and one that does not
    // parse both end in the "(none)" line.
    const auto* resource = info.FindResource(win16::ResourceId::Number(1), win16::ResourceId::Number(16));
    auto version = resource ? win16::ParseVersionInfo(resource->data) : std::nullopt;
    if (!version) {
        std::cout << "version:      (none)\n";
        return;
    }
    std::printf("version:      file %s, product %s, flags 0x%02X of 0x%02X, OS 0x%08X, type %u\n",
                Version(version->fixed.fileVersionMS, version->fixed.fileVersionLS).c_str(),
                Version(version->fixed.productVersionMS, version->fixed.productVersionLS).c_str(),
                version->fixed.fileFlags, version->fixed.fileFlagsMask, version->fixed.fileOS, version->fixed.fileType);
    std::printf("  strings %s:\n", version->stringTableKey.c_str());
    for (const auto& s : version->strings) std::printf("    %-17s %s\n", s.key.c_str(), s.value.c_str());
    std::printf("  translation:");
    for (auto v : version->translation) std::printf(" 0x%04X", v);
    std::printf("\n");
}

void PrintRegistration(const win16::ModuleInfo& info) {
    if (const auto* pimi = info.FindResource(win16::ResourceId::Number(1), win16::ResourceId::Name("PIMI"))) {
        // The kind text starts at byte 2 of the resource, and the mask of accepted modes is the
        // word at byte 20.
        std::string kind = Text(pimi->data, 2);
        std::uint16_t modes = Word(pimi->data, 20);
        std::string accepted;
        const char* names[] = {"", "grayscale", "indexed", "RGB"};
        // Bit n of the mask belongs to names[n], and bit 0 has no name: 0x000A has bits 1 and 3
        // set and prints "grayscale, RGB".
        for (int mode = 1; mode <= 3; ++mode)
            if (modes & (1 << mode)) accepted += std::string(accepted.empty() ? "" : ", ") + names[mode];
        std::printf("module kind:  %s\naccepts:      %s (mask 0x%04X)\n", kind.c_str(), accepted.c_str(), modes);
    }
    if (const auto* command = info.FindResource(win16::ResourceId::Number(1), win16::ResourceId::Name("_4QEM")))
        std::printf("menu entry:   %s\n", Text(command->data, 2).c_str());
}

}  // namespace

int RunAboutCommand(const std::string& modulePath) {
    std::string error;
    auto module = host::LoadedModule::Load(modulePath, error);
    if (!module) {
        std::cerr << Prefix() << error << "\n";
        return kUsageOrInput;
    }
    std::shared_ptr<win16::UiBackend> ui;
    if (isatty(STDIN_FILENO))
        ui = std::make_shared<win16::TerminalBackend>(std::cin, std::cout);
    else
        ui = std::make_shared<PrintedDialogs>();
    // The backend has to be in place before ShowAbout, so that the dialog meets it; it is taken
    // out again before the command returns.
    win16::SetUiBackend(ui);
    host::HostWindow window;
    host::ShowAbout(*module, window);
    win16::SetUiBackend(nullptr);
    return kDone;
}

int RunInfoCommand(const std::string& modulePath) {
    std::string error;
    auto info = win16::ReadModuleInfo(modulePath, &error);
    if (!info) {
        std::cerr << Prefix() << error << "\n";
        return kUsageOrInput;
    }
    // This command writes with both printf and std::cout, so the order of its lines relies on the
    // two staying synchronised, which is the default.
    std::printf("file:         %s\nmodule:       %s\ndescription:  %s\nlocal heap:   %u bytes\n", modulePath.c_str(),
                info->name.c_str(), info->description.c_str(), info->heapSize);
    PrintVersion(*info);
    PrintRegistration(*info);
    std::printf("exports:\n");
    for (const auto& entry : info->exports) {
        // Only a procedure is printed with its ordinal; data and init entries show a word in that
        // column instead.
        switch (entry.kind) {
            case win16::ModuleExport::Kind::Procedure:
                std::printf("  %3u  %s\n", entry.ordinal, entry.name.c_str());
                break;
            case win16::ModuleExport::Kind::Data: std::printf("  data %s\n", entry.name.c_str()); break;
            case win16::ModuleExport::Kind::Entry: std::printf("  init %s\n", entry.name.c_str()); break;
        }
    }
    return kDone;
}

}  // namespace ham4q::cli
