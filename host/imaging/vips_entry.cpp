// The libvips module's one export: the work of one ham4q-decode run, read
// from and answered on the descriptors decode_protocol.h describes.
#include <glib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "host/imaging/decode_protocol.h"
#include "host/imaging/screen_scaler.h"
#include "host/imaging/vips_library.h"
#include "host/imaging/vips_reader.h"

namespace ham4q::imaging {
namespace {

using namespace decode;

// A sanitizer's shadow memory takes terabytes of address space before
// main: under one, the helper keeps the limit it was given.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitsAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLimitsAddressSpace = false;
#else
constexpr bool kLimitsAddressSpace = true;
#endif
#else
constexpr bool kLimitsAddressSpace = true;
#endif

void Say(const void* data, std::size_t size) { WriteAll(kReplyFd, data, size); }

// A single byte and no allocation, as it is sent when memory has run out, even from the crash
// handler. An R reply may still follow.
void SayMemoryShort() { Say("M", 1); }

// Every GLib message of every domain goes to the messages file, written
// without allocating (memory may be what is short); one that says memory
// ran out is also told to the command before GLib aborts on it.
void Note(const char* domain, const char* message) {
    if (!message) return;
    if (domain) {
        WriteAll(STDERR_FILENO, domain, std::strlen(domain));
        WriteAll(STDERR_FILENO, ": ", 2);
    }
    WriteAll(STDERR_FILENO, message, std::strlen(message));
    WriteAll(STDERR_FILENO, "\n", 1);
    if (SaysMemoryRanOut(message)) SayMemoryShort();
}

// Information and debugging lines (the modules libvips loads) are no one's
// concern.
bool Worth(GLogLevelFlags level) { return (level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) == 0; }

void OnMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (Worth(level)) Note(domain, message);
}

// Structured messages bypass OnMessage and carry their text among key-value fields; this picks out
// domain and text for the same Note.
GLogWriterOutput OnStructuredMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (!Worth(level)) return G_LOG_WRITER_HANDLED;
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        // A negative length marks a null-terminated string; a field with an explicit length is
        // passed over, because Note measures with strlen.
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            domain = static_cast<const char*>(fields[i].value);
        if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
            message = static_cast<const char*>(fields[i].value);
    }
    Note(domain, message);
    return G_LOG_WRITER_HANDLED;
}

// An exception nobody catches (libjxl's thread runner throws
// std::system_error when a thread is refused): memory, when it says so.
[[noreturn]] void OnTerminate() {
    bool memory = false;
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            memory = true;
        } catch (const std::system_error& failure) {
            // A refused thread is reported as EAGAIN, which is resource_unavailable_try_again, so
            // it counts as short memory just as ENOMEM does.
            memory = failure.code() == std::errc::resource_unavailable_try_again ||
                     failure.code() == std::errc::not_enough_memory;
            Note("terminate", failure.what());
        } catch (const std::exception& failure) {
            Note("terminate", failure.what());
        } catch (...) {
        }
    }
    if (memory) {
        SayMemoryShort();
        _exit(kExitOutOfMemory);
    }
    // Once WatchCrashes has run, SIGABRT lands in OnCrash, whose probe gives memory a second look.
    std::abort();
}

// A crash: memory was short when a little more cannot be had (a decoder
// that crashes on a failed allocation is not a damaged file).  Then the
// signal's own end.
constexpr std::size_t kProbeBytes = std::size_t{16} << 20;

