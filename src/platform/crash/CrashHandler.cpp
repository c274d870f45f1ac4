/*
 * Writes a JSON crash report when a fatal signal arrives, then lets the signal's default action
 * end the process. Installation does the allocating work early: it creates the folder, records the
 * loaded images and renders the fixed JSON pieces into one Prepared object. The handler formats
 * the rest into a fixed buffer, writes a hidden partial file and links it to its final name. The
 * prepared pointer must be set before handlers are registered, and the handling flag lets one
 * thread report. installForProcess chooses the options for a named process and passes them to
 * install.
 */
#include "platform/crash/CrashHandler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#include "core/TavelinIdentity.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/encoding/Hex.h"
#include "platform/files/FileIO.h"
#include "platform/json/JsonCodec.h"
#include "platform/linux/SysFs.h"

namespace tavelin {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// Frames written to a report; formatReport captures eight more to make up for the handler's own
// frames that it drops.
constexpr std::size_t maxFrames = 128;
// loadedImages stops at this count, which keeps install's writes into Prepared::images in range.
constexpr std::size_t maxImages = 512;
// The path buffers in publish and writeReport add 128 bytes to this for the file name.
constexpr std::size_t maxPath = 4096;
constexpr std::size_t reportCapacity = 256 * 1024;
constexpr std::size_t alternateStackBytes = 64 * 1024;

// One loaded ELF object, covering run-time addresses from low up to but not including high.
// loadBias is what the loader added to the addresses in the file, so an address minus loadBias can
// be looked up in the file's symbols.
struct Image
{
    std::uintptr_t loadBias = 0;
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
};

// Everything the handler reads, made once by install() and never changed afterwards, so the
// handler needs no allocation and no lock.
struct Prepared
{
    // Zero-filled, and install copies text in without a terminator; its length checks leave at
    // least one zero byte at the end of both arrays.
    char folder[maxPath] = {};
    char process[64] = {};
    // The header line up to the timestamp's value; the body's fixed members (model, images).
    std::string headerPrefix;
    // Begins with a member and no comma, and ends without the closing brace; formatReport writes
    // both around it.
    std::string bodyTail;
    Image images[maxImages];
    std::size_t imageCount = 0;
    mode_t fileMode = 0600;
    // Neither buffer is cleared up front: a third of a megabyte of pages that stay untouched (and
    // so not resident, in the root helper as in the application) until a crash writes them. The
    // report is read only as far as it was written.
    char report[reportCapacity];
    // Aligned: the sanitizers unpoison this stack in whole granules whenever a function does not return.
    alignas(16) char alternateStack[alternateStackBytes];
};

// Null until install succeeds. A second install sees it set and returns false.
Prepared* prepared = nullptr;
// Set by the first thread to crash and not cleared again, since the process is ending.
std::atomic<bool> handling {false};

// ---- Async-signal-safe formatting into a fixed buffer ----

class Writer
{
public:
    // The writer adds no terminator. Callers that build a path pass one byte less than the array
    // holds and write the zero themselves.
    Writer(char* buffer, std::size_t capacity)
        : m_buffer(buffer)
        , m_capacity(capacity)
    {
    }
    // Copies what fits and drops the rest, so m_size cannot pass m_capacity and callers need no
    // length checks. With 3 bytes left, "SIGBUS" is stored as "SIG".
    void text(const char* s, std::size_t length)
    {
        const std::size_t room = m_capacity - m_size;
        const std::size_t n = length < room ? length : room;
        std::memcpy(m_buffer + m_size, s, n);
        m_size += n;
    }
    void text(const char* s) { text(s, std::strlen(s)); }
    // Division yields the lowest digit first, so digits are collected and then emitted backwards.
    // The loop runs at least once, so 0 gives "0", and minDigits pads with zeros: 7 with minDigits
    // 2 gives "07". The 24 slots hold the 20 digits of the largest 64-bit value; minDigits must
    // not exceed 24.
    void decimal(std::uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < minDigits);
        while (n > 0)
            text(&digits[--n], 1);
    }
    void hex(std::uint64_t value)
    {
        // Sixteen digits cover 64 bits at four bits each; 255 gives "0xff".
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        text("0x");
        while (n > 0)
            text(&digits[--n], 1);
    }
    std::size_t size() const { return m_size; }
    bool full() const { return m_size == m_capacity; }

private:
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

// Returns literals because the handler calls it, and strsignal is not async-signal-safe.
const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "SIGNAL";
    }
}

