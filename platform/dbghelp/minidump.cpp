/*
 * Writes a minidump of the running process and installs the fatal-signal handler that can lead to
 * one. SetUnhandledExceptionFilter first gathers processor and kernel facts into g_prepared, then
 * routes the fatal signals to OnFatalSignal, which passes the filter an exception record and the
 * interrupted context. MiniDumpWriteDump reads the memory map into static buffers, derives modules
 * and stack range from it, computes every offset in advance and then writes front to back through
 * Out. It refuses to run before the preparation or while another dump is being written.
 */
#include "platform/dbghelp/minidump.h"

#include <cpuid.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/base/mutex.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

// Nothing below the preparation allocates, locks or formats through the C library: the writer
// runs inside a signal handler.

namespace {

// ---- prepared state -------------------------------------------------------------------------------

struct Prepared {
  std::uint16_t architecture = 0xFFFF;  // 9: AMD64
  std::uint8_t processors = 0;
  std::uint32_t major = 0, minor = 0, build = 0;
  std::uint32_t vendor[3] = {};
  std::uint32_t version = 0, features = 0, amdFeatures = 0;
  char release[160] = {};  // the kernel's release and version text
};

std::once_flag g_prepareOnce;
Prepared g_prepared;
std::atomic<bool> g_ready{false};

// /proc/self/maps as read at the moment of the dump, and the modules found in it.
constexpr std::size_t kMapsBytes = 1u << 20;
char g_maps[kMapsBytes];
struct Module {
  std::uint64_t base, end;
  // Names are kept as positions in g_maps, so that buffer must stay unchanged until the last name
  // has been written.
  std::uint32_t nameAt, nameLength;  // in g_maps
};
constexpr std::size_t kMaxModules = 1024;
Module g_modules[kMaxModules];
std::atomic<int> g_writing{0};

// Reads one number and steps over a single dot after it, so repeated calls walk through a release
// text: "1.2.3-x" gives 1, 2 and 3. Where no digit stands, the result is 0.
std::uint32_t ParseVersionPart(const char** p) {
  std::uint32_t v = 0;
  while (**p >= '0' && **p <= '9') v = v * 10 + static_cast<std::uint32_t>(*(*p)++ - '0');
  if (**p == '.') ++*p;
  return v;
}

void Prepare() {
  Prepared& p = g_prepared;
#if defined(__x86_64__)
  p.architecture = 9;
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid returns 0 for a leaf the processor lacks; the fields then keep their zeros.
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    // The vendor text is spread over EBX, EDX and ECX in that order, hence the swap of c and d.
    p.vendor[0] = b;
    p.vendor[1] = d;
    p.vendor[2] = c;
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    p.version = a;
    p.features = d;
  }
  if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) p.amdFeatures = d;
#endif
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // The dump stores the count in one byte, so it is clamped to 1..255; a failed sysconf (-1)
  // becomes 1.
  p.processors = static_cast<std::uint8_t>(n < 1 ? 1 : (n > 255 ? 255 : n));
  utsname u{};
  if (uname(&u) == 0) {
    const char* r = u.release;
    p.major = ParseVersionPart(&r);
    p.minor = ParseVersionPart(&r);
    p.build = ParseVersionPart(&r);
    std::size_t at = 0;
    for (const char* part : {static_cast<const char*>(u.release), " ", static_cast<const char*>(u.version)}) {
      // Stops one short of the array, so at most 159 characters are stored and the final zero from
      // the initializer survives for strlen.
      for (; *part && at + 1 < sizeof p.release; ++part) p.release[at++] = *part;
    }
  }
  // Set last, so a dump that sees the flag also sees g_prepared completely filled.
  g_ready.store(true);
}

// ---- output -----------------------------------------------------------------------------------------

