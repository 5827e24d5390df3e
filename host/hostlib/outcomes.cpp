#include "host/hostlib/outcomes.h"

#include <array>

#include "contract/selectors.h"

namespace ham4q::host {

namespace {

constexpr std::array<OutcomeRow, 11> kOutcomes = {{
    {Outcome::Done, "done", 0, "exported"},
    {Outcome::Replaced, "replaced", 0, "replaced"},
    {Outcome::RefusedToReplace, "refused to replace", 1, "exists; --yes replaces it"},
    {Outcome::Cancelled, "cancelled", 1, "export stopped"},
    {Outcome::Stopped, "stopped", 1, "export stopped"},
    {Outcome::DamagedInput, "damaged input", 2, "the picture is damaged"},
    {Outcome::CannotConvert, "cannot convert", 3, "the module cannot convert this image"},
    {Outcome::OutOfMemory, "out of memory", 4, "not enough memory"},
    {Outcome::SaveDialogOutOfMemory, "Save dialog out of memory", 4, "not enough memory for the Save dialog"},
    {Outcome::DiskError, "disk error", 1, "the file could not be written"},
    {Outcome::Interrupted, "interrupted", 128, "interrupted; nothing was written"},
}};

}  // namespace

std::span<const OutcomeRow> OutcomeTable() { return kOutcomes; }

const OutcomeRow& OutcomeOf(Outcome code) {
    for (const auto& row : kOutcomes)
        if (row.code == code) return row;
    return kOutcomes[static_cast<std::size_t>(Outcome::Stopped)];
}

int OutcomeStatus(Outcome code, int signal) {
    const int status = OutcomeOf(code).status;
    return code == Outcome::Interrupted ? status + signal : status;
}

Outcome Classify(const ExportReport& report, const SessionFacts& facts, int signal) {
    if (report.completed && report.result == resultOk) return facts.replaced ? Outcome::Replaced : Outcome::Done;
    if (signal != 0) return Outcome::Interrupted;
    if (!report.inputError.empty()) return Outcome::DamagedInput;
    if (report.dialogOutOfMemory) return Outcome::SaveDialogOutOfMemory;
    if (report.result == errBadMode) return Outcome::CannotConvert;
    if (report.result == errOutOfMemory) return Outcome::OutOfMemory;
    if (facts.overwriteRefused) return Outcome::RefusedToReplace;
    if (facts.fileError) return Outcome::DiskError;
    if (facts.declined) return Outcome::Cancelled;
    return Outcome::Stopped;
}

}  // namespace ham4q::host
