/*
 * Carries option values between the options a dialog shows and the procedure's full list, and
 * gives the batch answers and the progress. Values match procedure.options by position, and a
 * negative one means no choice.
 */
#include "host/gimp/gimp_answers.h"

#include <libgimp/gimp.h>

namespace ham4q::gimp {

namespace {

// The index is a pointer difference, so the option must be an element of this procedure's own
// options.
std::size_t IndexOf(const SaveProcedure& procedure, const ModuleOption* option) {
    return static_cast<std::size_t>(option - procedure.options.data());
}

}  // namespace

void ApplyValues(std::vector<OptionState>& options, const SaveProcedure& procedure, const OptionValues& values) {
    for (auto& state : options) {
        const std::size_t at = IndexOf(procedure, state.option);
        if (at < values.size() && values[at] >= 0) state.value = values[at];
    }
}

OptionValues ValuesOf(const std::vector<OptionState>& options, const SaveProcedure& procedure) {
    OptionValues values(procedure.options.size(), -1);
    for (const auto& state : options) values[IndexOf(procedure, state.option)] = state.value;
    return values;
}

void GimpProgress::Progress(std::int32_t done, std::int32_t total) {
    if (!started_) {
        gimp_progress_init("Exporting HAM");
        started_ = true;
    }
    const double fraction = total > 0 ? static_cast<double>(done) / total : 0.0;
    // With a total of 1000, 5 done (0.005) moves nothing and 10 (0.01) does; the end is shown
    // however small the last step.
    if (fraction - shown_ >= 0.01 || fraction >= 1.0) {
        gimp_progress_update(fraction);
        shown_ = fraction;
    }
}

int BatchAnswers::Ask(const ModuleBox& box) {
    gimp_message((box.caption + ": " + box.text).c_str());
    return box.defaultAnswer;
}

bool BatchAnswers::Choose(std::vector<OptionState>& options) {
    ApplyValues(options, procedure_, values_);
    return true;
}

}  // namespace ham4q::gimp