const char* signalDescription(int signal)
{
    switch (signal) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating point exception";
    case SIGABRT: return "Abort trap";
    case SIGTRAP: return "Trace/BPT trap";
    case SIGSYS: return "Bad system call";
    default: return "Signal";
    }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), integer arithmetic only.
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 0000-03-01. With years that start in March the leap day comes last, so one
    // formula covers all month lengths.
    days += 719468;
    // An era is 400 years, or 146097 days. Subtracting 146096 from a negative count makes the
    // division round down, which keeps dayOfEra within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Removes the leap days passed so far, so that dividing by 365 gives the year in the era. For
    // 1970-01-01, dayOfEra is 135080 and (135080 - 92 + 3 - 0) / 365 gives 369, leaving dayOfYear
    // 306.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March, and each run of five months from there has 153 days. dayOfYear 306 gives
    // monthIndex 1532 / 153 = 10, then day 306 - 306 + 1 = 1 and month 10 - 9 = 1, so January 1.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the March-based year that began before them, hence the extra
    // one: 369 + 4 * 400 + 1 = 1970.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// "2027-01-15-080000" (file names) or "2027-01-15 08:00:00.00 +0000" (the header).
void writeTime(Writer& out, const timespec& now, bool forFileName)
{
    const std::int64_t seconds = now.tv_sec;
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. Second -1
    // gives day 0 and -1, corrected to day -1 and second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    // decimal takes an unsigned value, so a negative year is written as 0000 instead of wrapping
    // to a huge number.
    out.decimal(static_cast<std::uint64_t>(year < 0 ? 0 : year), 4);
    out.text("-");
    out.decimal(month, 2);
    out.text("-");
    out.decimal(day, 2);
    out.text(forFileName ? "-" : " ");
    const auto hms = static_cast<std::uint64_t>(secondOfDay);
    out.decimal(hms / 3600, 2);
    if (!forFileName)
        out.text(":");
    out.decimal(hms / 60 % 60, 2);
    if (!forFileName)
        out.text(":");
    out.decimal(hms % 60, 2);
    if (!forFileName) {
        out.text(".");
        // Nanoseconds to hundredths of a second: 123456789 gives "12".
        out.decimal(static_cast<std::uint64_t>(now.tv_nsec / 10'000'000), 2);
        out.text(" +0000");
    }
}

std::uintptr_t faultingAddress(const void* context)
{
    // Returns the program counter saved when the signal arrived. Without a context, or on another
    // architecture, it returns 0 and formatReport keeps all captured frames.
    if (!context)
        return 0;
    const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(machine->pc);
#else
    (void)machine;
    return 0;
#endif
}

void writeFrame(Writer& out, std::uintptr_t address)
{
    const Prepared& p = *prepared;
    // Searches the ranges copied at installation, because asking the loader now could block on its
    // lock. With loadBias 0x1000, address 0x1500 is written as imageOffset 1280, in decimal as
    // JSON requires.
    for (std::size_t i = 0; i < p.imageCount; ++i) {
        if (address >= p.images[i].low && address < p.images[i].high) {
            out.text("{\"imageIndex\":");
            out.decimal(i);
            out.text(",\"imageOffset\":");
            out.decimal(address - p.images[i].loadBias);
            out.text("}");
            return;
        }
    }
    // Code outside every image known at start (a library loaded later): the absolute address.
    out.text("{\"imageOffset\":");
    out.decimal(address);
    out.text("}");
}

