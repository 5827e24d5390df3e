// Starting ham4q-decode for each piece of libvips work, and reading its
// answer.
#include "host/imaging/vips_library.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <utility>

#include "host/imaging/decode_protocol.h"
#include "host/imaging/screen_scaler.h"
#include "host/imaging/vips_formats.h"

// Runs each piece of picture work in a separate helper process, so that a decoder that crashes,
// hangs or runs out of memory ends the helper and not this program. The public functions at the
// end each fill a Request and pass it to RunHelper, which writes it to an anonymous file, spawns
// the helper, follows its messages over a pipe, reaps it and turns what it left into an Answer.
// Pixels come back through a second anonymous file, mapped rather than copied, and the helper's
// standard error through a third. The thread count and the stop check are process-wide atomics,
// read while a request runs.
extern char** environ;

namespace ham4q::imaging {
namespace {

namespace fs = std::filesystem;
using namespace decode;

constexpr const char* kLibraryName = "libham4q-vips.so";
constexpr const char* kHelperName = "ham4q-decode";

// A helper that takes no processor time for this long is stuck; once it
// has said that memory or a thread was refused, sooner.
constexpr auto kIdleLimit = std::chrono::seconds(5);
constexpr auto kIdleLimitShort = std::chrono::seconds(1);
// How long a helper asked to end (SIGABRT, to learn whether memory was
// short) may take before it is killed.
constexpr auto kEndGrace = std::chrono::seconds(2);

std::atomic<int> vipsThreads{0};
// Null means that nothing can stop a helper early. RunHelper calls it on the calling thread at the
// top of each polling round, so it should return quickly.
std::atomic<bool (*)()> stopCheck{nullptr};

// HAM4Q_VIPS_LIBRARY, else beside the running program (the build tree),
// else where the installation puts it relative to the program.
fs::path LibraryPath() {
    // An empty variable counts as unset. The helper program is looked for in the directory of the
    // path returned here, so setting the variable moves both.
    if (const char* given = std::getenv("HAM4Q_VIPS_LIBRARY"); given && *given) return given;
    char self[PATH_MAX];
    // readlink writes no terminating zero, hence the byte held back here and the zero stored at
    // self[n] below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return kLibraryName;
    self[n] = '\0';
    const fs::path directory = fs::path(self).parent_path();
    std::error_code ignored;
    if (fs::exists(directory / kLibraryName, ignored)) return directory / kLibraryName;
    return (directory / HAM4Q_INSTALLED_VIPS_LIBRARY).lexically_normal();
}

// Owns one file descriptor and closes it when it goes; -1 stands for none. It moves but does not
// copy, so that no number is closed twice.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// Above the numbers the helper's descriptors take, so that no dup2 of the
// spawn overwrites another's source.
Descriptor High(int fd) {
    // Takes over fd: the original is closed whether or not the duplicate could be made, and a
    // failed fcntl leaves an empty Descriptor for the caller to test. The duplicate gets the
    // lowest free number from 16 up and is closed on exec.
    if (fd < 0) return {};
    Descriptor moved(fcntl(fd, F_DUPFD_CLOEXEC, 16));
    close(fd);
    return moved;
}

Descriptor Memfd(const char* name) { return High(memfd_create(name, MFD_CLOEXEC)); }

// `name` (relative to the directory `at`) and, for a directory,
// everything in it; with the C library's calls only, which report a
// shortage of memory instead of throwing it from a destructor.
void RemoveTree(int at, const char* name) {
    // Unlinking comes first, so a symbolic link is removed itself and what it points to stays. For
    // a directory unlink fails with EISDIR on Linux or EPERM by POSIX; other errors end the
    // attempt without a report.
    if (unlinkat(at, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    // O_NOFOLLOW makes the open fail if the name has become a symbolic link since the unlink, so
    // the removal stays inside the tree.
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (DIR* directory = fdopendir(fd)) {
        while (const dirent* entry = readdir(directory))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                RemoveTree(fd, entry->d_name);
        // A successful fdopendir takes over fd, and closedir closes it; a second close could hit a
        // descriptor another thread has just opened. The explicit close is for when fdopendir
        // failed.
        closedir(directory);
    } else {
        close(fd);
    }
    unlinkat(at, name, AT_REMOVEDIR);
}

// A temporary directory, removed with everything in it when it goes.
class TempDirectory {
  public:
    TempDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ham4q-decode-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure path_
        // stays empty, which the caller must check and which makes the destructor do nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDirectory() {
        if (!path_.empty()) RemoveTree(AT_FDCWD, path_.c_str());
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The helper's rows, read from the file it wrote them to.
class MappedPicture final : public ImageSource {
  public:
    // Takes over the mapping, which must be exactly size bytes long as munmap gets the same
    // length. The file's descriptor may be closed meanwhile, since a mapping outlives it.
    MappedPicture(ImageFormat format, void* data, std::size_t size) : format_(format), data_(data), size_(size) {}
    ~MappedPicture() override {
        if (size_ > 0) munmap(data_, size_);
    }
    MappedPicture(const MappedPicture&) = delete;
    MappedPicture& operator=(const MappedPicture&) = delete;
    const ImageFormat& Format() const override { return format_; }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        const std::size_t bytes = format_.RowBytes();
        // Rows lie one after another without padding: with 300 bytes a row, row 2 starts at byte
        // 600. Neither row nor the length of out is checked, so the caller must keep row below the
        // height and give room for a whole row.
        std::memcpy(out.data(), static_cast<const std::uint8_t*>(data_) + bytes * static_cast<std::size_t>(row), bytes);
    }

  private:
    ImageFormat format_;
    void* data_;
    std::size_t size_;
};

// Processor time the process has taken, in clock ticks; -1 once it is gone.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // fields are counted from the last closing one. Skipping two characters, ")" and the space,
    // lands on field 3.
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos) return -1;
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    long user = 0, system = 0;
    // state is field 3; utime and stime are 14 and 15.
    for (int at = 3; at <= 15 && fields >> field; ++at) {
        if (at == 14) user = std::atol(field.c_str());
        if (at == 15) system = std::atol(field.c_str());
    }
    return user + system;
}

// At most the last `most` bytes of the file, since the reason for a failure tends to come last: of
// 20000 bytes with a limit of 16384, reading starts at 3616. pread takes its own offset, so where
// the writer left the shared file position does not matter. An empty or unreadable file gives an
// empty string.
std::string ReadWhole(int fd, std::size_t most) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size <= 0) return {};
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    const std::size_t from = size > most ? size - most : 0;
    std::string text(size - from, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), static_cast<off_t>(from));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// payload is only a view: whoever fills it must keep the bytes alive until RunHelper returns.
