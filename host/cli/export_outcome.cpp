/*
 * Classifies the report first, then turns that outcome and the signal into a status.
 */
#include "host/cli/export_outcome.h"

namespace ham4q::cli {

int ExportStatus(const host::ExportReport& report, int signal, const host::SessionFacts& facts) {
    return host::OutcomeStatus(host::Classify(report, facts, signal), signal);
}

}  // namespace ham4q::cli