// Builds two JSON objects on separate lines, a header and a body, by joining literals with the
// pieces made at installation; a JSON library would allocate. Returns the number of bytes stored,
// which cannot exceed the buffer.
std::size_t formatReport(Writer& out, int signal, const siginfo_t* info, const void* context, const timespec& now)
{
    const Prepared& p = *prepared;
    out.text(p.headerPrefix.data(), p.headerPrefix.size());
    writeTime(out, now, false);
    // Closes the timestamp string and header object that headerPrefix left open, then starts the
    // body.
    out.text("\"}\n{\"pid\":");
    out.decimal(static_cast<std::uint64_t>(getpid()));
    out.text(",\"procName\":\"");
    out.text(p.process);
    out.text("\",\"captureTime\":\"");
    writeTime(out, now, false);
    out.text("\",\"exception\":{\"type\":\"");
    out.text(signalName(signal));
    out.text("\",\"signal\":\"");
    out.text(signalName(signal));
    out.text("\"");
    if (info) {
        out.text(",\"code\":");
        // Narrowed to 32 bits first, so a negative code is not sign-extended to 64 bits: -6 is
        // written as 4294967290.
        out.decimal(static_cast<std::uint64_t>(static_cast<std::uint32_t>(info->si_code)));
        // Only a fault the kernel raised has an address; a sent signal carries the sender there.
        if (info->si_code > 0 && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE)) {
            out.text(",\"address\":\"");
            out.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
            out.text("\"");
        }
    }
    out.text("},\"termination\":{\"namespace\":\"SIGNAL\",\"code\":");
    out.decimal(static_cast<std::uint64_t>(signal));
    out.text(",\"indicator\":\"");
    out.text(signalDescription(signal));
    out.text(": ");
    out.decimal(static_cast<std::uint64_t>(signal));
    out.text("\",\"byProc\":\"");
    out.text(p.process);
    out.text("\",\"byPid\":");
    out.decimal(static_cast<std::uint64_t>(getpid()));
    // The report holds one thread, the one running this handler, so its index is 0.
    out.text("},\"faultingThread\":0,\"threads\":[{\"triggered\":true,\"id\":");
    out.decimal(static_cast<std::uint64_t>(syscall(SYS_gettid)));
    out.text(",\"frames\":[");

    void* frames[maxFrames + 8];
    const int captured = backtrace(frames, static_cast<int>(maxFrames + 8));
    // Frames before the faulting instruction belong to this handler and the signal trampoline.
    int first = 0;
    if (const std::uintptr_t pc = faultingAddress(context); pc != 0) {
        for (int i = 0; i < captured; ++i) {
            // The interrupted frame appears with its exact program counter, so equality finds it.
            // A match at index 3 drops frames 0 to 2; with no match, first stays 0 and the trace
            // keeps the handler's frames.
            if (reinterpret_cast<std::uintptr_t>(frames[i]) == pc) {
                first = i;
                break;
            }
        }
    }
    for (int i = first, written = 0; i < captured && written < static_cast<int>(maxFrames); ++i, ++written) {
        if (written > 0)
            out.text(",");
        writeFrame(out, reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    out.text("]}],");
    out.text(p.bodyTail.data(), p.bodyTail.size());
    out.text("}\n");
    return out.size();
}

// Opens the final report file under a name no earlier report holds: "<process>-<time>.ips", or
// with "-1" … "-9" before the extension when reports came within one second.
void publish(const char* partialPath, const timespec& now)
{
    const Prepared& p = *prepared;
    // Attempt 0 uses the plain name and 1 to 9 add a suffix, so ten names are tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        char finalPath[maxPath + 128];
        Writer name(finalPath, sizeof finalPath - 1);
        name.text(p.folder);
        name.text("/");
        name.text(p.process);
        name.text("-");
        writeTime(name, now, true);
        if (attempt > 0) {
            name.text("-");
            name.decimal(static_cast<std::uint64_t>(attempt));
        }
        name.text(".ips");
        finalPath[name.size()] = '\0';
        // link fails with EEXIST instead of replacing a file, so earlier reports are not
        // overwritten, and the final name appears with its full contents at once. Any other error
        // ends the loop, as a new suffix would not cure it.
        if (link(partialPath, finalPath) == 0 || errno != EEXIST)
            break;
    }
    // After a successful link the data stays reachable under the final name. If no link succeeded,
    // this discards the report.
    unlink(partialPath);
}

