// The bytes written to a file, gathered into large pieces before they are
// given to the system: a module writes a picture in many small pieces
// (header fields, one row at a time), and each system call and each page
// the disk has to flush costs far more than copying the bytes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace win16::detail {

class GatheredWrites {
  public:
    static constexpr std::size_t kPiece = 64 * 1024;
    // Bytes given to the system after which the disk is asked to start
    // writing them.
    static constexpr std::size_t kStartWriteBack = 1024 * 1024;

    // Takes the bytes, giving the system every full piece.  0, or the
    // errno of the system write that failed.
    int Add(int fd, std::span<const std::byte> bytes);
    // Gives the system what is held.  0, or the errno of the failed write.
    int Flush(int fd);
    // The first failure, 0 while every write succeeded.  Once a write
    // failed the file lacks bytes, so every later Add and Flush fails too.
    int failure() const { return failure_; }

  private:
    int WriteToSystem(int fd, std::span<const std::byte> bytes);

    std::vector<std::byte> held_;
    std::size_t unstarted_ = 0;  // given to the system since the disk was last asked to start
    int failure_ = 0;
};

}  // namespace win16::detail
