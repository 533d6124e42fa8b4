// The crash-log writer: the fault handlers and the report they append.
#include "framework/runtime/FCrashLog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>


namespace {

// Everything the handler reads is prepared at installation, in fixed buffers, so the
// handler itself needs no allocation and no lock.
constexpr size_t kPathSize = 4096;
// previous uses the same index as this table, so installing, restoring and handing on a signal
// pair it with its saved action by position.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

char programPath[kPathSize];
// The log's path in one of two buffers: a new place is prepared in the other one and then
// published, so a fault at any moment finds a whole path.
char logNames[2][kPathSize];
std::atomic<char*> logName{logNames[0]};
char moduleText[256] = "";
char versionText[128] = "Uninitialized";
char buildText[128] = "";
char stampText[64] = "";
uint32_t stampValue = 0;
long utcOffsetSeconds = 0;
std::atomic<bool> installed{false};
struct sigaction previous[kSignalCount];
// A fault caused by an exhausted stack leaves no room for a handler there, so the handler runs on
// this memory instead.
alignas(16) char alternateStack[64 * 1024];
stack_t previousStack;

// Null counts as empty text. Longer text is cut to size - 1 bytes and the result always ends with
// a zero, so size must be at least 1.
void copyText(char* to, size_t size, const char* from) {
  if (!from) from = "";
  size_t n = std::strlen(from);
  if (n >= size) n = size - 1;
  std::memcpy(to, from, n);
  to[n] = 0;
}

// One report line, formatted without the C library's formatter.
class Line {
 public:
  // Text beyond the buffer is dropped, so long lines are cut rather than overrun.
  Line& text(const char* s) {
    if (!s) return *this;
    while (*s && used < sizeof buffer) buffer[used++] = *s++;
    return *this;
  }
  // Digits are gathered lowest first and put out in reverse. The width only pads: 0x1A2 with width
  // 8 gives 000001A2, and a longer value keeps all its digits. The loop body runs at least once,
  // so zero still prints one digit.
  Line& hex(uint64_t value, int width, bool upper = true) {
    char digits[16];
    int n = 0;
    do {
      const int d = static_cast<int>(value & 0xF);
      digits[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
      value >>= 4;
    } while (value && n < 16);
    for (int i = n; i < width; ++i) put('0');
    while (n) put(digits[--n]);
    return *this;
  }
  Line& dec(int64_t value, int width = 0) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // The smallest int64_t has no positive counterpart, so one is added before negating and again
    // after the conversion to unsigned. For -5 this is -(-4) = 4, then 5.
    uint64_t magnitude = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (negative) put('-');
    for (int i = n; i < width; ++i) put('0');
    while (n) put(digits[--n]);
    return *this;
  }
  // Continues after a partial write and retries an interrupted one; another failure drops the
  // rest. The buffer is emptied either way, so the same Line can be filled again.
  void writeTo(int fd) {
    size_t done = 0;
    while (done < used) {
      const ssize_t n = ::write(fd, buffer + done, used - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      done += static_cast<size_t>(n);
    }
    used = 0;
  }

 private:
  void put(char c) {
    if (used < sizeof buffer) buffer[used++] = c;
  }
  char buffer[1024];
  size_t used = 0;
};

// Reads memory that may not be mapped: the kernel reports a bad address instead of faulting.
bool readMemory(uint64_t address, void* out, size_t size) {
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
  // The kernel may copy only part of a range that runs into an unmapped page. A short count is
  // treated as failure, so callers use the output only when it is completely filled.
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

struct CodeName {
  uint32_t code;
  const char* name;
};

// Translates a signal into a Windows exception code and name. The signal alone decides, except for
// SIGILL and SIGFPE, where the kernel's si_code tells the causes apart.
CodeName codeOf(int signal, int code) {
  switch (signal) {
    case SIGSEGV: return {0xC0000005, "ACCESS_VIOLATION"};
    case SIGBUS: return {0xC0000006, "IN_PAGE_ERROR"};
    // An abort (a failed check, an unhandled C++ exception) ends the program as a fatal exit.
    case SIGABRT: return {0x40000015, "FATAL_APP_EXIT"};
    case SIGILL:
      return code == ILL_PRVOPC ? CodeName{0xC0000096, "PRIV_INSTRUCTION"}
                                : CodeName{0xC000001D, "ILLEGAL_INSTRUCTION"};
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return {0xC0000094, "INT_DIVIDE_BY_ZERO"};
        case FPE_INTOVF: return {0xC0000095, "INT_OVERFLOW"};
        case FPE_FLTDIV: return {0xC000008E, "FLT_DIVIDE_BY_ZERO"};
        case FPE_FLTOVF: return {0xC0000091, "FLT_OVERFLOW"};
        case FPE_FLTUND: return {0xC0000093, "FLT_UNDERFLOW"};
        case FPE_FLTRES: return {0xC000008F, "FLT_INEXACT_RESULT"};
        case FPE_FLTSUB: return {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"};
        default: return {0xC0000090, "FLT_INVALID_OPERATION"};
      }
    default: return {0, "UNKNOWN"};
  }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. The
  // steps then split the days into 400-year eras of 146097 days, years and months. Day 0 becomes
  // 719468: era 4, year 369 of the era, day 306 of that year, hence 1 January 1970.
  days += 719468;
  // Division truncates toward zero, so negative days are shifted first to round down: -1 gives era
  // -1, not 0.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year counted from March, so they belong to the next civil year.
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

void writeReport(int fd, int signal, const siginfo_t* info, const ucontext_t* context) {
  static const char kRule[] = "===================================================================";
  static const char kDash[] = "-------------------------------------------------------------------";
  Line line;
  line.text("\r\n").text(kRule).text("\r\n").writeTo(fd);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t local = static_cast<int64_t>(now.tv_sec) + utcOffsetSeconds;
  int64_t days = local / 86400, seconds = local % 86400;
  // A time before 1970 leaves a negative remainder. For -1 this gives second 86399 of day -1.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int64_t year;
  int month, day;
  civilFromDays(days, year, month, day);
  line.text(moduleText).text(" Version ").text(versionText).text(" Build ").text(buildText).text(" - ");
  line.dec(day).text(".").dec(month).text(".").dec(year, 4).text(" ");
  // Only the minutes are padded: second 32700 of the day prints as 9:05.
  line.dec(seconds / 3600).text(":").dec((seconds / 60) % 60, 2).text("\r\n").writeTo(fd);
  line.text(kDash).text("\r\n").writeTo(fd);

  if (stampText[0]) {
    line.text("Timestamp is ").hex(stampValue, 8, false).text(" (").text(stampText).text(")");
    line.text("\r\n").text(programPath).text("\r\n").text(kDash).text("\r\n").writeTo(fd);
  }

  const CodeName name = codeOf(signal, info ? info->si_code : 0);
  line.text("Exception code: ").hex(name.code, 8).text(" ").text(name.name).text("\r\n").writeTo(fd);
  const uint64_t faultAddress = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  line.text("Fault address:  ").hex(faultAddress, 16).text(" ").text(moduleText).writeTo(fd);

  // Without a context both stay zero, and the stack walk below prints no frame.
  uint64_t rip = 0, rbp = 0;
  if (context) {
    const greg_t* r = context->uc_mcontext.gregs;
    auto reg = [&](const char* label, int index) {
      line.text(label).hex(static_cast<uint64_t>(r[index]), 16).text(" ");
    };
    line.text("\r\n").writeTo(fd);
    line.text("\r\nRegisters:\r\n").writeTo(fd);
    reg("RAX=", REG_RAX), reg("RBX=", REG_RBX), reg("RCX=", REG_RCX), reg("RDX=", REG_RDX);
    line.text("\r\n").writeTo(fd);
    reg("RSI=", REG_RSI), reg("RDI=", REG_RDI), reg("R8= ", REG_R8), reg("R9= ", REG_R9);
    line.text("\r\n").writeTo(fd);
    reg("RBP=", REG_RBP), reg("RIP=", REG_RIP), reg("RSP=", REG_RSP), reg("Flags=", REG_EFL);
    line.text("\r\n").writeTo(fd);
    rip = static_cast<uint64_t>(r[REG_RIP]);
    rbp = static_cast<uint64_t>(r[REG_RBP]);

    line.text("\r\nBytes at RIP:\r\n").writeTo(fd);
    uint8_t bytes[32];
    if (readMemory(rip, bytes, sizeof bytes)) {
      for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 16; ++i) line.hex(bytes[row * 16 + i], 2, false).text(i < 15 ? " " : "");
        line.text("\r\n").writeTo(fd);
      }
    } else {
      line.text("(not readable)\r\n").writeTo(fd);
    }
  }

  // Frame-pointer walk; every read goes through the kernel, so a broken chain ends the walk.
  line.text("\r\nCall stack:\r\n").text("Address           Frame\r\n").writeTo(fd);
  // With frame pointers on x86-64, the word at RBP holds the caller's RBP and the next word holds
  // the return address. Each step prints the current pair before reading further, so the faulting
  // address is listed even when the chain is unusable.
  uint64_t pc = rip, frame = rbp;
  for (int depth = 0; depth < 64 && pc; ++depth) {
    line.hex(pc, 16).text("  ").hex(frame, 16).text("\r\n").writeTo(fd);
    uint64_t saved[2];
    if (frame == 0 || (frame & 7) || !readMemory(frame, saved, sizeof saved)) break;
    // The stack grows downward, so a caller's frame lies at a higher address. Demanding a strict
    // rise also keeps a looping chain from repeating.
    if (saved[0] <= frame) break;
    pc = saved[1];
    frame = saved[0];
  }
  line.text("\r\n").writeTo(fd);
}

size_t indexOf(int signal) {
  for (size_t i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == signal) return i;
  // The handler is set only for signals in the table, so this fallback merely completes the
  // function.
  return 0;
}

void crashHandler(int signal, siginfo_t* info, void* rawContext) {
  // The calls below may change errno, which the interrupted code could still be about to read.
  const int savedErrno = errno;
  const char* log = logName.load();
  if (log[0]) {
    // Appending keeps earlier reports in the same log.
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      writeReport(fd, signal, info, static_cast<const ucontext_t*>(rawContext));
      ::fsync(fd);
      ::close(fd);
    }
  }
  // Hand the fault on: with the previous action back in place the faulting instruction runs
  // again and ends the process the way it would have without the writer.
  sigaction(signal, &previous[indexOf(signal)], nullptr);
  // A signal sent by kill, raise or abort has no faulting instruction to run again, so it is
  // raised anew. It is blocked while this handler runs and reaches the restored action once the
  // handler returns.
  if (info && info->si_code <= 0) raise(signal);  // sent, not raised by an instruction
  errno = savedErrno;
}

}  // namespace