// Formats the whole report in memory, writes it to the partial file, syncs it and publishes it. It
// uses plain system calls because stdio may allocate or wait for a lock held by the interrupted
// code. If the file cannot be opened, there is no report.
void writeReport(int signal, siginfo_t* info, void* context)
{
    const Prepared& p = *prepared;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);

    char partialPath[maxPath + 128];
    Writer path(partialPath, sizeof partialPath - 1);
    path.text(p.folder);
    // The leading dot hides the unfinished file, and the process id keeps processes that share the
    // folder apart.
    path.text("/.");
    path.text(p.process);
    path.text("-");
    path.decimal(static_cast<std::uint64_t>(getpid()));
    path.text(".partial");
    partialPath[path.size()] = '\0';

    Writer out(prepared->report, sizeof prepared->report);
    const std::size_t length = formatReport(out, signal, info, context, now);

    // O_TRUNC clears a leftover from an earlier process with the same id, and O_NOFOLLOW makes the
    // open fail if the name is a symbolic link. The umask can still remove bits from fileMode.
    const int fd = open(partialPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, p.fileMode);
    if (fd < 0)
        return;
    std::size_t done = 0;
    bool complete = true;
    // write may take fewer bytes than asked, so the loop continues from done. An interrupted call
    // is repeated; any other failure marks the report incomplete, and it is removed instead of
    // published.
    while (done < length) {
        const ssize_t n = write(fd, prepared->report + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Syncing before publish means that the final name is not given to data the disk refused.
    if (fsync(fd) != 0)
        complete = false;
    close(fd);
    if (complete)
        publish(partialPath, now);
    else
        unlink(partialPath);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    bool expected = false;
    if (!handling.compare_exchange_strong(expected, true)) {
        // Another thread is writing its report; the process ends when that one is done.
        for (;;)
            pause();
    }
    writeReport(signal, info, context);
    // The default action ends the process once this handler returns, with the original signal,
    // so a parent or the service manager still sees how it died.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending and takes the
    // default action on return. Without it, a signal sent by another process or by raise would not
    // occur again, and the program would carry on.
    raise(signal);
    errno = savedErrno;
}

// ---- Preparation (ordinary code, run once at start) ----

std::string jsonText(const std::string& value)
{
    // The result includes its quotes and escapes. If dumping fails, an empty JSON string keeps the
    // surrounding object well formed.
    return json::dump(json::Json(value)).value_or("\"\"");
}

// Walks the notes in the image's PT_NOTE segments and returns the GNU build ID as upper-case hex,
// or an empty string when there is none. It reads the mapped image, so addresses are the load
// address plus p_vaddr.
std::string buildIdOf(const dl_phdr_info* info)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const auto* cursor = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        const unsigned char* end = cursor + header.p_memsz;
        while (cursor + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note {};
            // Copied into a local so the read does not depend on the note's alignment.
            std::memcpy(&note, cursor, sizeof note);
            const unsigned char* name = cursor + sizeof note;
            // Name and descriptor are each padded to four bytes: a size of 5 takes 8, a size of 20
            // stays 20.
            const unsigned char* descriptor = name + ((note.n_namesz + 3) & ~3u);
            const unsigned char* next = descriptor + ((note.n_descsz + 3) & ~3u);
            // Stops before reading the name or descriptor of a note that would run past the
            // segment.
            if (next > end)
                break;
            // The name size of 4 counts the terminating zero, which memcmp compares too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
                return encodeHex(std::span<const std::uint8_t>(descriptor, note.n_descsz), true);
            cursor = next;
        }
    }
    return {};
}

// The range is kept for the handler; path and build ID are needed only while install renders the
// image list.
struct ImageRecord
{
    Image range;
    std::string path;
    std::string buildId;
};