struct Request {
    RequestHeader header;
    std::string path;
    std::span<const std::uint8_t> payload;
    std::string decoder;  // named in a failure: "the WebP decoder"
};

// Built by position in several places, so the order of the fields matters. A null image goes with
// a failure other than None.
struct Answer {
    std::unique_ptr<ImageSource> image;
    OpenFailure failure = OpenFailure::None;
    std::string error;
    int orientation = 1;  // the EXIF orientation the helper turned the picture from
};

Answer Failed(OpenFailure failure, std::string error) { return {nullptr, failure, std::move(error)}; }

constexpr const char* kNoMemory = "not enough memory for the image";

// The work of `request` done by a helper; `progress` hears its 'P's.
Answer RunHelper(Request request, const std::function<void(int done, int total)>& progress) {
    const fs::path library = LibraryPath();
    const fs::path helper = library.parent_path() / kHelperName;
    if (access(helper.c_str(), X_OK) != 0)
        return Failed(OpenFailure::Unreadable,
                      "libvips support is missing (" + helper.string() + ": " + std::strerror(errno) + ")");

    // A picture named by a descriptor of ours is given to the helper as one
    // of its own.
    Descriptor input;
    // "/proc/self" would mean the helper itself once it opens the path, and our descriptor is not
    // open there. The file is opened anew here and the path rewritten to the number the helper
    // will have it under.
    if (request.path.rfind("/proc/self/fd/", 0) == 0 || request.path.rfind("/dev/fd/", 0) == 0) {
        input = High(open(request.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (input) request.path = "/proc/self/fd/" + std::to_string(kInputFd);
    }
    request.header.threads = vipsThreads.load();
    request.header.addressSpace = AddressSpaceFor(request.header.maxPixels);
    // Taken after the path may have been rewritten above, as the length must match the bytes
    // written below.
    request.header.pathBytes = request.path.size();
    request.header.payloadBytes = request.payload.size();

    Descriptor requestFile = Memfd("ham4q-request"), pixels = Memfd("ham4q-pixels"), messages = Memfd("ham4q-messages");
    int ends[2];
    // The || chain stops at the first failure, so the pipe is not made unless all three files
    // were. Running out of memory or descriptors is thrown as bad_alloc; other causes are reported
    // as text.
    if (!requestFile || !pixels || !messages || pipe2(ends, O_CLOEXEC) != 0) {
        if (errno == ENOMEM || errno == EMFILE || errno == ENFILE) throw std::bad_alloc();
        return Failed(OpenFailure::Unreadable, std::string("cannot start the decoder: ") + std::strerror(errno));
    }
    Descriptor replies = High(ends[0]), replyEnd = High(ends[1]);
    if (!replies || !replyEnd) throw std::bad_alloc();
    // The request is the header, then the path, then the payload, with nothing between them; the
    // two lengths in the header tell where each ends.
    if (!WriteAll(requestFile.get(), &request.header, sizeof request.header) ||
        !WriteAll(requestFile.get(), request.path.data(), request.path.size()) ||
        !WriteAll(requestFile.get(), request.payload.data(), request.payload.size()))
        throw std::bad_alloc();  // an anonymous file refuses only for memory
    // A duplicated descriptor shares its file position, so without this the helper's would stand
    // at the end of what was just written.
    lseek(requestFile.get(), 0, SEEK_SET);

    // Lives until this function returns, after the helper has been reaped, so files a killed
    // helper left behind are removed as well.
    TempDirectory temporary;
    if (temporary.path().empty())
        return Failed(OpenFailure::Unreadable,
                      std::string("cannot make a temporary directory for the decoder: ") + std::strerror(errno));
    std::vector<std::string> environment;
    // The caller's TMPDIR is dropped before ours is added, since with two entries of one name it
    // is uncertain which would be found.
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0) environment.emplace_back(*entry);
    environment.push_back("TMPDIR=" + temporary.path());
    if (!std::getenv("MALLOC_ARENA_MAX")) environment.emplace_back("MALLOC_ARENA_MAX=2");
    std::vector<char*> envp;
    // envp points into the strings of environment, so nothing may be added to that vector from
    // here until the spawn.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string helperPath = helper.string(), libraryPath = library.string();
    char* argv[] = {helperPath.data(), libraryPath.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A path of "-" leaves the helper our standard input; otherwise it gets an empty one and
    // cannot take input meant for this program.
    if (request.path != "-") posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages.get(), 2);
    posix_spawn_file_actions_adddup2(&actions, requestFile.get(), kRequestFd);
    posix_spawn_file_actions_adddup2(&actions, replyEnd.get(), kReplyFd);
    posix_spawn_file_actions_adddup2(&actions, pixels.get(), kPixelsFd);
    if (input) posix_spawn_file_actions_adddup2(&actions, input.get(), kInputFd);
    // Runs after the dup2 actions, whose sources sit at 16 and above and would be closed too early
    // otherwise. It also shuts out descriptors the program holds open without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, kInputFd + 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, helperPath.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the writing end must go: while it is open the pipe has no end of file, and the
    // loop below would not see the helper finish.
    replyEnd.Reset();
    input.Reset();
    if (spawned != 0) {
        if (spawned == ENOMEM || spawned == EAGAIN) throw std::bad_alloc();
        return Failed(OpenFailure::Unreadable, "cannot start " + helperPath + ": " + std::strerror(spawned));
    }

    // Messages until the helper closes its end; it is ended at once when
    // the caller stops, and asked to end when it takes no processor time.
    bool memoryShort = false, stopped = false, stuck = false, answered = false;
    ResultHeader result;
    std::string resultError;
    std::vector<std::uint8_t> buffer;
    using Clock = std::chrono::steady_clock;
    long ticks = CpuTicks(child);
    Clock::time_point lastActive = Clock::now();
    std::optional<Clock::time_point> endAsked;
    for (;;) {
        // Checked before each wait, and a wait lasts at most 20 ms, so a stop takes effect soon
        // even when the helper is silent.
        if (auto stop = stopCheck.load(); stop && stop()) {
            stopped = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd wait{replies.get(), POLLIN, 0};
        const int ready = poll(&wait, 1, 20);
        if (ready > 0) {
            std::uint8_t chunk[4096];
            const ssize_t n = read(replies.get(), chunk, sizeof chunk);
            if (n == 0) break;
            if (n > 0) {
                // A read may end in the middle of a message or bring several, so bytes gather here
                // and the loop below takes them apart by their first byte: 'M' is 1 byte long, 'P'
                // is 9, 'R' is a header and its error text.
                buffer.insert(buffer.end(), chunk, chunk + n);
                lastActive = Clock::now();
            }
            // Whole messages are taken; a part waits for the rest.
            std::size_t at = 0;
            for (;;) {
                if (at >= buffer.size()) break;
                const std::uint8_t tag = buffer[at];
                if (tag == 'M') {
                    memoryShort = true;
                    at += 1;
                } else if (tag == 'P') {
                    // A tag and two 4-byte numbers. If 5 of the 9 bytes have come, they stay in
                    // the buffer until a later read brings the rest. memcpy is used because the
                    // numbers need not be aligned.
                    if (buffer.size() - at < 9) break;
                    std::int32_t done, total;
                    std::memcpy(&done, &buffer[at + 1], 4);
                    std::memcpy(&total, &buffer[at + 5], 4);
                    if (progress) progress(done, total);
                    at += 9;
                } else if (tag == 'R') {
                    if (buffer.size() - at < 1 + sizeof result) break;
                    ResultHeader header;
                    std::memcpy(&header, &buffer[at + 1], sizeof header);
                    // The length is checked before it is trusted: over 4096 the buffer is thrown
                    // away and answered stays false, so the end of the helper is reported as a
                    // failure. A shorter text that has not fully come waits for the next read.
                    if (header.errorBytes > 4096 || buffer.size() - at < 1 + sizeof header + header.errorBytes) {
                        if (header.errorBytes > 4096) at = buffer.size();
                        break;
                    }
                    result = header;
                    resultError.assign(reinterpret_cast<const char*>(&buffer[at + 1 + sizeof header]),
                                       header.errorBytes);
                    answered = true;
                    at += 1 + sizeof header + header.errorBytes;
                } else {
                    at = buffer.size();  // not the helper's language: ignored to the end
                }
            }
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        // An interrupted poll goes on to the time checks below like one that timed out; other
        // errors end the loop.
        if (ready < 0 && errno != EINTR) break;
        const Clock::time_point now = Clock::now();
        if (endAsked) {
            // The child has not been waited for yet, so its number cannot have passed to another
            // process, and repeating the kill each round does no harm.
            if (now - *endAsked > kEndGrace) kill(child, SIGKILL);
            continue;
        }
        // Ticks are only compared for change, so their length does not matter. Either processor
        // time or a message restarts the idle clock: a slow decoder that keeps computing is left
        // alone, while one silent and idle for over 5 seconds, or 1 after an 'M', is ended.
        if (const long nowTicks = CpuTicks(child); nowTicks != ticks) {
            ticks = nowTicks;
            lastActive = now;
        } else if (now - lastActive > (memoryShort ? kIdleLimitShort : kIdleLimit)) {
            stuck = true;
            // SIGABRT lets it look whether memory is short first.
            kill(child, memoryShort ? SIGKILL : SIGABRT);
            endAsked = now;
        }
    }
    int status = 0;
    // Reaps the helper on every way out of the loop, so no zombie stays. Signals only interrupt
    // the wait, and the status is needed below.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) return Failed(OpenFailure::Unreadable, "stopped");

    // Read after the helper has ended, when its standard error is complete. The whole tail is
    // searched for signs of memory shortage, but messages quote only the last lines.
    const std::string said = ReadWhole(messages.get(), 16384);
    const std::string noise = LastLines(said, 3);
    auto withNoise = [&](std::string error) { return noise.empty() ? error : error + " (" + noise + ")"; };
    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // An answer counts only with exit status 0; a helper that answered and then crashed is treated
    // as crashed. An 'M' alone does not spoil a picture that succeeded.
    if (answered && exitedCleanly) {
        // A decoder refused memory or a thread reports its own failure
        // ("Decoder plugin generated an error"): the refusal is the reason.
        if (result.failure == Failure::OutOfMemory || (result.failure != Failure::None && memoryShort))
            return Failed(OpenFailure::OutOfMemory, kNoMemory);
        if (result.failure != Failure::None)
            return Failed(OpenFailure::Unreadable,
                          withNoise(resultError.empty() ? request.decoder + " failed" : resultError));
        ImageFormat format;
        format.width = result.width;
        format.height = result.height;
        format.mode = static_cast<ColorMode>(result.mode);
        std::copy(std::begin(result.red), std::end(result.red), format.red.begin());
        std::copy(std::begin(result.green), std::end(result.green), format.green.begin());
        std::copy(std::begin(result.blue), std::end(result.blue), format.blue.begin());
        // A negative height would turn into a huge size_t, so it is raised to 0 here and refused
        // just below.
        const std::size_t size = format.RowBytes() * static_cast<std::size_t>(std::max(format.height, 0));
        struct stat written {};
        // The file must have exactly the size the header promises, as touching a mapped page past
        // the end of a file raises SIGBUS.
        if (format.width < 1 || format.height < 1 || fstat(pixels.get(), &written) != 0 ||
            static_cast<std::size_t>(written.st_size) != size)
            return Failed(OpenFailure::Unreadable, request.decoder + " gave an incomplete picture");
        void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, pixels.get(), 0);
        if (data == MAP_FAILED) throw std::bad_alloc();
        return {std::make_unique<MappedPicture>(format, data, size), OpenFailure::None, {}, result.orientation};
    }
    // From here on there is no usable answer, and the order of the tests picks the reason: memory
    // comes before a missing library, being stuck or a crash, because a shortage can cause the
    // others. Stuck comes before the signal test, since the signal was then sent from here.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitOutOfMemory)
        return Failed(OpenFailure::OutOfMemory, kNoMemory);
    if (memoryShort || SaysMemoryRanOut(said)) return Failed(OpenFailure::OutOfMemory, kNoMemory);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitNoLibrary)
        return Failed(OpenFailure::Unreadable,
                      "libvips support is missing (" + (noise.empty() ? library.string() : noise) + ")");
    if (stuck) return Failed(OpenFailure::Unreadable, withNoise(request.decoder + " stopped responding"));
    if (WIFSIGNALED(status))
        return Failed(OpenFailure::Unreadable,
                      withNoise(request.decoder + " crashed (" + strsignal(WTERMSIG(status)) + ")"));
    return Failed(OpenFailure::Unreadable,
                  withNoise(request.decoder + " ended without an answer (status " +
                            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"));
}

}  // namespace

// Negative counts become 0. A helper already running keeps the number it was started with.
void SetVipsThreads(int threads) { vipsThreads.store(std::max(threads, 0)); }

void SetVipsStopCheck(bool (*stop)()) { stopCheck.store(stop); }

// Running out of memory is thrown as bad_alloc, while other failures return null with error set;
// success leaves error empty. The payload views the parameter bytes, which lives until the helper
// is done.
std::unique_ptr<ImageSource> DecodeWithVips(std::vector<std::uint8_t> bytes, std::string& error,
                                            const ImageLimits& limits) {
    Request request;
    request.header.job = Job::Decode;
    request.header.maxPixels = limits.maxPixels;
    request.payload = bytes;
    request.decoder = std::string("the ") + NameOf(FormatOf(bytes)) + " decoder";
    Answer answer = RunHelper(std::move(request), {});
    if (answer.failure == OpenFailure::OutOfMemory) throw std::bad_alloc();
    error = answer.error;
    return std::move(answer.image);
}

OpenedImage OpenForScreen(const std::string& path, const ScreenTarget& target, const ImageLimits& limits,
                          const std::function<void(int done, int total)>& progress) {
    Request request;
    request.header.job = Job::Screen;
    request.header.maxPixels = limits.maxPixels;
    request.header.targetWidth = target.width;
    request.header.targetHeight = target.height;
    request.header.pixelAspect = target.pixelAspect;
    request.header.fit = static_cast<std::int32_t>(target.fit);
    request.header.keepOrientation = target.keepOrientation ? 1 : 0;
    request.path = path;
    request.decoder = "the picture's decoder";
    try {
        Answer answer = RunHelper(std::move(request), progress);
        return {std::move(answer.image), answer.failure, std::move(answer.error), answer.orientation};
    } catch (const std::bad_alloc&) {
        return {nullptr, OpenFailure::OutOfMemory, kNoMemory};
    }
}

OpenedImage FitForScreen(std::unique_ptr<ImageSource> source, const ScreenTarget& target,
                         const std::function<void(int done, int total)>& progress) {
    const ImageFormat& format = source->Format();
    // A source already of the target's size is handed back unchanged, without a helper and without
    // looking at pixelAspect.
    if (format.width == target.width && format.height == target.height) return {std::move(source), {}, {}};
    Request request;
    request.header.job = Job::Fit;
    request.header.maxPixels = kMostPixels;
    request.header.sourceWidth = format.width;
    request.header.sourceHeight = format.height;
    request.header.targetWidth = target.width;
    request.header.targetHeight = target.height;
    request.header.pixelAspect = target.pixelAspect;
    request.header.fit = static_cast<std::int32_t>(target.fit);
    request.decoder = "the scaler";
    try {
        RgbImage rgb = ToRgb(*source);
        // Rows are read inside ToRgb, so a row that failed to read shows only afterwards; without
        // this test a damaged picture would go on to be scaled.
        if (!source->RowError().empty()) return {nullptr, OpenFailure::Unreadable, std::string(source->RowError())};
        // Frees the source before the helper starts, so both are not held in memory at once. The
        // reference format dangles from here on, which is why its size was copied into the header
        // first.
        source.reset();
        request.payload = rgb.pixels;  // held until the helper has answered
        Answer answer = RunHelper(std::move(request), progress);
        return {std::move(answer.image), answer.failure, std::move(answer.error)};
    } catch (const std::bad_alloc&) {
        return {nullptr, OpenFailure::OutOfMemory, kNoMemory};
    }
}

// A pixelAspect within 1e-9 of 1, or an empty picture, gives a plain copy without starting a
// helper. Failures return nullopt with error set, except a shortage of memory, which is thrown.
std::optional<RgbImage> ShownAtAspect(const RgbImage& picture, double pixelAspect, std::string& error) {
    if (std::abs(pixelAspect - 1.0) < 1e-9 || picture.width == 0 || picture.height == 0) return picture;
    Request request;
    request.header.job = Job::Aspect;
    request.header.maxPixels = kMostPixels;
    request.header.targetWidth = picture.width;
    request.header.targetHeight = picture.height;
    request.header.pixelAspect = pixelAspect;
    request.payload = picture.pixels;
    request.decoder = "the scaler";
    Answer answer = RunHelper(std::move(request), {});
    if (answer.failure == OpenFailure::OutOfMemory) throw std::bad_alloc();
    if (!answer.image) {
        error = answer.error;
        return std::nullopt;
    }
    const ImageFormat& format = answer.image->Format();
    // The size comes from the helper's answer, not from the picture given, and the rows are copied
    // out because the mapping goes away with answer.
    RgbImage shown{format.width, format.height, std::vector<std::uint8_t>(format.RowBytes() * format.height)};
    for (int y = 0; y < format.height; ++y)
        answer.image->ReadRow(y, std::span(shown.pixels).subspan(format.RowBytes() * y, format.RowBytes()));
    return shown;
}

}  // namespace ham4q::imaging
