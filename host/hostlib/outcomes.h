// What became of one export, said one way by every host: a code for each
// way an export ends, with its exit status and its message.  A host adds
// what it knows beside (the file's name, the system's reason, the text of
// the box that stopped it); the code, the status and the message's words
// are these.
#pragma once

#include <span>

#include "host/hostlib/export_host.h"

namespace ham4q::host {

enum class Outcome {
    Done,                   // the file is written
    Replaced,               // written over a file, agreed to beforehand
    RefusedToReplace,       // the file exists and was not to be replaced
    Cancelled,              // a question answered No or Cancel, or the Save dialog cancelled
    Stopped,                // the module stopped after telling the user why
    DamagedInput,           // the picture could not be read to its end
    CannotConvert,          // the module refused the picture's colour mode
    OutOfMemory,            // the module or the host ran out of memory
    SaveDialogOutOfMemory,  // the Save dialog could not be built
    DiskError,              // the file could not be written or closed
    Interrupted,            // a signal stopped the export before its file was written
};

struct OutcomeRow {
    Outcome code;
    const char* name;  // for tests and logs
    // The command's exit status; for Interrupted the base the signal's
    // number is added to.
    int status;
    const char* message;
};

// Every code once, in the order of the enumeration.
std::span<const OutcomeRow> OutcomeTable();
const OutcomeRow& OutcomeOf(Outcome code);

// The exit status of an export that ended so, with `signal` the signal
// that stopped it (0: none).
int OutcomeStatus(Outcome code, int signal = 0);

// What a host saw of the export beside its report.
struct SessionFacts {
    bool replaced = false;          // the replace question was answered Yes unasked
    bool overwriteRefused = false;  // ... or No
    bool fileError = false;         // the platform reported a failed file call
    bool declined = false;          // a box answered No or Cancel, or the dialog cancelled
};

// One classification for every host.  A file the module finished is
// written whatever signal came after its last row.
Outcome Classify(const ExportReport& report, const SessionFacts& facts, int signal);

}  // namespace ham4q::host
