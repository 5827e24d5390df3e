#include "host/hostlib/save_dialog_answers.h"

#include <string_view>

#include "contract/message_ids.h"

namespace ham4q::host {

bool IsOverwriteQuestion(const win16::MessageBoxInfo& box) {
    return box.source.IsPlatformPrompt(win16::kPromptReplaceFile);
}

bool IsSizeWarning(const win16::MessageBoxInfo& box) { return box.source.IsModuleString(messages::kSizeWarning); }

std::optional<std::string> CorrectedName(const win16::MessageBoxInfo& box) {
    // Its fields: the extension entered, then the corrected name.
    if (!box.source.IsModuleString(messages::kWrongExtension) || box.source.arguments.size() < 2) return std::nullopt;
    return box.source.arguments[1];
}

std::optional<int> PresetAnswer(const SessionPresets& presets, const win16::MessageBoxInfo& box) {
    if (presets.replaceFile && IsOverwriteQuestion(box)) return *presets.replaceFile ? IDYES : IDNO;
    if (presets.sizeWarning && IsSizeWarning(box)) return *presets.sizeWarning ? IDOK : IDCANCEL;
    if (presets.correctedName && CorrectedName(box)) return *presets.correctedName ? IDYES : IDNO;
    return std::nullopt;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    std::string squeezed;
    for (char c : text)
        if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed.push_back(c);
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

void SaveDialogRecord::Saw(const win16::DialogView& dialog) {
    if (const auto* name = dialog.Control(edt1)) name_ = name->text;
    if (const auto* directory = dialog.Control(stc1)) directory_ = directory->text;
    dialogShown_ = true;
}

void SaveDialogRecord::Answered(const win16::MessageBoxInfo& box, int answer) {
    lastMessage_ = OneLine(box.text);
    if (auto corrected = CorrectedName(box); corrected && answer == IDYES) {
        std::size_t slash = name_.find_last_of("/\\");
        name_ = (slash == std::string::npos ? "" : name_.substr(0, slash + 1)) + *corrected;
    }
    if (IsOverwriteQuestion(box) && answer == IDNO) overwriteRefused_ = true;
    if (IsOverwriteQuestion(box) && answer == IDYES) overwriteRefused_ = false;
}

std::string SaveDialogRecord::chosenPath() const {
    std::string name = name_;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!name.empty() && name[0] == '/') return name;
    std::string directory = directory_.empty() ? "." : directory_;
    if (directory.back() != '/') directory += '/';
    return directory + name;
}

std::optional<win16::UserAction> DialogPresets::Next(const win16::DialogView& dialog) {
    if (!started_) {
        started_ = true;
        dialog_ = dialog.dialog;
        actions_ = make_(dialog);
    }
    if (dialog.dialog != dialog_ || given_ >= actions_.size()) return std::nullopt;
    return actions_[given_++];
}

}  // namespace ham4q::host
