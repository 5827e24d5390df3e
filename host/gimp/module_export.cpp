#include "host/gimp/module_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "contract/screen_modes.h"
#include "contract/selectors.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/outcomes.h"
#include "host/hostlib/output_name.h"
#include "host/hostlib/save_dialog_answers.h"
#include "host/imaging/screen_scaler.h"
#include "win16/backends.h"
#include "win16/file_error.h"

namespace ham4q::gimp {

namespace {

ModuleBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONSTOP: return ModuleBox::Icon::Stop;
        case MB_ICONQUESTION: return ModuleBox::Icon::Question;
        case MB_ICONEXCLAMATION: return ModuleBox::Icon::Warning;
        case MB_ICONINFORMATION: return ModuleBox::Icon::Information;
        default: return ModuleBox::Icon::None;
    }
}

ModuleBox BoxOf(const win16::MessageBoxInfo& info) {
    ModuleBox box;
    box.caption = info.caption;
    box.text = info.text;
    std::replace(box.text.begin(), box.text.end(), '\r', '\n');
    box.icon = IconOf(info.style);
    const std::vector<int> buttons = win16::MessageBoxButtons(info.style);
    for (int id : buttons) box.buttons.push_back({id, win16::MessageBoxButtonName(id)});
    box.defaultAnswer = win16::DefaultMessageBoxButton(info.style);
    // Closing a box is its Cancel; a box without one can only be agreed to.
    const bool hasCancel = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
    box.closeAnswer = hasCancel ? IDCANCEL : buttons.size() == 1 ? buttons.front() : box.defaultAnswer;
    return box;
}

// The text that names a list: the static text before it in the dialog.
std::string LabelBefore(const win16::DialogView& dialog, const win16::ControlView& list) {
    std::string label;
    for (const auto& control : dialog.controls) {
        if (&control == &list) break;
        if (control.className == "STATIC") label = control.text;
    }
    return label;
}

std::vector<OptionState> OptionsShown(const win16::DialogView& dialog, std::span<const ModuleOption> options) {
    std::vector<OptionState> shown;
    for (const auto& option : options) {
        const win16::ControlView* control = dialog.Control(option.control);
        if (!control || !control->visible) continue;
        if (control->className == "COMBOBOX")
            shown.push_back({&option, LabelBefore(dialog, *control), control->items, std::max(control->selection, 0)});
        else
            shown.push_back({&option, control->text, {}, control->checked ? 1 : 0});
    }
    return shown;
}

win16::UserAction ActionFor(const OptionState& state) {
    if (state.items.empty()) return win16::SetCheck(state.option->control, state.value != 0);
    return win16::SelectItem(state.option->control, state.value);
}

// Answers the module as the plug-in's user would, with GIMP's choices: the
// path from GIMP's chooser goes into the name field and the options into
// their controls, then the dialog is left with OK.  GIMP has asked before
// replacing a file, so the module's own question is answered Yes; a name
// the module would correct is refused, since GIMP reports writing the name
// it gave.  A dialog that comes back is cancelled.
//
// `screen` is the Screen list's entry the picture was made for: its size
// warning is answered OK.  A screen chosen in the options dialog for which
// the picture would have to be made anew cancels the dialog and is kept,
// with the choices, for the export to start again.
class PluginUi final : public win16::UiBackend {
  public:
    PluginUi(const ModuleExport& request, ExportAnswers& answers, int screen, const imaging::ImageFormat& picture)
        : answers_(answers),
          screen_(screen),
          picture_(picture),
          presets_([this, &request](const win16::DialogView& dialog) { return Presets(request, dialog); }) {}

    int AnswerMessageBox(const win16::MessageBoxInfo& box) override {
        int answer = IDNO;
        if (auto preset = host::PresetAnswer(Presets(), box)) {
            answer = *preset;
        } else {
            answer = answers_.Ask(BoxOf(box));
            if (answer == IDCANCEL || answer == IDNO) declined_ = true;
        }
        record_.Answered(box, answer);
        return answer;
    }

    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override {
        record_.Saw(dialog);
        if (auto preset = presets_.Next(dialog)) return *preset;
        return win16::KeyEscape();
    }

