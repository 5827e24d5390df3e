// Runs a program on a pseudo-terminal of a given width, the way a person
// at a terminal runs it: it can wait for a prompt, answer it, and collect
// everything the program showed.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class PtyCommand {
  public:
    PtyCommand(const std::vector<std::string>& args, const std::string& directory, int columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~PtyCommand() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyCommand(const PtyCommand&) = delete;
    PtyCommand& operator=(const PtyCommand&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }
    // Sends the program a signal, as a terminal's keys or its closing do.
    void Signal(int signal) const {
        if (pid_ > 0 && !waited_) kill(pid_, signal);
    }

    // Reads until the output shown since the last answer holds `text`;
    // false after a minute without it (the processors may be shared with a
    // whole build) or when the program has ended.
    bool Expect(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output_.find(text, answeredAt_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || ReadSome(100) == Read::Ended) return false;
        }
        return true;
    }
    // Takes in whatever the program shows for the next `milliseconds`.
    void Settle(int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until && ReadSome(10) != Read::Ended) {
        }
    }
    // Types a line, as a person does after a prompt.
    void Answer(const std::string& line) {
        answeredAt_ = output_.size();
        const std::string typed = line + "\n";
        if (write(master_, typed.data(), typed.size()) < 0) return;
    }
    // Ends the input, as Ctrl-D at the start of a line does.
    void EndInput() {
        answeredAt_ = output_.size();
        if (write(master_, "\x04", 1) < 0) return;
    }
    // Everything shown until the program ends, and its exit status.
    int Wait() {
        // Ten seconds of silence count as the end: the test then fails on
        // what it finds rather than hanging.
        while (ReadSome(10000) == Read::Got) {
        }
        int wstatus = 0;
        waitpid(pid_, &wstatus, 0);
        waited_ = true;
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    const std::string& Output() const { return output_; }
    // What was shown since the last answer.
    std::string SinceAnswer() const { return output_.substr(answeredAt_); }

  private:
    enum class Read { Got, Nothing, Ended };
    Read ReadSome(int milliseconds) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0) return Read::Nothing;
        char buffer[4096];
        // A terminal whose program has ended and closed it reads as an error.
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return Read::Ended;
        output_.append(buffer, static_cast<std::size_t>(got));
        return Read::Got;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool waited_ = false;
    std::string output_;
    std::size_t answeredAt_ = 0;
};
