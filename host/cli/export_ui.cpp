/*
 * Answers the message boxes and the save dialog of one export through an inner backend chosen once
 * in the constructor. A box not settled by the size-warning reason goes through Transcribe, then
 * the inner backend, then the record and the flags that later tell why an export stopped. A dialog
 * showing takes a preset while one is left and the inner backend's action after that.
 */
#include "host/cli/export_ui.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "host/cli/messages.h"
#include "host/cli/whole_lines.h"
#include "win16/file_error.h"

namespace ham4q::cli {

using host::IsOverwriteQuestion;
using host::IsSizeWarning;

ExportUi::ExportUi(ExportUiOptions options)
    : presets_(std::move(options.presets)),
      sizeWarningReason_(std::move(options.sizeWarningReason)),
      quiet_(options.quiet),
      asking_(options.terminal && !options.yes),
      yes_(options.yes),
      batch_(options.batch),
      input_(std::move(options.input)) {
    if (asking_) {
        inner_ = std::make_unique<win16::TerminalBackend>(std::cin, std::cerr);
        return;
    }
    win16::NonInteractiveOptions settings;
    settings.yesToAll = options.yes;
    // Without a person, a file is replaced only with --yes.
    host::SessionPresets presets;
    presets.replaceFile = options.yes;
    // Captures presets by copy, because the backend keeps the callback after this constructor has
    // returned.
    settings.answer = [presets](const win16::MessageBoxInfo& box) { return host::PresetAnswer(presets, box); };
    inner_ = std::make_unique<win16::NonInteractiveBackend>(std::move(settings));
}

void ExportUi::Transcribe(const win16::MessageBoxInfo& box) const {
    if (asking_) return;
    // Quiet runs still show errors.
    if (quiet_ && (box.style & MB_ICONMASK) != MB_ICONSTOP) return;
    if (yes_ && IsOverwriteQuestion(box)) return;  // said as "replaced" once done
    if (batch_ && IsSizeWarning(box)) {
        std::cerr << Prefix() << input_ << ": the module warns that its size is not one of its standard sizes; OK\n";
        return;
    }
    std::string text = box.text;
    std::replace(text.begin(), text.end(), '\r', '\n');
    HeldLines whole;
    std::cerr << box.caption << ": " << text << "\n";
}

int ExportUi::AnswerMessageBox(const win16::MessageBoxInfo& box) {
    // Returns before record_ and the flags are touched, so a warning settled here leaves
    // lastMessage and declined as they were.
    if (!sizeWarningReason_.empty() && IsSizeWarning(box)) {
        if (!quiet_) std::cerr << Prefix() << sizeWarningReason_ << "\n";
        return IDOK;
    }
    // The module's disk error box stands for every file error: the
    // system's reason comes first, on the command's own line.
    if ((box.style & MB_ICONMASK) == MB_ICONSTOP)
        if (auto failure = win16::TakeLastFileError()) {
            fileError_ = failure->path + ": " + failure->reason;
            std::cerr << Prefix() << fileError_ << "\n";
        }
    Transcribe(box);
    int answer = inner_->AnswerMessageBox(box);
    if (!asking_ && yes_ && IsOverwriteQuestion(box) && answer == IDYES) replacedUnasked_ = true;
    record_.Answered(box, answer);
    if (answer == IDNO || answer == IDCANCEL) declined_ = true;
    dialogLeftLast_ = false;
    return answer;
}

win16::UserAction ExportUi::NextDialogAction(const win16::DialogView& dialog) {
    record_.Saw(dialog);
    // Set on each showing and cleared by the next answered box, so a dialog left with no box after
    // it counts as declined.
    dialogLeftLast_ = true;
    if (auto preset = presets_.Next(dialog)) return *preset;
    return inner_->NextDialogAction(dialog);
}

const std::string& ExportUi::lastMessage() const {
    // Static because the function returns a reference.
    static const std::string kCancelled = "the Save dialog was cancelled";
    return dialogLeftLast_ ? kCancelled : record_.lastMessage();
}

}  // namespace ham4q::cli
