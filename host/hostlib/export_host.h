// The host side of an export: fills the parameter block byte for byte,
// provides the abort test, the progress report and the private service
// function, delivers the rows the module asks for from an image source,
// and drives Prepare, Start, Continue and Finish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "contract/param_block.h"
#include "host/hostlib/host_window.h"
#include "host/hostlib/loaded_module.h"
#include "host/imaging/image_source.h"

namespace ham4q::host {

struct ExportRequest {
    std::string documentName;              // at most 255 bytes are passed
    std::function<bool()> abortRequested;  // asked before every row
    std::function<void(std::int32_t done, std::int32_t total)> progress;
    // What a foreign host would pass, for tests of the host check.
    std::uint32_t hostSignature = kHostSignature;
    bool answerChallenges = true;
};

struct ExportReport {
    std::int16_t result = 0;  // the first non-zero result, else Finish's
    std::int16_t startResult = 0;
    std::int16_t finishResult = 0;
    std::int32_t moduleMemory = 0;  // Prepare's figure
    int rowsDelivered = 0;
    bool completed = false;     // the module asked for no more rows
    std::string protocolError;  // a request the host could not serve
    // The image could not deliver a row (its file was found cut or
    // unreadable during the export): the export was stopped, so nothing
    // was written.
    std::string inputError;
    // The Save dialog could not load its template: out of memory, which
    // the module reports as it does Cancel.
    bool dialogOutOfMemory = false;
};

// A request the host serves: one whole row of the image (all its columns),
// with the planes of the colour mode.
bool RequestIsOneRow(const ExportParamBlock& block, const imaging::ImageFormat& format);

// Runs one whole export.  Boxes and dialogs go to the installed UI backend.
ExportReport RunExport(const LoadedModule& module, const HostWindow& window, imaging::ImageSource& image,
                       const ExportRequest& request);

// Shows the module's About box.
std::int16_t ShowAbout(const LoadedModule& module, const HostWindow& window);

}  // namespace ham4q::host