std::string crashLogNameFor(const char* path) {
  std::string name = path ? path : "";
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  const bool dotInLeaf = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  // "/opt/app.exe" becomes "/opt/app.LOG", while "/opt/app.so", with two characters, becomes
  // "/opt/app.so.LOG". A dot in a folder name, as in "/opt/v1.beta/app", does not count as an
  // extension.
  if (dotInLeaf && name.size() - dot - 1 >= 3) return name.substr(0, dot + 1) + "LOG";
  return name + ".LOG";
}

void setCrashLogTexts(const char* moduleName, const char* version, const char* build) {
  copyText(moduleText, sizeof moduleText, moduleName);
  copyText(versionText, sizeof versionText, version ? version : "Uninitialized");
  copyText(buildText, sizeof buildText, build);
}

bool installCrashLogFor(const char* path) {
  if (!path || !*path || installed.load()) return false;
  copyText(programPath, sizeof programPath, path);
  char* name = logName.load() == logNames[0] ? logNames[1] : logNames[0];
  copyText(name, kPathSize, crashLogNameFor(path).c_str());
  logName.store(name);
  // A name given earlier through setCrashLogTexts is kept; otherwise the program's file name heads
  // the report.
  if (!moduleText[0]) {
    const char* leaf = std::strrchr(programPath, '/');
    copyText(moduleText, sizeof moduleText, leaf ? leaf + 1 : programPath);
  }
  struct stat info{};
  // An empty stamp makes the report leave out the timestamp block, so a failed stat must not leave
  // the text of an earlier installation.
  stampText[0] = 0;
  if (::stat(programPath, &info) == 0) {
    stampValue = static_cast<uint32_t>(info.st_mtime);
    char text[64];
    tm parts{};
    const time_t stamp = info.st_mtime;
    if (localtime_r(&stamp, &parts) && asctime_r(&parts, text)) {
      // asctime_r ends its text with a line feed, which would break the report's line.
      text[std::strcspn(text, "\n")] = 0;
      copyText(stampText, sizeof stampText, text);
    }
  }
  const time_t now = time(nullptr);
  tm localParts{};
  // Taken now because localtime_r is not meant for signal handlers; the report only adds this
  // offset to the clock.
  utcOffsetSeconds = localtime_r(&now, &localParts) ? localParts.tm_gmtoff : 0;

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  // An alternate stack belongs to the calling thread alone; sigaltstack does not set one for the
  // others.
  sigaltstack(&stack, &previousStack);
  struct sigaction action{};
  action.sa_sigaction = &crashHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // The handlers go in only after the texts, the log path and the stack are ready, since a fault
  // may arrive right after the first one.
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previous[i]);
  installed.store(true);
  return true;
}