    const host::SaveDialogRecord& record() const { return record_; }
    bool declined() const { return declined_; }
    bool optionsCancelled() const { return optionsCancelled_; }
    // The choices refused together, on one line; empty when none were.
    const std::string& conflict() const { return conflict_; }
    // The Screen list's entry to make the picture for and start again
    // with `chosen()`, or 0.
    int restartFor() const { return restartFor_; }
    const OptionValues& chosen() const { return chosen_; }

  private:
    // GIMP asked before replacing; a corrected name is refused; a
    // screen's size is answered OK, as the command answers it.
    host::SessionPresets Presets() const {
        host::SessionPresets presets;
        presets.replaceFile = true;
        presets.correctedName = false;
        if (screen_ > 0) presets.sizeWarning = true;
        return presets;
    }

    std::vector<win16::UserAction> Presets(const ModuleExport& request, const win16::DialogView& dialog) {
        std::vector<OptionState> options = OptionsShown(dialog, request.options);
        if (!answers_.Choose(options)) {
            declined_ = optionsCancelled_ = true;
            return {win16::KeyEscape()};
        }
        chosen_.assign(request.options.size(), -1);
        for (const auto& state : options)
            chosen_[static_cast<std::size_t>(state.option - request.options.data())] = state.value;
        conflict_ = ScreenConflictIn(request.options, chosen_);
        if (!conflict_.empty()) return {win16::KeyEscape()};
        const ScreenMode* screen = ChosenScreen(request.options, chosen_);
        const int entry = screen ? ScreenListEntry(*screen) : 0;
        const bool madeFor = !screen || (picture_.width == screen->width && picture_.height == screen->height);
        if (entry != screen_ && !madeFor) {
            restartFor_ = entry;
            return {win16::KeyEscape()};
        }
        std::vector<win16::UserAction> actions{win16::TypeText(edt1, request.outputPath)};
        for (const auto& option : options) actions.push_back(ActionFor(option));
        actions.push_back(win16::KeyEnter());
        return actions;
    }

    ExportAnswers& answers_;
    int screen_;
    imaging::ImageFormat picture_;
    host::DialogPresets presets_;
    host::SaveDialogRecord record_;
    bool declined_ = false;
    bool optionsCancelled_ = false;
    std::string conflict_;
    int restartFor_ = 0;
    OptionValues chosen_;
};

// The choices made once, entered again without asking; the boxes and the
// progress go to the answers they came from.
class ChosenAnswers final : public ExportAnswers {
  public:
    ChosenAnswers(ExportAnswers& inner, std::span<const ModuleOption> options, OptionValues chosen)
        : inner_(inner), options_(options), chosen_(std::move(chosen)) {}
    int Ask(const ModuleBox& box) override { return inner_.Ask(box); }
    bool Choose(std::vector<OptionState>& options) override {
        for (auto& state : options) {
            const auto at = static_cast<std::size_t>(state.option - options_.data());
            if (at < chosen_.size() && chosen_[at] >= 0) state.value = chosen_[at];
        }
        return true;
    }
    void Progress(std::int32_t done, std::int32_t total) override { inner_.Progress(done, total); }

  private:
    ExportAnswers& inner_;
    std::span<const ModuleOption> options_;
    OptionValues chosen_;
};

// The picture GIMP hands over, lent to the screen scaler, which may give
// it back as it is.
class LentImage final : public imaging::ImageSource {
  public:
    explicit LentImage(imaging::ImageSource& inner) : inner_(inner) {}
    const imaging::ImageFormat& Format() const override { return inner_.Format(); }
    void ReadRow(int row, std::span<std::uint8_t> out) override { inner_.ReadRow(row, out); }
    std::string_view RowError() const override { return inner_.RowError(); }

