// What passes between the command and ham4q-decode, the helper program
// that runs libvips (vips_library.h) in a process of its own.
//
// The helper finds, already open:
//   fd 0  /dev/null (standard input itself for the picture "-")
//   fd 2  an anonymous file that collects what libvips and its decoders
//         print; the command shows it only beside the reason of a failure
//   fd 3  kRequestFd, an anonymous file: RequestHeader, then the picture's
//         path (pathBytes), then the payload (payloadBytes): the file's
//         bytes for Decode, RGB pixels for Aspect and Fit, nothing for Screen
//   fd 4  kReplyFd, a pipe back to the command: messages, each a tag byte
//         and its fields in this machine's byte order:
//           'P' int32 done, int32 total   rows of the screen picture done
//           'M'                           memory or a thread was refused
//           'R' ResultHeader, error text  the end of the work
//   fd 5  kPixelsFd, an anonymous file the helper writes the picture's
//         rows to, top first (ResultHeader's format)
//   fd 6  kInputFd, the picture, when the command named it by an open
//         descriptor (/proc/self/fd/N, as standard input is)
// Its exit status is 0 after 'R', kExitOutOfMemory when memory ran out
// before a reply could be made, kExitNoLibrary when libham4q-vips.so
// cannot be loaded; anything else, or a signal, is a failure of the
// decoder, out of memory when it said 'M' or printed why.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ham4q::imaging::decode {

inline constexpr int kRequestFd = 3;
inline constexpr int kReplyFd = 4;
inline constexpr int kPixelsFd = 5;
inline constexpr int kInputFd = 6;

inline constexpr int kExitOutOfMemory = 4;
inline constexpr int kExitNoLibrary = 3;

inline constexpr std::uint32_t kMagic = 0x48344443;  // "CD4H"

// Fit: a picture the host holds (RGB pixels) scaled and fitted to a screen.
enum class Job : std::uint32_t { Decode = 1, Screen = 2, Aspect = 3, Fit = 4 };

struct RequestHeader {
    std::uint32_t magic = kMagic;
    Job job = Job::Decode;
    std::uint64_t maxPixels = 0;
    std::int32_t threads = 0;  // libvips's threads; 0: its own choice
    std::int32_t targetWidth = 0, targetHeight = 0;
    std::int32_t fit = 0;                            // ScreenFit
    std::int32_t sourceWidth = 0, sourceHeight = 0;  // Fit's picture
    std::int32_t keepOrientation = 0;                // Screen: the pixels as stored
    std::int32_t unused = 0;                         // no padding: every byte sent is set
    double pixelAspect = 1.0;                        // Screen's target, and Aspect's
    std::uint64_t addressSpace = 0;                  // the helper's RLIMIT_AS in bytes
    std::uint64_t pathBytes = 0;
    std::uint64_t payloadBytes = 0;
};

enum class Failure : std::uint32_t { None = 0, Unreadable = 1, OutOfMemory = 2 };

static_assert(sizeof(RequestHeader) == 80, "RequestHeader has no padding bytes");

struct ResultHeader {
    Failure failure = Failure::None;
    std::uint32_t errorBytes = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t mode = 3;  // ColorMode
    std::uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
    std::int32_t orientation = 1;  // the EXIF orientation a screen's picture was turned upright from
};
static_assert(sizeof(ResultHeader) == 792, "ResultHeader has no padding bytes");

// The address space the helper may take for a picture of at most
// `maxPixels` pixels: room for libvips, its threads and a few copies of
// the picture at 16 bits per sample.
std::uint64_t AddressSpaceFor(std::uint64_t maxPixels);

// Whether a message says that memory, address space or a thread was
// refused ("out of memory", "Cannot allocate memory", "Error creating
// thread", "failed to allocate", "failed to map segment" ...).
bool SaysMemoryRanOut(std::string_view text);

// Whole writes and reads, resumed after signals; false on an error or,
// for ReadAll, the end of the data.
bool WriteAll(int fd, const void* data, std::size_t size);
bool ReadAll(int fd, void* data, std::size_t size);

// The last lines of `text` worth showing (at most `lines`, each cut to
// 160 characters, repeats dropped), joined by "; ".
std::string LastLines(std::string_view text, int lines);

}  // namespace ham4q::imaging::decode