bool installCrashLog() {
  char path[kPathSize];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return false;
  // readlink adds no ending zero, so one byte was held back for it.
  path[n] = 0;
  return installCrashLogFor(path);
}

void uninstallCrashLog() {
  // The exchange lets only one call restore the saved actions; a repeated call does nothing.
  if (!installed.exchange(false)) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  sigaltstack(&previousStack, nullptr);
  char* name = logName.load() == logNames[0] ? logNames[1] : logNames[0];
  // An empty name makes the handler skip the report and crashLogFileName return an empty text.
  name[0] = 0;
  logName.store(name);
}

bool placeCrashLogIn(const char* folder) {
  if (!installed.load() || !folder || !*folder) return false;
  // The folder is made here, outside any fault, so the handler only has to open its file.
  std::string made;
  for (const char* c = folder; *c; ++c) {
    made += *c;
    // Looks one character ahead to find the end of each path part: "/a/b" makes "/a" and then
    // "/a/b". A folder already there keeps its mode.
    if ((c[1] == '/' || c[1] == 0) && !made.empty() && made != "/") {
      if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  // Derived from the program path, not from the current log, so repeated moves keep the same file
  // name.
  std::string leaf = crashLogNameFor(programPath);
  leaf = leaf.substr(leaf.find_last_of('/') + 1);
  std::string target = std::string(folder);
  if (target.back() != '/') target += '/';
  target += leaf;
  // A path that does not fit is refused, not cut, and the log stays where it was.
  if (target.size() >= kPathSize) return false;
  char* name = logName.load() == logNames[0] ? logNames[1] : logNames[0];
  copyText(name, kPathSize, target.c_str());
  logName.store(name);
  return true;
}

bool isCrashLogInstalled() { return installed.load(); }

// The pointer leads into one of the two name buffers. The second change of place after this call
// writes into that buffer again, so a caller who needs the path for longer should copy it.
const char* crashLogFileName() { return logName.load(); }
