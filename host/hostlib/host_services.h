// The three host functions the module calls through the parameter block,
// and the session they report to (one export at a time per process).
#pragma once

#include <cstdint>
#include <functional>

#include "win16/far.h"
#include "win16/windows.h"

namespace ham4q::host {

struct HostSession {
    std::function<bool()> abortRequested;
    std::function<void(std::int32_t, std::int32_t)> progress;
    bool answerChallenges = true;
    bool outOfMemory = false;  // set by the host functions
};

// Registers the host functions for the session's lifetime.
class HostServices {
  public:
    explicit HostServices(HostSession session);
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    FARPROC abortTest() const { return abortTest_.address(); }
    FARPROC progressReport() const { return progressReport_.address(); }
    FARPROC hostCallback() const { return hostCallback_.address(); }
    // The abort test or the progress report could not get the memory it
    // needed; the abort test then stops the export.
    bool ranOutOfMemory() const { return session_.outOfMemory; }

  private:
    HostSession session_;
    win16::FarProc abortTest_;
    win16::FarProc progressReport_;
    win16::FarProc hostCallback_;
};

}  // namespace ham4q::host
