#include "host/cli/whole_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

namespace ham4q::cli {

namespace {

class LineBuffer final : public std::streambuf {
  public:
    explicit LineBuffer(int fd) : fd_(fd) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_.push_back(traits_type::to_char_type(c));
        if (c == '\n' && held_ == 0) Send();
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
        return count;
    }
    // An explicit flush (a question waiting for its answer) sends the part
    // line too.
    int sync() override {
        if (held_ == 0) Send();
        return 0;
    }

  public:
    void Hold() { ++held_; }
    void Release() {
        if (--held_ == 0 && !pending_.empty() && pending_.back() == '\n') Send();
    }

  private:
    void Send() {
        std::size_t done = 0;
        while (done < pending_.size()) {
            ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
    }

    int fd_;
    std::string pending_;
    int held_ = 0;
};

LineBuffer* installed = nullptr;

}  // namespace

HeldLines::HeldLines() {
    if (installed) installed->Hold();
}

HeldLines::~HeldLines() {
    if (installed) installed->Release();
}

void WriteErrorsInWholeLines() {
    static LineBuffer buffer(STDERR_FILENO);
    installed = &buffer;
    static std::streambuf* original = std::cerr.rdbuf(&buffer);
    // Before the buffer goes at exit, its last part line is sent and the
    // stream given back its own buffer.
    std::atexit([] {
        std::cerr.flush();
        std::cerr.rdbuf(original);
    });
    // unitbuf would flush after every <<, cutting lines into pieces.
    std::cerr.unsetf(std::ios::unitbuf);
}

}  // namespace ham4q::cli
