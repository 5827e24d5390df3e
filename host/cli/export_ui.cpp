#include "host/cli/export_ui.h"

#include <iostream>
#include <optional>

#include "win16/file_error.h"

namespace ham4q::cli {

using host::IsOverwriteQuestion;
using host::IsSizeWarning;

ExportUi::ExportUi(ExportUiOptions options)
    : presets_(std::move(options.presets)),
      sizeWarningReason_(std::move(options.sizeWarningReason)),
      quiet_(options.quiet) {
    if (options.terminal && !options.yes) {
        inner_ = std::make_unique<win16::TerminalBackend>(std::cin, std::cerr);
        return;
    }
    win16::NonInteractiveOptions settings;
    settings.yesToAll = options.yes;
    if (!options.quiet) settings.transcript = &std::cerr;
    settings.answer = [options](const win16::MessageBoxInfo& box) -> std::optional<int> {
        // Quiet runs still show errors.
        if (options.quiet && (box.style & MB_ICONMASK) == MB_ICONSTOP)
            std::cerr << box.caption << ": " << box.text << "\n";
        if (IsOverwriteQuestion(box) && !options.yes) return IDNO;
        return std::nullopt;
    };
    inner_ = std::make_unique<win16::NonInteractiveBackend>(std::move(settings));
}

int ExportUi::AnswerMessageBox(const win16::MessageBoxInfo& box) {
    if (!sizeWarningReason_.empty() && IsSizeWarning(box)) {
        if (!quiet_) std::cerr << "ham4q: " << sizeWarningReason_ << "\n";
        return IDOK;
    }
    // The module's "Disk error" box stands for every file error: the
    // system's reason comes first, on the command's own line.
    if ((box.style & MB_ICONMASK) == MB_ICONSTOP)
        if (auto failure = win16::TakeLastFileError()) {
            std::cerr << "ham4q: " << failure->path << ": " << failure->reason << "\n";
            fileErrorTold_ = true;
        }
    int answer = inner_->AnswerMessageBox(box);
    record_.Answered(box, answer);
    dialogLeftLast_ = false;
    return answer;
}

win16::UserAction ExportUi::NextDialogAction(const win16::DialogView& dialog) {
    record_.Saw(dialog);
    dialogLeftLast_ = true;
    if (auto preset = presets_.Next(dialog)) return *preset;
    return inner_->NextDialogAction(dialog);
}

const std::string& ExportUi::lastMessage() const {
    static const std::string kCancelled = "the Save dialog was cancelled";
    return dialogLeftLast_ ? kCancelled : record_.lastMessage();
}

}  // namespace ham4q::cli