class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  bool ok() const { return ok_; }
  // Counts written and still buffered bytes together, which gives the position in the dump
  // whatever has been flushed so far.
  std::uint32_t at() const { return static_cast<std::uint32_t>(written_ + used_); }

  void u8(std::uint8_t v) { bytes(&v, 1); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void zeros(std::size_t n) {
    static const char kZero[64] = {};
    while (n) {
      const std::size_t k = n < sizeof kZero ? n : sizeof kZero;
      bytes(kZero, k);
      n -= k;
    }
  }
  void bytes(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    // A block of 4096 bytes or more bypasses the buffer. What is already buffered must go out
    // first to keep the order.
    if (n >= sizeof buffer_) {
      flush();
      raw(p, n);
      return;
    }
    if (used_ + n > sizeof buffer_) flush();
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
  }
  void flush() {
    if (used_) raw(buffer_, used_);
    used_ = 0;
  }

 private:
  void le(std::uint64_t v, int n) {
    unsigned char b[8];
    // Shifting makes the output little-endian whatever the host's byte order: 0x8201 in 4 bytes
    // becomes 01 82 00 00.
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    bytes(b, static_cast<std::size_t>(n));
  }
  void raw(const char* p, std::size_t n) {
    // Counted even when the write fails, so at() keeps following the layout; failure is reported
    // by ok() alone. Once ok_ is false, later calls write nothing more.
    written_ += n;
    while (n && ok_) {
      // The raw call: the stack is copied as it is, red zones of instrumented frames included.
      const long k = ::syscall(SYS_write, fd_, p, n);
      if (k < 0 && errno == EINTR) continue;
      // A result of 0 also counts as failure, because retrying it could loop forever.
      if (k <= 0) {
        ok_ = false;
        return;
      }
      p += k;
      n -= static_cast<std::size_t>(k);
    }
  }

  int fd_;
  bool ok_ = true;
  std::size_t written_ = 0;
  std::size_t used_ = 0;
  char buffer_[4096];
};

// ---- UTF-16 names -----------------------------------------------------------------------------------

// Decodes one UTF-8 sequence at p (n bytes left); invalid bytes give U+FFFD and advance by one.
std::uint32_t NextCodePoint(const unsigned char*& p, std::size_t& n) {
  const unsigned char c = *p;
  // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
  // sequence.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || static_cast<std::size_t>(extra) >= n) {
    ++p;
    --n;
    return extra == 0 ? c : 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
  // bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
  std::uint32_t v = extra == 0 ? c : (c & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the bytes after it are decoded afresh and a valid
      // character there is not lost.
      ++p;
      --n;
      return 0xFFFD;
    }
    v = (v << 6) | (p[i] & 0x3F);
  }
  p += extra + 1;
  n -= static_cast<std::size_t>(extra) + 1;
  return v > 0x10FFFF ? 0xFFFD : v;
}

// Must count exactly what PutString emits, since the offsets in the dump are computed from it
// before any text is written. An invalid byte counts as one unit.
std::uint32_t Utf16Units(const char* text, std::size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  std::uint32_t units = 0;
  while (length) units += NextCodePoint(p, length) > 0xFFFF ? 2 : 1;
  return units;
}

// MINIDUMP_STRING: byte length, UTF-16 text, a terminating zero unit.
std::uint32_t StringSize(const char* text, std::size_t length) { return 4 + 2 * Utf16Units(text, length) + 2; }