// Maps 16 MiB (16 << 20 bytes) without touching it: under an address space limit this fails when
// less than that is left. malloc is no use here, since the crash may have happened inside it.
void OnCrash(int signal) {
    void* probe =
        mmap(nullptr, kProbeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        SayMemoryShort();
    else
        munmap(probe, kProbeBytes);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending until the return and
    // then ends the process with the original signal as its status.
    raise(signal);
}

// After a stack overflow the normal stack has no room for a handler, hence the alternate one,
// static because it must outlast this call. sigaltstack covers the calling thread alone.
void WatchCrashes() {
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnCrash;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
}

void SayProgress(int done, int total) {
    std::uint8_t message[9] = {'P'};
    const std::int32_t fields[2] = {done, total};
    std::memcpy(message + 1, fields, sizeof fields);
    Say(message, sizeof message);
}

// The EXIF orientation a screen's picture was turned upright from.
int turnedFrom = 1;

// Sends R, the header and errorBytes bytes of text as one message, so the header tells the reader
// how much text follows. An error of 5000 bytes is cut to its first 4096.
void SayResult(Failure failure, const std::string& error, const ImageFormat* format) {
    ResultHeader header;
    header.orientation = turnedFrom;
    header.failure = failure;
    header.errorBytes = static_cast<std::uint32_t>(std::min<std::size_t>(error.size(), 4096));
    if (format) {
        header.width = format->width;
        header.height = format->height;
        header.mode = static_cast<std::int32_t>(format->mode);
        std::copy(format->red.begin(), format->red.end(), header.red);
        std::copy(format->green.begin(), format->green.end(), header.green);
        std::copy(format->blue.begin(), format->blue.end(), header.blue);
    }
    std::string message(1 + sizeof header + header.errorBytes, 'R');
    std::memcpy(message.data() + 1, &header, sizeof header);
    std::memcpy(message.data() + 1 + sizeof header, error.data(), header.errorBytes);
    Say(message.data(), message.size());
}

// The picture's rows into the pixels file; a row the source could not
// deliver fails it.
bool SendPicture(ImageSource& source, std::string& error) {
    const ImageFormat& format = source.Format();
    if (auto* memory = dynamic_cast<MemoryImage*>(&source)) {
        // A failed write is thrown as bad_alloc, which Serve reports as a shortage of memory.
        if (!WriteAll(kPixelsFd, memory->Pixels().data(), memory->Pixels().size())) throw std::bad_alloc();
        return true;
    }
    std::vector<std::uint8_t> row(format.RowBytes());
    for (int y = 0; y < format.height; ++y) {
        source.ReadRow(y, row);
        if (!source.RowError().empty()) {
            // Rows written before this one stay in the pixels file; the failure result tells the
            // reader not to take them for a picture.
            error = std::string(source.RowError());
            return false;
        }
        if (!WriteAll(kPixelsFd, row.data(), row.size())) throw std::bad_alloc();
    }
    return true;
}

// Pixels go out before the result, so a result without failure means the pixels were all written.
// A missing picture or a bad row falls through to the failure reply, where the error's wording can
// also show that memory was short.
void Answer(std::unique_ptr<ImageSource> image, OpenFailure failure, std::string error) {
    if (image && SendPicture(*image, error)) {
        SayResult(Failure::None, {}, &image->Format());
        return;
    }
    const bool memory = failure == OpenFailure::OutOfMemory || SaysMemoryRanOut(error);
    SayResult(memory ? Failure::OutOfMemory : Failure::Unreadable, error, nullptr);
}

// Checks the request, limits memory, installs the handlers, starts libvips and runs the one job
// asked for. Returns 2 for a request it cannot take, with no result sent, kExitOutOfMemory when
// the request cannot be mapped, and 0 once a result is sent, even one that reports a failure.
int Serve() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct stat status {};
    if (fstat(kRequestFd, &status) != 0 || static_cast<std::size_t>(status.st_size) < sizeof(RequestHeader)) return 2;
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    // Stays mapped until the process ends, as payload points into it.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, kRequestFd, 0);
    if (mapped == MAP_FAILED) return kExitOutOfMemory;
    const auto* bytes = static_cast<const std::uint8_t*>(mapped);
    RequestHeader request;
    std::memcpy(&request, bytes, sizeof request);
    // pathBytes is checked first, so that the subtraction after it cannot wrap. With 200 bytes
    // after the header, a path of 20 needs a payload of exactly 180.
    if (request.magic != kMagic || request.pathBytes > size - sizeof request ||
        request.payloadBytes != size - sizeof request - request.pathBytes)
        return 2;
    const std::string path(reinterpret_cast<const char*>(bytes + sizeof request), request.pathBytes);
    const std::span<const std::uint8_t> payload(bytes + sizeof request + request.pathBytes, request.payloadBytes);

    rlimit space{};
    // The soft limit is only lowered: asked for 4 GiB under a limit of 2 GiB, it stays at 2. Zero
    // asks for no change.
    if (kLimitsAddressSpace && request.addressSpace > 0 && getrlimit(RLIMIT_AS, &space) == 0 &&
        (space.rlim_cur == RLIM_INFINITY || space.rlim_cur > request.addressSpace)) {
        space.rlim_cur = request.addressSpace;
        setrlimit(RLIMIT_AS, &space);
    }
    // Handlers go in before StartVips, so that its start-up is covered too. g_log and the
    // structured calls need one each.
    g_log_set_default_handler(OnMessage, nullptr);
    g_log_set_writer_func(OnStructuredMessage, nullptr, nullptr);
    std::set_terminate(OnTerminate);
    WatchCrashes();
    // Comes before StartVips, since libvips reads the variable when it starts and setenv must not
    // race with other threads. Zero leaves the default.
    if (request.threads > 0) setenv("VIPS_CONCURRENCY", std::to_string(request.threads).c_str(), 1);

    try {
        StartVips();
        if (request.threads > 0) vips_concurrency_set(request.threads);
        const ImageLimits limits{request.maxPixels};
        switch (request.job) {
            case Job::Decode: {
                std::string error;
                auto image = DecodeWithVips({payload.begin(), payload.end()}, error, limits);
                Answer(std::move(image), OpenFailure::None, error);
                break;
            }
            case Job::Screen: {
                ScreenTarget target{request.targetWidth, request.targetHeight, request.pixelAspect,
                                    static_cast<ScreenFit>(request.fit)};
                target.keepOrientation = request.keepOrientation != 0;
                OpenedImage opened = OpenForScreen(path, target, limits, SayProgress);
                // Must come before Answer, because SayResult copies turnedFrom into the header.
                turnedFrom = opened.orientation;
                Answer(std::move(opened.image), opened.failure, opened.error);
                break;
            }
            case Job::Aspect: {
                // For this job the target fields hold the size of the payload's own picture. 320 x
                // 200 needs 192000 bytes; at an aspect of 2.0 it comes back as 640 x 200, at 0.5
                // as 320 x 400.
                RgbImage picture{request.targetWidth, request.targetHeight, {payload.begin(), payload.end()}};
                if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) return 2;
                std::string error;
                auto shown = ShownAtAspect(picture, request.pixelAspect, error);
                if (!shown) {
                    Answer(nullptr, OpenFailure::Unreadable, error);
                    break;
                }
                ImageFormat format;
                format.width = shown->width;
                format.height = shown->height;
                format.mode = ColorMode::Rgb;
                Answer(std::make_unique<MemoryImage>(format, std::move(shown->pixels)), OpenFailure::None, {});
                break;
            }
            case Job::Fit: {
                ImageFormat format;
                format.width = request.sourceWidth;
                format.height = request.sourceHeight;
                format.mode = ColorMode::Rgb;
                if (payload.size() != static_cast<std::size_t>(format.width) * format.height * 3) return 2;
                const ScreenTarget target{request.targetWidth, request.targetHeight, request.pixelAspect,
                                          static_cast<ScreenFit>(request.fit)};
                OpenedImage fitted = FitForScreen(
                    std::make_unique<MemoryImage>(format, std::vector<std::uint8_t>(payload.begin(), payload.end())),
                    target, SayProgress);
                Answer(std::move(fitted.image), fitted.failure, fitted.error);
                break;
            }
            default: return 2;
        }
    } catch (const std::bad_alloc&) {
        // M goes first because it needs no memory, while building the result allocates a string
        // and may fail again.
        SayMemoryShort();
        SayResult(Failure::OutOfMemory, "not enough memory", nullptr);
    }
    return 0;
}

}  // namespace
}  // namespace ham4q::imaging

// The C name and default visibility let a loader find this by name. Meant for one call per
// process: the limit, the handlers and turnedFrom are not put back afterwards.
extern "C" __attribute__((visibility("default"))) int ham4q_vips_serve() { return ham4q::imaging::Serve(); }