// Lists the loaded objects in the loader's order, with the main program first; install relies on
// that to take record 0's build ID as the program's own. In the callback, a nonzero return ends
// the walk and 0 moves to the next object.
std::vector<ImageRecord> loadedImages()
{
    std::vector<ImageRecord> records;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& list = *static_cast<std::vector<ImageRecord>*>(data);
            if (list.size() >= maxImages)
                return 1;
            ImageRecord record;
            std::uintptr_t low = UINTPTR_MAX;
            std::uintptr_t high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD)
                    continue;
                // The range spans all loadable segments. At load address 0x400000, segments at 0
                // (size 0x800) and 0x1000 (size 0x500) give 0x400000 up to 0x401500.
                low = std::min<std::uintptr_t>(low, info->dlpi_addr + header.p_vaddr);
                high = std::max<std::uintptr_t>(high, info->dlpi_addr + header.p_vaddr + header.p_memsz);
            }
            // With no loadable segment, low is still the maximum and high is 0, so the object is
            // skipped.
            if (low >= high)
                return 0;
            record.range = {info->dlpi_addr, low, high};
            record.path = info->dlpi_name ? info->dlpi_name : "";
            // The loader gives the main program an empty name, so its path comes from /proc.
            if (record.path.empty()) {
                std::error_code error;
                record.path = std::filesystem::read_symlink("/proc/self/exe", error).string();
            }
            record.buildId = buildIdOf(info);
            list.push_back(std::move(record));
            return 0;
        },
        &records);
    return records;
}

const char* architecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

std::string systemVersion()
{
    std::string name;
    if (auto release = readFileBounded("/etc/os-release", 64 * 1024)) {
        const std::string key = "PRETTY_NAME=";
        std::size_t at = release->find(key);
        // The key must start a line, so a longer key that ends the same way is not taken for it.
        if (at != std::string::npos && (at == 0 || (*release)[at - 1] == '\n')) {
            // Without a final newline, find returns npos and the length becomes huge; substr then
            // stops at the end of the text.
            name = release->substr(at + key.size(), release->find('\n', at) - at - key.size());
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
        }
    }
    utsname system {};
    // The right-hand side is complete before it is appended, so both tests see the old name.
    // "Example Linux" with release "6.1" gives "Example Linux (6.1)"; with no name it is "Linux
    // 6.1".
    if (uname(&system) == 0)
        name += (name.empty() ? std::string(system.sysname) + " " : std::string(" (")) + system.release
                + (name.empty() ? "" : ")");
    return name.empty() ? "unknown" : name;
}

// Creates the parents and then the folder with the given mode. Errors from the parents need no
// check, because mkdir fails if one is missing.
bool makeFolder(const std::filesystem::path& folder, mode_t mode)
{
    std::error_code error;
    // The folders above a private folder are the user's own too (the application's state folder).
    if (mode == 0700)
        createPrivateFolders(folder.parent_path(), error);
    else
        std::filesystem::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // An existing entry passes the mkdir check, so this confirms that it is a real directory, not
    // a link to one, and that it can be written.
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(folder.c_str(), W_OK) == 0;
}

} // namespace

bool CrashHandler::install(const Options& options)
{
    // Using >= leaves room for the terminating zero: a process name may have at most 63 bytes.
    if (prepared || options.folder.empty() || options.folder.string().size() >= maxPath
        || options.process.size() >= sizeof(Prepared::process))
        return false;
    if (!makeFolder(options.folder, options.readableByAll ? 0755 : 0700))
        return false;

    // Kept for the rest of the process: the handler may run at any moment until it ends.
    auto* p = new Prepared;
    std::memcpy(p->folder, options.folder.c_str(), options.folder.string().size());
    std::memcpy(p->process, options.process.data(), options.process.size());
    p->fileMode = options.readableByAll ? 0644 : 0600;

    const auto images = loadedImages();
    std::string mainBuildId;
    std::string imagesJson = "\"usedImages\":[";
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto& record = images[i];
        // Ranges and JSON entries are stored in the same order, so an imageIndex from writeFrame
        // selects the matching usedImages entry.
        p->images[i] = record.range;
        if (i == 0)
            mainBuildId = record.buildId;
        if (i > 0)
            imagesJson += ",";
        imagesJson += "{\"name\":" + jsonText(std::filesystem::path(record.path).filename().string())
                      + ",\"path\":" + jsonText(record.path) + ",\"uuid\":" + jsonText(record.buildId)
                      + ",\"base\":" + std::to_string(record.range.loadBias)
                      + ",\"size\":" + std::to_string(record.range.high - record.range.loadBias)
                      + ",\"arch\":\"" + architecture() + "\"}";
    }
    imagesJson += "]";
    p->imageCount = images.size();

    p->headerPrefix = "{\"name\":" + jsonText(options.process) + ",\"app_name\":" + jsonText(options.process);
    if (options.bundleID)
        p->headerPrefix += ",\"bundleID\":" + jsonText(*options.bundleID);
    // Ends inside the open timestamp string, where formatReport writes the time of the crash.
    p->headerPrefix += ",\"app_version\":" + jsonText(options.appVersion)
                       + ",\"build_version\":" + jsonText(options.appBuild)
                       + ",\"os_version\":" + jsonText(options.osVersion)
                       + ",\"slice_uuid\":" + jsonText(mainBuildId) + ",\"timestamp\":\"";
    p->bodyTail = options.model ? "\"modelCode\":" + jsonText(*options.model) + "," : "";
    p->bodyTail += imagesJson;

    // backtrace() loads its unwinder on first use, which allocates: do that now, not in the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    // A stack overflow leaves no stack to run the handler on.
    stack_t alternate {};
    alternate.ss_sp = p->alternateStack;
    alternate.ss_size = sizeof p->alternateStack;
    // This applies to the calling thread alone; a thread without an alternate stack runs the
    // handler on its normal one.
    sigaltstack(&alternate, nullptr);

    // Must come before the loop: a signal can arrive right after the first sigaction, and the
    // handler uses this pointer unchecked.
    prepared = p;
    for (const int signal : fatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO passes the fault details and saved registers to the handler; SA_ONSTACK
        // selects the alternate stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    return true;
}

