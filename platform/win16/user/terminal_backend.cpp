// The backend for people at a terminal.
#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

#include "win16/backends.h"

namespace win16 {

namespace {

// Puts message boxes and dialogs to a person over a pair of text streams. A message box is one
// question, repeated until the answer names a button. A dialog is asked through in one go:
// PromptDialog turns the answers into a queue of typing, check and key actions, and
// NextDialogAction hands them out one per call. When the input ends, both give answers meant to
// back out, so that nothing waits for a person who has gone.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    // A carriage return counts as a blank, so lines ending in CR LF read the same as lines ending
    // in LF.
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A label without its access-key marks: "File &Name:" is "File Name:".
std::string WithoutAccessKeys(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character after a mark is copied without a look at it, so "&&" gives one "&". A mark
        // at the very end has nothing to mark and is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

std::string Lines(std::string text) {
    // On a terminal a bare carriage return would send the cursor back over the line just written.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

bool IsCheckBox(const ControlView& control) {
    // The low four bits hold the button's type as one number, not as flags, so they are compared
    // whole.
    DWORD type = control.style & 0x0F;
    return control.className == "BUTTON" && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

// The button an answer names: its number, its name or its first letter.
std::optional<int> ParseAnswer(const std::string& answer, const std::vector<int>& buttons) {
    std::string word = Lower(Trimmed(answer));
    if (word.empty()) return std::nullopt;
    if (std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Three digits at most are converted, so a long run of them cannot make stoul throw.
        // Numbers count from 1 as in the prompt: with two buttons, "2" gives buttons[1] and "3"
        // gives nothing.
        std::size_t n = std::stoul(word.substr(0, 3));
        if (n >= 1 && n <= buttons.size()) return buttons[n - 1];
        return std::nullopt;
    }
    for (int id : buttons) {
        std::string name = Lower(MessageBoxButtonName(id));
        // A single letter takes the first button whose name starts with it, in the order shown.
        if (word == name || (word.size() == 1 && word[0] == name[0])) return id;
    }
    return std::nullopt;
}

}  // namespace

TerminalBackend::TerminalBackend(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

bool TerminalBackend::ReadLine(std::string& line) {
    // Prompts end without a line break, so they are flushed before the read waits.
    out_.flush();
    return static_cast<bool>(std::getline(in_, line));
}

int TerminalBackend::AnswerMessageBox(const MessageBoxInfo& box) {
    auto buttons = MessageBoxButtons(box.style);
    int fallback = DefaultMessageBoxButton(box.style);
    out_ << "\n== " << box.caption << " ==\n";
    if (*MessageBoxIconName(box.style)) out_ << "[" << MessageBoxIconName(box.style) << "]\n";
    out_ << Lines(box.text) << "\n";
    for (;;) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            out_ << (i ? "  " : "") << i + 1 << ") " << MessageBoxButtonName(buttons[i])
                 << (buttons[i] == fallback ? " (default)" : "");
        out_ << "\n> ";
        std::string line;
        if (!ReadLine(line)) {
            // Nobody is left to answer: back out where the box allows it.
            for (int safe : {IDCANCEL, IDNO})
                if (std::find(buttons.begin(), buttons.end(), safe) != buttons.end()) return safe;
            return fallback;
        }
        if (Trimmed(line).empty()) return fallback;
        if (auto answer = ParseAnswer(line, buttons)) return *answer;
        out_ << "Please answer with one of:\n";
    }
}

void TerminalBackend::PromptDialog(const DialogView& dialog) {
    queue_.clear();
    planned_ = dialog.dialog;
    // Throws away the actions gathered so far: a dialog answered halfway is escaped, not
    // confirmed.
    auto inputEnded = [this] {
        answersAfterEnd_ = 1;  // Escape is already on its way
        queue_.assign(1, KeyEscape());
    };
    out_ << "\n== " << dialog.caption << " ==\n";
    bool asked = false;
    std::string label;
    for (const auto& control : dialog.controls) {
        if (control.className == "STATIC") {
            // The text labels the edits that follow until another static text replaces it. Hidden
            // labels count too, since this comes before the test for visibility.
            label = WithoutAccessKeys(control.text);
            continue;
        }
        if (!control.visible) continue;
        std::string line;
        if (control.className == "EDIT") {
            asked = true;
            out_ << (label.empty() ? "Text" : label) << " [" << control.text << "]: ";
            if (!ReadLine(line)) return inputEnded();
            // An empty line or the same text means no change, so no action is queued.
            if (!line.empty() && line != control.text) queue_.push_back(TypeText(control.id, line));
        } else if (IsCheckBox(control)) {
            asked = true;
            for (;;) {
                out_ << WithoutAccessKeys(control.text) << "? (y/n) [" << (control.checked ? "y" : "n") << "]: ";
                if (!ReadLine(line)) return inputEnded();
                std::string word = Lower(Trimmed(line));
                if (word.empty()) break;
                if (word[0] == 'y' || word[0] == 'n') {
                    bool checked = word[0] == 'y';
                    // Just a change is queued. An empty line keeps the state shown, and a word
                    // starting with neither y nor n asks again.
                    if (checked != control.checked) queue_.push_back(SetCheck(control.id, checked));
                    break;
                }
            }
        }
    }
    if (!asked) {
        // Nothing to fill in: show the texts and wait for Enter.
        for (const auto& control : dialog.controls)
            if (control.className == "STATIC" && control.visible && !control.text.empty()) out_ << control.text << "\n";
        out_ << "(press Enter) ";
        std::string line;
        if (!ReadLine(line)) return inputEnded();
    }
    // Enter has to come last, after the changes it confirms.
    queue_.push_back(KeyEnter());
}

UserAction TerminalBackend::NextDialogAction(const DialogView& dialog) {
    // Tested before the queue, so answers left over are not played once a read has failed.
    // PromptDialog leaves the count at 1 after its own Escape, so the next answers are Enter,
    // Escape, Enter and so on.
    if (!in_) {
        // The input has ended: Escape, then Enter for a dialog that ignores
        // Escape; the dialog manager's limit ends anything beyond that.
        return answersAfterEnd_++ % 2 == 0 ? KeyEscape() : KeyEnter();
    }
    // Asks again for another dialog, when showing is 0, or when the plan has run out, as when
    // Enter did not close the dialog. PromptDialog leaves at least one action behind, which
    // front() relies on.
    if (dialog.dialog != planned_ || dialog.showing == 0 || queue_.empty()) PromptDialog(dialog);
    UserAction action = queue_.front();
    queue_.pop_front();
    return action;
}

}  // namespace win16
