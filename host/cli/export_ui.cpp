/*
 * Answers the dialogs and message boxes raised during an export, and remembers what they said so
 * that the command can name the file afterwards. Preset actions and the size warning are handled
 * here; the rest goes to an inner backend, chosen once in the constructor, which asks on the
 * terminal or answers by itself. NextDialogAction records the name and directory shown,
 * AnswerMessageBox corrects the name or notes a refused overwrite, and chosenPath joins the
 * pieces.
 */
#include "host/cli/export_ui.h"

#include <iostream>
#include <optional>
#include <string_view>

namespace ham4q::cli {

namespace {

// The common Save dialog's question before it replaces a file.
bool IsOverwriteQuestion(const win16::MessageBoxInfo& box) {
    return (box.style & MB_TYPEMASK) == MB_YESNO &&
           box.text.find("already exists") != std::string::npos;
}

// The module's question about a name with another extension ends with
// "... your file will be saved as NAME\r\rDo you want to continue?".
std::optional<std::string> CorrectedName(const win16::MessageBoxInfo& box) {
    constexpr std::string_view kMarker = "will be saved as ";
    std::size_t at = box.text.find(kMarker);
    if (at == std::string::npos) return std::nullopt;
    at += kMarker.size();
    // Without a line break after the name the count is huge, and substr takes the rest of the
    // text.
    return box.text.substr(at, box.text.find_first_of("\r\n", at) - at);
}

// The module's warning about a picture that is not of a standard size.
bool IsSizeWarning(const win16::MessageBoxInfo& box) {
    return (box.style & MB_TYPEMASK) == MB_OKCANCEL && box.text.find("not a standard") != std::string::npos;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    // Keeps one blank of each run and none at the start: "No\r\rfile" becomes "No file".
    std::string squeezed;
    for (char c : text)
        if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed.push_back(c);
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

}  // namespace

ExportUi::ExportUi(ExportUiOptions options)
    : presets_(options.presets.begin(), options.presets.end()),
      sizeWarningReason_(options.sizeWarningReason),
      quiet_(options.quiet) {
    // With --yes nothing is asked, not even on a terminal.
    if (options.terminal && !options.yes) {
        inner_ = std::make_unique<win16::TerminalBackend>(std::cin, std::cerr);
        return;
    }
    win16::NonInteractiveOptions settings;
    settings.yesToAll = options.yes;
    if (!options.quiet) settings.transcript = &std::cerr;
    // options is captured by copy, since the function outlives the constructor's parameter.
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
    int answer = inner_->AnswerMessageBox(box);
    lastMessage_ = OneLine(box.text);
    if (auto corrected = CorrectedName(box); corrected && answer == IDYES) {
        // Only the last component changes: "out/pic.png" corrected to "PIC.HAM" becomes
        // "out/PIC.HAM".
        std::size_t slash = lastName_.find_last_of("/\\");
        lastName_ = (slash == std::string::npos ? "" : lastName_.substr(0, slash + 1)) + *corrected;
    }
    if (IsOverwriteQuestion(box) && answer == IDNO) overwriteRefused_ = true;
    // A later Yes withdraws an earlier refusal.
    if (IsOverwriteQuestion(box) && answer == IDYES) overwriteRefused_ = false;
    return answer;
}

win16::UserAction ExportUi::NextDialogAction(const win16::DialogView& dialog) {
    // Read on every call, so a name typed by a preset is picked up when the next action is asked
    // for.
    if (const auto* name = dialog.Control(edt1)) lastName_ = name->text;
    if (const auto* directory = dialog.Control(stc1)) lastDirectory_ = directory->text;
    // The first dialog seen is the one the presets belong to; any other goes to the inner backend.
    if (!presetsStarted_) {
        presetsStarted_ = true;
        presetDialog_ = dialog.dialog;
    }
    if (dialog.dialog == presetDialog_ && !presets_.empty()) {
        win16::UserAction action = presets_.front();
        presets_.pop_front();
        return action;
    }
    return inner_->NextDialogAction(dialog);
}

std::string ExportUi::chosenPath() const {
    std::string name = lastName_;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!name.empty() && name[0] == '/') return name;
    // With no directory recorded the result looks like "./PIC.HAM".
    std::string directory = lastDirectory_.empty() ? "." : lastDirectory_;
    if (directory.back() != '/') directory += '/';
    return directory + name;
}

}  // namespace ham4q::cli
