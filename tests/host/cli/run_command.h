// Runs a program with its arguments and standard input from /dev/null, and
// collects its exit status, standard output and standard error (through
// files, so that neither stream can block the other).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_contents.h"

struct CommandResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

class RunningCommand {
  public:
    // `input` is standard input's descriptor (-1: /dev/null).
    RunningCommand(const std::vector<std::string>& args, const std::string& directory, int input = -1) {
        char outName[] = "/tmp/ham4q-out-XXXXXX";
        char errName[] = "/tmp/ham4q-err-XXXXXX";
        int out = mkstemp(outName), err = mkstemp(errName);
        outPath_ = outName;
        errPath_ = errName;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input >= 0 ? input : open("/dev/null", O_RDONLY), 0);
            dup2(out, 1);
            dup2(err, 2);
            if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out);
        close(err);
    }
    // Not once it has been reaped: its number may be another process's.
    void Signal(int signal) {
        if (!ended_) kill(pid_, signal);
    }
    pid_t pid() const { return pid_; }
    // Whether, within the time, the command has put in its own handler for
    // `signal` or has ended.  Until then the signal would end it with no
    // word, as any program is ended before it has its handlers; a process
    // may take long to get there when the processors are shared.
    bool HandlesWithin(int signal, std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (!Handles(signal) && !EndsWithin({})) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Whether the command ends within the time, waiting for it no longer.
    bool EndsWithin(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (!ended_) {
            ended_ = waitpid(pid_, &wstatus_, WNOHANG) == pid_;
            if (ended_ || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return ended_;
    }
    CommandResult Wait() {
        CommandResult result;
        if (!ended_) waitpid(pid_, &wstatus_, 0);
        ended_ = true;
        const int wstatus = wstatus_;
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        result.out = FileText(outPath_);
        result.err = FileText(errPath_);
        std::remove(outPath_.c_str());
        std::remove(errPath_.c_str());
        return result;
    }

  private:
    // The caught signals' mask in the kernel's status of the process.
    bool Handles(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }

    pid_t pid_ = -1;
    bool ended_ = false;
    int wstatus_ = 0;
    std::string outPath_, errPath_;
};

// The state letter of process `pid` in the kernel's list ('T' stopped,
// 'Z' ended), 0 once it is gone.
inline char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto nameEnd = text.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= text.size() ? 0 : text[nameEnd + 2];
}

// Whether `signal` waits for process `pid` (it is stopped, say).
inline bool SignalPending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
            ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1))
            return true;
    return false;
}

// Holds process `pid` (SIGSTOP) at a moment when `ready` holds, within the
// time: stopped first and then asked, so that what `ready` saw stays so
// until SIGCONT, however the processors are shared.  False when the
// process ended or the time ran out (then it runs on).
template <typename Ready>
bool HoldWhen(pid_t pid, Ready ready, std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        if (kill(pid, SIGSTOP) != 0) return false;
        char state;
        while ((state = ProcessState(pid)) != 'T' && state != 't')
            if (state == 0 || state == 'Z' || state == 'X') return false;
        if (ready()) return true;
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

inline CommandResult RunCommand(const std::vector<std::string>& args, const std::string& directory = "") {
    return RunningCommand(args, directory).Wait();
}