  private:
    imaging::ImageSource& inner_;
};

std::string WhyStopped(const host::ExportReport& report, const PluginUi& ui) {
    auto failure = win16::TakeLastFileError();
    const host::SessionFacts facts{false, false, failure.has_value(), ui.declined()};
    const host::Outcome code = host::Classify(report, facts, 0);
    if (code == host::Outcome::DamagedInput) return report.inputError;
    if (!report.protocolError.empty()) return report.protocolError;
    switch (code) {
        case host::Outcome::SaveDialogOutOfMemory:
        case host::Outcome::CannotConvert:
        case host::Outcome::OutOfMemory: return host::OutcomeOf(code).message;
        default: break;
    }
    if (ui.optionsCancelled()) return "the export was cancelled in the options dialog";
    std::string why = ui.record().lastMessage();
    if (failure) why += (why.empty() ? "" : " ") + failure->path + ": " + failure->reason;
    if (!why.empty()) return why;
    return "the export was stopped";
}

}  // namespace

bool HasHamExtension(std::string_view path) {
    constexpr std::string_view kExtension = ".ham";
    if (path.size() <= kExtension.size()) return false;
    return std::equal(kExtension.begin(), kExtension.end(), path.end() - kExtension.size(),
                      [](char lower, char c) { return lower == std::tolower(static_cast<unsigned char>(c)); });
}

ExportOutcome RunModuleExport(const ModuleExport& request, imaging::ImageSource& image, ExportAnswers& answers) {
    ExportOutcome outcome;
    // A missing directory is left to the Save dialog, which says so in its
    // own words.
    if (auto problem = host::FindOutputNameProblem(request.outputPath);
        problem && problem->kind != host::OutputNameProblem::Kind::MissingDirectory) {
        outcome.error = request.outputPath + ": " + problem->message;
        return outcome;
    }
    std::string error;
    auto module = host::LoadedModule::Load(request.modulePath, error);
    if (!module) {
        outcome.error = error;
        return outcome;
    }
    int screen = request.screen;
    std::unique_ptr<ChosenAnswers> again;  // the choices of a dialog that chose a screen
    std::shared_ptr<PluginUi> ui;
    host::ExportReport report;
    for (;;) {
        std::unique_ptr<imaging::ImageSource> made;
        imaging::ImageSource* picture = &image;
        if (screen > 0) {
            const ScreenMode& mode = kScreenModes[static_cast<std::size_t>(screen - 1)];
            imaging::OpenedImage opened =
                imaging::FitForScreen(std::make_unique<LentImage>(image),
                                      {mode.width, mode.height, mode.PixelAspect(), imaging::ScreenFit::Pad}, {});
            if (!opened.image) {
                outcome.error = opened.error;
                return outcome;
            }
            made = std::move(opened.image);
            picture = made.get();
        }
        ExportAnswers& asked = again ? static_cast<ExportAnswers&>(*again) : answers;
        ui = std::make_shared<PluginUi>(request, asked, screen, picture->Format());
        win16::SetUiBackend(ui);
        {
            host::HostWindow window;
            host::ExportRequest exportRequest;
            exportRequest.documentName = request.documentName;
            exportRequest.progress = [&answers](std::int32_t done, std::int32_t total) {
                answers.Progress(done, total);
            };
            win16::TakeLastFileError();
            report = host::RunExport(*module, window, *picture, exportRequest);
        }
        win16::SetUiBackend(nullptr);
        if (ui->restartFor() == 0 || again) break;
        screen = ui->restartFor();
        again = std::make_unique<ChosenAnswers>(answers, request.options, ui->chosen());
    }
    if (!ui->conflict().empty()) {
        outcome.error = ui->conflict();
        return outcome;
    }
    outcome.declined = ui->declined();
    if (host::Classify(report, {}, 0) == host::Outcome::Done) {
        outcome.written = true;
        return outcome;
    }
    outcome.error = WhyStopped(report, *ui);
    return outcome;
}

}  // namespace ham4q::gimp