// An absolute XDG_STATE_HOME wins, then home: "/home/u" gives "/home/u/.local/state", followed by
// the bundle ID and "DiagnosticReports". With neither, there is no folder.
std::optional<std::filesystem::path> CrashHandler::userReportFolder(const std::string& home,
                                                                    const std::optional<std::string>& xdgStateHome)
{
    // A relative XDG_STATE_HOME is invalid and ignored, as the base-directory rules ask.
    std::filesystem::path state;
    if (xdgStateHome && !xdgStateHome->empty() && xdgStateHome->front() == '/')
        state = *xdgStateHome;
    else if (!home.empty())
        state = std::filesystem::path(home) / ".local/state";
    else
        return std::nullopt;
    return state / std::string(TavelinIdentity::bundleID) / "DiagnosticReports";
}

std::filesystem::path CrashHandler::helperReportFolder()
{
    return std::filesystem::path("/var/lib") / std::string(TavelinIdentity::helperLabel) / "DiagnosticReports";
}

// Fills the options from the environment and the bundle information, then installs. An override
// variable that is set and not empty decides the folder for either kind of process.
bool CrashHandler::installForProcess(std::string_view process)
{
    Options options;
    options.process = std::string(process);
    // Only this exact name selects the helper's settings; any other is handled as a user's
    // application.
    const bool helper = process == "CorvaneHelper";
    if (const char* overridden = std::getenv(folderVariable); overridden && *overridden) {
        options.folder = overridden;
        options.readableByAll = helper;
    } else if (helper) {
        options.folder = helperReportFolder();
        options.readableByAll = true;
    } else {
        const char* home = std::getenv("HOME");
        const char* state = std::getenv("XDG_STATE_HOME");
        const auto folder = userReportFolder(home ? home : "", state ? std::optional<std::string>(state) : std::nullopt);
        // With no place for reports, no handler is installed and crashes keep their default
        // behaviour.
        if (!folder)
            return false;
        options.folder = *folder;
    }
    const json::Json info = BundleInfo::mainInfoDictionary();
    // A key that is missing, not a string or empty counts as absent, so the fallbacks below cover
    // all three cases.
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = info.find(key);
        if (found == info.end() || !found->is_string() || found->get<std::string>().empty())
            return std::nullopt;
        return found->get<std::string>();
    };
    if (!helper)
        options.bundleID = text("CFBundleIdentifier");
    options.appVersion = text("CFBundleShortVersionString").value_or("unknown");
    options.appBuild = text("CFBundleVersion").value_or("unknown");
    options.osVersion = systemVersion();
    // An empty product name leaves model unset, and the report then omits modelCode.
    if (const auto model = SysFs("/").dmi("product_name"); !model.empty())
        options.model = model;
    return install(options);
}

} // namespace tavelin