void PutString(Out& out, const char* text, std::size_t length) {
  // The prefix is in bytes and leaves out the terminator: "/a" stores 4, while the whole string
  // takes 4 + 4 + 2 = 10 bytes.
  out.u32(2 * Utf16Units(text, length));
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (length) {
    std::uint32_t v = NextCodePoint(p, length);
    if (v > 0xFFFF) {
      // Splits the value into a surrogate pair. For U+1F600 the remainder is 0xF600; its upper
      // part 0x3D gives D83D and its lower 10 bits, 0x200, give DE00.
      v -= 0x10000;
      out.u16(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      out.u16(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.u16(static_cast<std::uint16_t>(v));
    }
  }
  out.u16(0);
}

// ---- /proc/self/maps ------------------------------------------------------------------------------------

std::size_t ReadMaps() {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  // Without the map there are no modules and no stack range, but the dump is still written with
  // its other streams.
  if (fd < 0) return 0;
  std::size_t used = 0;
  // The kernel may deliver the map in pieces, so reading goes on until the end. One byte is kept
  // back for the zero that stops Hex and the line parser; a longer map is cut.
  while (used < kMapsBytes - 1) {
    const ssize_t k = ::read(fd, g_maps + used, kMapsBytes - 1 - used);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    used += static_cast<std::size_t>(k);
  }
  ::close(fd);
  g_maps[used] = '\0';
  return used;
}

std::uint64_t Hex(const char*& p) {
  std::uint64_t v = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') v = v * 16 + static_cast<std::uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
    else break;
  }
  return v;
}

struct MapLine {
  std::uint64_t start = 0, end = 0, offset = 0;
  bool readable = false;
  const char* path = nullptr;  // null for an anonymous mapping
  std::size_t pathLength = 0;
};

// Parses the line at p and moves p to the next line; false at the end.
bool NextMapLine(const char*& p, const char* limit, MapLine* line) {
  // For the line "1000-3000 r--p 00000000 08:01 42 /a" the steps below give start 0x1000, end
  // 0x3000, readable, offset 0 and the path "/a".
  if (p >= limit || !*p) return false;
  const char* eol = p;
  while (eol < limit && *eol && *eol != '\n') ++eol;
  *line = MapLine();
  const char* q = p;
  line->start = Hex(q);
  if (*q == '-') ++q;
  line->end = Hex(q);
  while (q < eol && *q == ' ') ++q;
  line->readable = q < eol && *q == 'r';
  while (q < eol && *q != ' ') ++q;  // permissions
  while (q < eol && *q == ' ') ++q;
  line->offset = Hex(q);
  for (int field = 0; field < 2; ++field) {  // device and inode
    while (q < eol && *q == ' ') ++q;
    while (q < eol && *q != ' ') ++q;
  }
  while (q < eol && *q == ' ') ++q;
  // Only names starting with a slash count as files, so entries such as [stack] keep a null path.
  // The path runs to the line's end and may therefore contain blanks.
  if (q < eol && *q == '/') {
    line->path = q;
    line->pathLength = static_cast<std::size_t>(eol - q);
  }
  p = eol < limit && *eol == '\n' ? eol + 1 : eol;
  return true;
}

// The modules (file-backed mappings from offset 0 to the file's last consecutive mapping).
int FindModules(std::size_t mapsLength) {
  int count = 0;
  const char* p = g_maps;
  const char* limit = g_maps + mapsLength;
  MapLine line;
  while (NextMapLine(p, limit, &line)) {
    // Skipping an anonymous mapping leaves the last module open, so a later mapping of the same
    // file still extends it.
    if (!line.path) continue;
    if (count > 0) {
      Module& last = g_modules[count - 1];
      if (last.nameLength == line.pathLength && std::memcmp(g_maps + last.nameAt, line.path, line.pathLength) == 0) {
        // With /a mapped at 1000-2000 from offset 0 and at 2000-5000 from offset 1000, the module
        // becomes 1000-5000.
        if (line.end > last.end) last.end = line.end;
        continue;
      }
    }
    // A new module has to begin at file offset 0. When the table is full, further modules are left
    // out, though the last one can still grow.
    if (line.offset != 0 || count == static_cast<int>(kMaxModules)) continue;
    g_modules[count++] = {line.start, line.end, static_cast<std::uint32_t>(line.path - g_maps),
                          static_cast<std::uint32_t>(line.pathLength)};
  }
  return count;
}

// The stack bytes to keep: from below the red zone under sp up to 64 KiB, within sp's mapping.
void StackRange(std::size_t mapsLength, std::uint64_t sp, std::uint64_t* low, std::uint64_t* size) {
  *low = 0;
  *size = 0;
  const char* p = g_maps;
  MapLine line;
  while (NextMapLine(p, g_maps + mapsLength, &line)) {
    // If no readable mapping holds sp, the size stays 0 and the dump carries no stack bytes.
    if (sp < line.start || sp >= line.end || !line.readable) continue;
    // Clipping to the mapping keeps the later copy away from unmapped addresses. In a mapping
    // 0x10000-0x40000, sp 0x3F000 gives 0x3EF80 up to the end, 4224 bytes, while sp 0x30000 gives
    // the full 65536.
    std::uint64_t from = sp >= line.start + 128 ? sp - 128 : line.start;
    std::uint64_t to = from + 65536 < line.end ? from + 65536 : line.end;
    *low = from;
    *size = to - from;
    return;
  }
}

// ---- the thread's context (AMD64 CONTEXT, 1232 bytes) -----------------------------------------------

constexpr std::size_t kContextBytes = 1232;

void PutAt(unsigned char* ctx, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) ctx[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t MakeContext(const ucontext_t* uc, unsigned char* ctx) {
  std::memset(ctx, 0, kContextBytes);
#if defined(__x86_64__)
  const greg_t* g = uc->uc_mcontext.gregs;
  PutAt(ctx, 48, 0x0010000B, 4);  // CONTEXT_AMD64 | CONTROL | INTEGER | FLOATING_POINT
  // The kernel packs CS, GS and FS into one register slot, 16 bits each from the low end.
  const std::uint64_t segs = static_cast<std::uint64_t>(g[REG_CSGSFS]);
  PutAt(ctx, 56, segs & 0xFFFF, 2);          // SegCs
  PutAt(ctx, 64, (segs >> 16) & 0xFFFF, 2);  // SegGs
  PutAt(ctx, 62, (segs >> 32) & 0xFFFF, 2);  // SegFs
  PutAt(ctx, 68, static_cast<std::uint64_t>(g[REG_EFL]), 4);
  // CONTEXT's register order, which differs from that of gregs. Slot i lies at 120 + 8 * i, so RSP
  // (i = 4) lands at 152 and R15 ends right before RIP at 248.
  const int order[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
  for (int i = 0; i < 16; ++i) PutAt(ctx, 120 + 8 * static_cast<std::size_t>(i), static_cast<std::uint64_t>(g[order[i]]), 8);
  PutAt(ctx, 248, static_cast<std::uint64_t>(g[REG_RIP]), 8);
  // The pointer may be null; the floating-point area then stays zero.
  if (uc->uc_mcontext.fpregs) {
    PutAt(ctx, 52, uc->uc_mcontext.fpregs->mxcsr, 4);
    std::memcpy(ctx + 256, uc->uc_mcontext.fpregs, 512);  // the FXSAVE area
  }
  return static_cast<std::uint64_t>(g[REG_RSP]);
#else
  (void)uc;
  return 0;
#endif
}

// ---- the fatal-signal filter -----------------------------------------------------------------------------

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
vek::Mutex g_installLock;
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
// Runs parallel to kSignals: entry i holds the action that was in force for kSignals[i] before the
// installation.
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
bool g_installed GUARDED_BY(g_installLock) = false;
std::atomic<long> g_inFilter{0};
char g_altStack[1 << 16];

int SignalSlot(int sig) {
  for (int i = 0; i < static_cast<int>(sizeof kSignals / sizeof kSignals[0]); ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  // Taken before any other call, because the system calls below may overwrite the errno of the
  // failing code.
  const int savedErrno = errno;
  const int slot = SignalSlot(sig);
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  const long tid = ::syscall(SYS_gettid);
  long idle = 0;
  // The first thread to replace 0 with its id runs the filter. Without a filter nothing is claimed
  // and the signal goes straight on to the earlier action.
  if (filter && !g_inFilter.compare_exchange_strong(idle, tid)) {
    // Another thread is writing its dump and will end the process.
    for (;;) ::pause();
  }
  LONG verdict = EXCEPTION_CONTINUE_SEARCH;
  if (filter) {
    EXCEPTION_RECORD record;
    record.ExceptionCode = static_cast<DWORD>(sig);
    record.ExceptionFlags = static_cast<DWORD>(info ? info->si_code : 0);
    record.ExceptionAddress = info ? info->si_addr : nullptr;
    record.Errno = savedErrno;
    EXCEPTION_POINTERS pointers;
    pointers.ExceptionRecord = &record;
    pointers.ContextRecord = context;
    verdict = filter(&pointers);
  }
  // _exit ends the process without exit handlers or stdio flushing, which could hang in a crashed
  // process. The status follows the shell convention: signal 11 gives 139.
  if (verdict == EXCEPTION_EXECUTE_HANDLER) ::_exit(128 + sig);
  // Let the handler from before (or the default action) take the signal.
  if (slot >= 0) ::sigaction(sig, &g_previous[slot], nullptr);
  g_inFilter.store(0);
  // A real fault (positive si_code) occurs again when the handler returns and its instruction is
  // repeated, this time under the restored action. A sent signal or an abort would not repeat, so
  // it is raised again; being blocked here, it arrives after the return.
  if (!info || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
}

}  // namespace

namespace win {

void PrepareMiniDumpWriter() { std::call_once(g_prepareOnce, Prepare); }

// Writes the digits without a terminator and returns their count; out needs room for up to 20.
// Digits come out lowest first, so 305 is collected as 5, 0, 3 and then reversed; the do loop
// makes 0 give one digit.
int FormatDecimal(unsigned long long value, char* out) {
  char digits[21];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace win

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  // Done before any handler is installed, because the preparation is not meant to run inside a
  // signal.
  win::PrepareMiniDumpWriter();
  vek::MutexLock lock(g_installLock);
  const LPTOP_LEVEL_EXCEPTION_FILTER old = g_filter.exchange(filter);
  // Replacing one filter by another leaves the handlers alone. Installing them again would save
  // OnFatalSignal itself in g_previous, and passing a signal on would then lead back here.
  if (filter && !g_installed) {
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK moves the handler to the registered alternate stack, so an overflow of the normal
    // stack can still be handled.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
      ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
  } else if (!filter && g_installed) {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
      ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
  }
  return old;
}

BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, int file, MINIDUMP_TYPE, 
                       const MINIDUMP_EXCEPTION_INFORMATION* exceptionParam, const void*, const void*) {
  if (file < 0) return FALSE;
  // Map, registers and stack are all read from the calling process, so no other process id is
  // accepted.
  if (processId != static_cast<DWORD>(::getpid())) return FALSE;
  (void)process;
  if (!g_ready.load()) return FALSE;
  // One dump at a time: the buffers are shared.
  int idle = 0;
  // A second caller is turned away rather than made to wait, since blocking in a signal handler
  // could hang the process.
  if (!g_writing.compare_exchange_strong(idle, 1)) return FALSE;

  // getcontext below may return twice (for a context resumed; this one never is): the two values
  // read after it stay out of registers.
  const EXCEPTION_POINTERS* const volatile pointers = exceptionParam ? exceptionParam->ExceptionPointers : nullptr;
  const volatile bool withException = pointers && pointers->ExceptionRecord;
  ucontext_t own;
  const ucontext_t* uc = pointers ? static_cast<const ucontext_t*>(pointers->ContextRecord) : nullptr;
  // Without a context from a signal, the caller's own registers are captured, so the dump shows
  // the thread at this point.
  if (!uc) {
    ::getcontext(&own);
    uc = &own;
  }
  const DWORD threadId = exceptionParam && exceptionParam->ThreadId ? exceptionParam->ThreadId
                                                                    : static_cast<DWORD>(::syscall(SYS_gettid));

  // Static to spare the small signal stack; g_writing keeps two dumps from sharing it.
  static unsigned char context[kContextBytes];
  const std::uint64_t sp = MakeContext(uc, context);
  const std::size_t mapsLength = ReadMaps();
  const int modules = FindModules(mapsLength);
  std::uint64_t stackLow = 0, stackSize = 0;
  StackRange(mapsLength, sp, &stackLow, &stackSize);
  const Prepared& sys = g_prepared;
  const std::size_t releaseLength = std::strlen(sys.release);

  // Layout.
  const std::uint32_t streams = withException ? 5 : 4;
  const std::uint32_t directoryAt = 32;
  // Each offset is the previous block's offset plus its size, so this order must match the order
  // of the writes below. With an exception stream the system information starts at 32 + 60 = 92,
  // without it at 80.
  const std::uint32_t systemAt = directoryAt + 12 * streams;
  const std::uint32_t systemSize = 56;
  const std::uint32_t releaseAt = systemAt + systemSize;
  const std::uint32_t exceptionAt = releaseAt + StringSize(sys.release, releaseLength);
  const std::uint32_t exceptionSize = withException ? 168 : 0;
  const std::uint32_t threadsAt = exceptionAt + exceptionSize;
  const std::uint32_t threadsSize = 4 + 48;
  const std::uint32_t contextAt = threadsAt + threadsSize;
  const std::uint32_t memoryAt = contextAt + kContextBytes;
  const std::uint32_t memorySize = 4 + 16;
  const std::uint32_t modulesAt = memoryAt + memorySize;
  const std::uint32_t modulesSize = 4 + 108 * static_cast<std::uint32_t>(modules);
  std::uint32_t namesAt = modulesAt + modulesSize;
  std::uint32_t stackAt = namesAt;
  // The stack bytes come last, behind all module names, whose sizes are summed here.
  for (int i = 0; i < modules; ++i) stackAt += StringSize(g_maps + g_modules[i].nameAt, g_modules[i].nameLength);

  // Offsets in the dump count from the first byte written here, so the descriptor should stand at
  // the start of an empty file.
  Out out(file);
  // Header.
  out.u32(MD_SIGNATURE);
  out.u32(0xA793);
  out.u32(streams);
  out.u32(directoryAt);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(::time(nullptr)));
  out.u64(0);
  // Directory.
  auto entry = [&out](std::uint32_t type, std::uint32_t size, std::uint32_t rva) {
    out.u32(type);
    out.u32(size);
    out.u32(rva);
  };
  entry(MD_SYSTEM_INFO_STREAM, systemSize, systemAt);
  if (withException) entry(MD_EXCEPTION_STREAM, exceptionSize, exceptionAt);
  entry(MD_THREAD_LIST_STREAM, threadsSize, threadsAt);
  entry(MD_MEMORY_LIST_STREAM, memorySize, memoryAt);
  entry(MD_MODULE_LIST_STREAM, modulesSize, modulesAt);
  // System information.
  out.u16(sys.architecture);
  out.u16(0);
  out.u16(0);
  out.u8(sys.processors);
  out.u8(0);
  out.u32(sys.major);
  out.u32(sys.minor);
  out.u32(sys.build);
  out.u32(0x8201);  // Linux
  out.u32(releaseAt);
  out.u16(0);
  out.u16(0);
  out.u32(sys.vendor[0]);
  out.u32(sys.vendor[1]);
  out.u32(sys.vendor[2]);
  out.u32(sys.version);
  out.u32(sys.features);
  out.u32(sys.amdFeatures);
  PutString(out, sys.release, releaseLength);
  // Exception.
  if (withException) {
    const EXCEPTION_RECORD& r = *pointers->ExceptionRecord;
    out.u32(threadId);
    out.u32(0);
    out.u32(r.ExceptionCode);
    out.u32(r.ExceptionFlags);
    out.u64(0);
    out.u64(reinterpret_cast<std::uintptr_t>(r.ExceptionAddress));
    out.u32(1);  // one parameter: errno
    out.u32(0);
    out.u64(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.Errno)));
    // The record has 15 parameter slots; one was written above and 14 are filled with zeros. That
    // brings the stream to the 168 bytes the layout reserved.
    out.zeros(14 * 8);
    out.u32(kContextBytes);
    out.u32(contextAt);
  }
  // The thread.
  out.u32(1);
  out.u32(threadId);
  out.u32(0);
  out.u32(0);
  out.u32(0);
  out.u64(0);
  out.u64(stackLow);
  out.u32(static_cast<std::uint32_t>(stackSize));
  out.u32(stackAt);
  out.u32(kContextBytes);
  out.u32(contextAt);
  out.bytes(context, kContextBytes);
  // Memory: the stack.
  out.u32(1);
  // The same address, size and offset as in the thread entry, so both refer to one copy of the
  // stack.
  out.u64(stackLow);
  out.u32(static_cast<std::uint32_t>(stackSize));
  out.u32(stackAt);
  // Modules.
  out.u32(static_cast<std::uint32_t>(modules));
  for (int i = 0; i < modules; ++i) {
    const Module& m = g_modules[i];
    out.u64(m.base);
    const std::uint64_t size = m.end - m.base;
    out.u32(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
    out.u32(0);
    out.u32(0);
    out.u32(namesAt);
    // Fills the rest of the entry: the fields above take 24 bytes, and these 84 complete the 108
    // per module counted in modulesSize.
    out.zeros(52 + 8 + 8 + 8 + 8);
    // Advances by the size PutString will produce, so the names must be written in this same
    // module order.
    namesAt += StringSize(g_maps + m.nameAt, m.nameLength);
  }
  for (int i = 0; i < modules; ++i) PutString(out, g_maps + g_modules[i].nameAt, g_modules[i].nameLength);
  out.flush();
  // The stack, straight from memory.
  if (stackSize) out.bytes(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(stackLow)), stackSize);
  out.flush();
  // Comparing the position with the computed end catches a layout that disagrees with what was
  // written, beside any failed write.
  const bool ok = out.ok() && out.at() == stackAt + stackSize;
  // Released only after the last use of the shared buffers.
  g_writing.store(0);
  return ok ? TRUE : FALSE;
}
