// The GIMP side's answers to the module: GTK dialogs for a person, the
// procedure's parameters and the boxes' default answers in batch, and the
// progress in GIMP's own bar in both.
#pragma once

#include <vector>

#include "host/gimp/module_export.h"

namespace ham4q::gimp {

// Sets each option that has a value of its own.
void ApplyValues(std::vector<OptionState>& options, const SaveProcedure& procedure, const OptionValues& values);

// The choices as values, -1 for options not among them.
OptionValues ValuesOf(const std::vector<OptionState>& options, const SaveProcedure& procedure);

// Starts GIMP's progress bar on the first report (after the dialogs) and
// moves it in steps of a hundredth.
class GimpProgress : public ExportAnswers {
  public:
    void Progress(std::int32_t done, std::int32_t total) override;

  private:
    bool started_ = false;
    double shown_ = 0;
};

// A person answers: the module's boxes as message dialogs with its text
// and buttons, its options in one export dialog, seeded from the module's
// dialog and then from `remembered`.
class InteractiveAnswers final : public GimpProgress {
  public:
    InteractiveAnswers(const SaveProcedure& procedure, OptionValues remembered)
        : procedure_(procedure), remembered_(std::move(remembered)) {}
    int Ask(const ModuleBox& box) override;
    bool Choose(std::vector<OptionState>& options) override;
    // The choices of the options dialog, once it has been left with Export.
    const OptionValues& chosen() const { return chosen_; }

  private:
    const SaveProcedure& procedure_;
    OptionValues remembered_;
    OptionValues chosen_;
};

// No one answers: the options come from the procedure's parameters, and
// each box takes its default answer with its text sent to GIMP's error
// console.
class BatchAnswers final : public GimpProgress {
  public:
    BatchAnswers(const SaveProcedure& procedure, OptionValues values)
        : procedure_(procedure), values_(std::move(values)) {}
    int Ask(const ModuleBox& box) override;
    bool Choose(std::vector<OptionState>& options) override;

  private:
    const SaveProcedure& procedure_;
    OptionValues values_;
};

}  // namespace ham4q::gimp
