// Runs a program with its arguments and standard input from /dev/null, and
// collects its exit status, standard output and standard error (through
// files, so that neither stream can block the other).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/file_contents.h"

struct CommandResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

class RunningCommand {
  public:
    RunningCommand(const std::vector<std::string>& args, const std::string& directory) {
        char outName[] = "/tmp/ham4q-out-XXXXXX";
        char errName[] = "/tmp/ham4q-err-XXXXXX";
        int out = mkstemp(outName), err = mkstemp(errName);
        outPath_ = outName;
        errPath_ = errName;
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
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
    void Signal(int signal) { kill(pid_, signal); }
    CommandResult Wait() {
        CommandResult result;
        int wstatus = 0;
        waitpid(pid_, &wstatus, 0);
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        result.out = FileText(outPath_);
        result.err = FileText(errPath_);
        std::remove(outPath_.c_str());
        std::remove(errPath_.c_str());
        return result;
    }

  private:
    pid_t pid_ = -1;
    std::string outPath_, errPath_;
};

inline CommandResult RunCommand(const std::vector<std::string>& args, const std::string& directory = "") {
    return RunningCommand(args, directory).Wait();
}
