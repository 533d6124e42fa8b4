// Shell: standard folders, the trash, shortcuts, programs and mount tables on Linux.
#include "platform/shell/Shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/system/ModulePath.h"
#include "platform/system/StateFolder.h"

extern char** environ;

namespace plat::shell {

namespace {

// A variable set to the empty string falls back just like an unset one.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// The last character is kept, so "/" stays "/".
std::string stripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so repeated calls end at a folder
// that exists.
std::string parentOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string leafOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Creates missing ancestors first by calling itself on the parent, and stops climbing at the first
// path that exists. Returns 0 or an errno value; an existing non-folder gives ENOTDIR.
int makeFolders(const std::string& path) {
  if (path.empty()) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  int up = makeFolders(parentOf(path));
  if (up) return up;
  // EEXIST is accepted because another process may have made the folder since the stat above.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

// The trash record stores the path percent-encoded, as file URLs do.
std::string percentEncode(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      // Works byte by byte: a blank becomes %20, and a two-byte UTF-8 character becomes two
      // escapes.
      std::snprintf(buf, sizeof(buf), "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands, so "50%" survives unchanged.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Mount tables escape blanks and a few other bytes as three octal digits.
std::string unescapeMount(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      // Base 8: "\040" is 32, a blank.
      out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A file that cannot be opened and an empty first line both give an empty string.
std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

}  // namespace

std::string userDataFolder() { return stripSlash(plat::sys::stateFolder()); }
std::string temporaryFolder() { return stripSlash(envOr("TMPDIR", "/tmp")); }

// The folder of the module that holds the address; when that is unknown, the folder of the running
// executable, and empty if that cannot be read either.
std::string moduleFolder(const void* address) {
  const std::string module = plat::sys::moduleFilePath(address);
  if (!module.empty()) return parentOf(module);
  char self[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for the one added below.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return {};
  self[n] = 0;
  return parentOf(self);
}

std::string systemFolder() {
  struct stat st;
  if (stat("/usr/lib/x86_64-linux-gnu", &st) == 0) return "/usr/lib/x86_64-linux-gnu";
  return "/usr/lib";
}

// XDG_DATA_HOME wins over HOME; with neither set the result is empty, which moveToTrash answers
// with ENOENT.
std::string trashFolder() {
  std::string home = envOr("HOME", "");
  std::string data = envOr("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share");
  return data.empty() ? std::string() : stripSlash(data) + "/Trash";
}

// Returns 0 or an errno value. The path must be absolute because restoreFromTrash later moves the
// file back to exactly what the record says.
int moveToTrash(const std::string& absolutePath, std::string* trashedName) {
  if (absolutePath.empty() || absolutePath[0] != '/') return EINVAL;
  struct stat st;
  // lstat looks at the link itself, so a symbolic link can be trashed even when its target is
  // gone.
  if (lstat(absolutePath.c_str(), &st) != 0) return errno;
  std::string trash = trashFolder();
  if (trash.empty()) return ENOENT;
  if (int e = makeFolders(trash + "/files")) return e;
  if (int e = makeFolders(trash + "/info")) return e;
  // Without the strip, "/a/b/" would give an empty leaf instead of "b".
  std::string leaf = leafOf(stripSlash(absolutePath));
  std::string base = leaf;
  std::string ext;
  size_t dot = leaf.find_last_of('.');
  // A leading dot does not start an extension. A second "a.txt" becomes "a.2.txt", while a second
  // ".profile" becomes ".profile.2".
  if (dot != std::string::npos && dot > 0) {
    base = leaf.substr(0, dot);
    ext = leaf.substr(dot);
  }
  // The record is created exclusively first, so two deletions of the same
  // name never claim one slot.
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = n == 1 ? leaf : base + "." + std::to_string(n) + ext;
    std::string info = trash + "/info/" + candidate + ".trashinfo";
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    std::string body = "[Trash Info]\nPath=" + percentEncode(absolutePath) + "\nDeletionDate=" + date + "\n";
    bool ok = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    close(fd);
    std::string destination = trash + "/files/" + candidate;
    // rename cannot cross file systems; such a move ends here with EXDEV and the file stays where
    // it was.
    if (!ok || rename(absolutePath.c_str(), destination.c_str()) != 0) {
      // errno is saved before unlink can overwrite it. Removing the record frees the name for a
      // later attempt.
      int e = ok ? errno : EIO;
      unlink(info.c_str());
      return e;
    }
    if (trashedName) *trashedName = candidate;
    return 0;
  }
  // Reached only when the plain name and the numbers 2 to 9999 are all taken.
  return EEXIST;
}

int restoreFromTrash(const std::string& trashedName) {
  // The name is joined to the trash's "info" and "files" folders, so it must be a single path
  // component.
  if (trashedName.empty() || trashedName.find('/') != std::string::npos || trashedName == "..") return EINVAL;
  std::string trash = trashFolder();
  std::string info = trash + "/info/" + trashedName + ".trashinfo";
  std::ifstream in(info);
  if (!in) return ENOENT;
  std::string line, original;
  while (std::getline(in, line))
    if (line.rfind("Path=", 0) == 0) original = percentDecode(line.substr(5));
  if (original.empty() || original[0] != '/') return EINVAL;
  struct stat st;
  // rename would silently replace an existing file, so an occupied original path is refused, even
  // if only a dangling link sits there.
  if (lstat(original.c_str(), &st) == 0) return EEXIST;
  // The original's parent folder is not created again; if it is gone, this returns ENOENT.
  if (rename((trash + "/files/" + trashedName).c_str(), original.c_str()) != 0) return errno;
  // The record goes last, so a restore that failed can be tried again.
  unlink(info.c_str());
  return 0;
}

// The target text is stored as given and need not exist; a relative one is read from the link's
// folder.
int createShortcut(const std::string& target, const std::string& linkPath) {
  return symlink(target.c_str(), linkPath.c_str()) == 0 ? 0 : errno;
}

// Follows one link only, and answers false for a path that is not a link.
bool resolveShortcut(const std::string& linkPath, std::string& target) {
  char buffer[PATH_MAX];
  ssize_t n = readlink(linkPath.c_str(), buffer, sizeof(buffer) - 1);
  if (n <= 0) return false;
  buffer[n] = 0;
  target = buffer;
  // A link "/a/b" holding "c" gives "/a/c". Any ".." in the text is left in place.
  if (target[0] != '/') target = parentOf(linkPath) + "/" + target;
  return true;
}

namespace {
// Returns the child's pid, or -1 with the reason in *error. The caller owns the child and has to
// reap it through one of the wait calls below.
pid_t spawnWith(const std::string& program, const std::vector<std::string>& arguments, bool ownGroup, int* error) {
  // The array borrows the strings of program and arguments, which outlive the spawn call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid; endProcessGroup depends on that
    // equality.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  // A name with a slash is used as a path, a bare name is searched in PATH. The error comes back
  // as the return value, not in errno.
  int e = program.find('/') != std::string::npos
              ? posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ)
              : posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error) *error = e;
  return e == 0 ? pid : -1;
}
}  // namespace

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments, int* error) {
  return spawnWith(program, arguments, false, error);
}

pid_t spawnProgramWithOutput(const std::string& program, const std::vector<std::string>& arguments, int* outputFd,
                             int* error) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the programs started here, apart from the copy made
  // as standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = errno;
    return -1;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's copy.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int e = program.find('/') != std::string::npos
                    ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                    : posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, a reader would never see end of file after the child
  // exits.
  close(fds[1]);
  if (error) *error = e;
  if (e != 0) {
    close(fds[0]);
    return -1;
  }
  // Reads give EAGAIN while the child has written nothing, so a caller can poll without blocking.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  if (outputFd) *outputFd = fds[0];
  else close(fds[0]);
  return pid;
}

// Gives the exit code 0 to 255, -1 while the program still runs (only without wait), and -2 for a
// bad pid, a death by signal or a child already reaped. A finished child is reaped here, so its
// code can be had once.
int processExitStatus(pid_t pid, bool wait) {
  if (pid <= 0) return -2;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return -1;
  if (r != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

namespace {
std::string& desktopOpenerProgram() {
  static std::string program;
  return program;
}
}  // namespace

void setDesktopOpener(const std::string& program) { desktopOpenerProgram() = program; }

namespace {
pid_t startDesktopOpener(const std::string& target, bool ownGroup) {
  if (target.empty()) return -1;
  // "--" is not understood by xdg-open; a leading "-" is made harmless by a "./" prefix instead.
  std::string argument = target[0] == '-' ? "./" + target : target;
  const std::string& opener = desktopOpenerProgram();
  // The target travels as one argument with no shell between, so blanks and quotes in it need no
  // escaping.
  return spawnWith(opener.empty() ? "xdg-open" : opener, {argument}, ownGroup, nullptr);
}
}  // namespace

// True means that the opener was started, not that it managed to open the target.
bool openInDesktop(const std::string& target) { return startDesktopOpener(target, false) > 0; }

pid_t openInDesktopGroup(const std::string& target) { return startDesktopOpener(target, true); }

bool leaderRunning(pid_t leader) {
  if (leader <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves an ended leader unreaped, so its id stays its group's until endProcessGroup.
  if (waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  // With WNOHANG, waitid succeeds even when nothing has ended and leaves si_pid at 0, which is why
  // info starts zeroed.
  return info.si_pid == 0;
}

// Takes the pid from openInDesktopGroup. Signals go to the negative id and so reach the whole
// group, but only the leader is waited for and reaped; the result tells whether this call reaped
// it.
bool endProcessGroup(pid_t leader) {
  if (leader <= 0) return false;
  // The leader is ours and unreaped, so its id still names its group alone.
  if (leaderRunning(leader)) kill(-leader, SIGTERM);
  int status = 0;
  // A program that does not stop within 2 s of being asked is made to.
  for (int i = 0; i < 2000; ++i) {
    const pid_t r = waitpid(leader, &status, WNOHANG);
    if (r == leader) return true;
    // Typically ECHILD: the leader was already reaped elsewhere, so its id may no longer be
    // signalled.
    if (r < 0 && errno != EINTR) return false;
    // One millisecond, so the 2000 rounds make up the two seconds.
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  kill(-leader, SIGKILL);
  pid_t r;
  do {
    // This wait may block because SIGKILL cannot be caught or ignored.
    r = waitpid(leader, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r == leader;
}

// An ended child is reaped by this question, after which processExitStatus can only answer -2; ask
// that one first when the exit code matters.
bool processRunning(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) return false;
  // ECHILD means that the pid is no child of ours or was reaped before; signal 0 delivers nothing
  // and only tests for the process.
  if (r < 0 && errno == ECHILD) return kill(pid, 0) == 0;
  return r == 0;
}

bool terminateProcess(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, SIGTERM) != 0) return false;
  int status = 0;
  // Blocks until the child has ended, with no time limit and no SIGKILL to follow, unlike
  // endProcessGroup.
  waitpid(pid, &status, 0);
  return true;
}

std::vector<MountEntry> parseMountTable(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    MountEntry e;
    // Lines with fewer than three fields are skipped, and the mount options after them are
    // ignored.
    if (!(fields >> e.device >> e.mountPoint >> e.fsType)) continue;
    // Unescaping comes after the split, since a decoded blank would break a field in two:
    // "/media/My\040Disk" is one field and becomes "/media/My Disk".
    e.device = unescapeMount(e.device);
    e.mountPoint = unescapeMount(e.mountPoint);
    out.push_back(e);
  }
  return out;
}

std::string readMountTable() {
  std::ifstream in("/proc/self/mounts");
  std::ostringstream text;
  // Files under /proc report size 0, so the text is streamed to its end instead of being sized
  // first.
  text << in.rdbuf();
  return text.str();
}

bool isPseudoFileSystem(const std::string& t) {
  static const char* const pseudo[] = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs",
                                       "pstore", "debugfs", "tracefs", "mqueue", "hugetlbfs", "configfs", "fusectl",
                                       "bpf", "autofs", "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs"};
  for (const char* p : pseudo)
    if (t == p) return true;
  return false;
}

bool isSystemMount(const MountEntry& e) {
  if (isPseudoFileSystem(e.fsType)) return true;
  for (const char* tree : {"/proc", "/sys", "/dev"}) {
    const size_t n = std::strlen(tree);
    // The tree must end at a component boundary: "/dev/shm" matches "/dev", "/development" does
    // not.
    if (e.mountPoint.compare(0, n, tree) == 0 && (e.mountPoint.size() == n || e.mountPoint[n] == '/')) return true;
  }
  return false;
}

// The file system type decides first; only for the remaining types is the device looked up. The
// root folder is a parameter, so another tree can stand in for the kernel's block folder.
int classifyVolume(const MountEntry& e, const std::string& sysBlockRoot) {
  static const char* const network[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs", "ncpfs"};
  for (const char* n : network)
    if (e.fsType == n) return kNetwork;
  if (e.fsType == "tmpfs" || e.fsType == "ramfs") return kRam;
  if (e.fsType == "iso9660" || e.fsType == "udf") return kOptical;
  if (e.device.rfind("/dev/", 0) == 0) {
    std::string dev = e.device.substr(5);
    // A partition's disk is the name without its partition number (sdb1 -> sdb, nvme0n1p2 -> nvme0n1).
    for (int attempt = 0; attempt < 2 && !dev.empty(); ++attempt) {
      // The flag belongs to the whole disk. For "sdb1" the first round reads nothing, the digits
      // are stripped, and the second round reads it under "sdb".
      std::string flag = readFirstLine(sysBlockRoot + "/" + dev + "/removable");
      if (!flag.empty()) return flag[0] == '1' ? kRemovable : kFixed;
      while (!dev.empty() && std::isdigit(static_cast<unsigned char>(dev.back()))) dev.pop_back();
      if (!dev.empty() && dev.back() == 'p' && dev.find("nvme") == 0) dev.pop_back();
    }
  }
  // A device outside /dev, or one whose flag cannot be read, counts as fixed.
  return kFixed;
}

std::string volumeLabel(const std::string& device, const std::string& byLabelRoot) {
  DIR* dir = opendir(byLabelRoot.c_str());
  if (!dir) return {};
  char wanted[PATH_MAX];
  std::string label;
  // Both sides are resolved to real paths because the label entries are links and the device may
  // be one too. If the device does not resolve, the label stays empty.
  if (realpath(device.c_str(), wanted)) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      char resolved[PATH_MAX];
      std::string link = byLabelRoot + "/" + entry->d_name;
      if (realpath(link.c_str(), resolved) && std::strcmp(resolved, wanted) == 0) {
        // udev escapes blanks and other bytes as \xNN.
        std::string raw = entry->d_name;
        for (size_t i = 0; i < raw.size(); ++i) {
          if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            // "\x20" gives a blank; the index then skips the three characters after the backslash.
            label += static_cast<char>(std::strtol(raw.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
          } else {
            label += raw[i];
          }
        }
        break;
      }
    }
  }
  closedir(dir);
  return label;
}

bool mountOf(const std::vector<MountEntry>& table, const std::string& path, MountEntry& out) {
  size_t best = 0;
  bool found = false;
  for (const MountEntry& e : table) {
    const std::string& m = e.mountPoint;
    // The slash after the prefix keeps "/media/usb2/a" from counting as inside "/media/usb".
    bool inside = m == "/" || path == m || (path.size() > m.size() && path.compare(0, m.size(), m) == 0 && path[m.size()] == '/');
    // The longest mount point wins. On a tie the later entry does, because a later mount on the
    // same folder covers the earlier one.
    if (inside && m.size() >= best) {
      best = m.size();
      out = e;
      found = true;
    }
  }
  return found;
}

}  // namespace plat::shell
#include <poll.h>
#include <pthread.h>

namespace plat::shell {

// A second start while the thread runs returns true and keeps the first callback and context.
bool MountWatcher::start(Callback changed, void* ctx) {
  if (thread) return true;
  if (pipe2(wakeFds, O_CLOEXEC) != 0) return false;
  // Set before the thread is created, because the thread reads them without a lock.
  callback = changed;
  context = ctx;
  pthread_t t;
  if (pthread_create(&t, nullptr, &MountWatcher::run, this) != 0) {
    close(wakeFds[0]);
    close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
    return false;
  }
  thread = t;
  return true;
}

// Must be called from a thread other than the watcher's, since it joins that one; once it returns,
// the callback no longer runs. Calling it again does nothing.
void MountWatcher::stop() {
  if (!thread) return;
  char byte = 1;
  // One byte makes the pipe readable and so ends the endless poll in run.
  ssize_t ignored = write(wakeFds[1], &byte, 1);
  (void)ignored;
  pthread_join(static_cast<pthread_t>(thread), nullptr);
  thread = 0;
  // Closed only after the join, as the thread polls these descriptors until it ends.
  close(wakeFds[0]);
  close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}

void* MountWatcher::run(void* raw) {
  auto* self = static_cast<MountWatcher*>(raw);
  // The kernel flags the mounts file with POLLPRI on every change of the table.
  int fd = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  for (;;) {
    pollfd fds[2] = {{self->wakeFds[0], POLLIN, 0}, {fd, POLLPRI, 0}};
    // If the mounts file could not be opened, only the pipe is polled: no change is reported, but
    // stop still works.
    int n = poll(fds, fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[0].revents & POLLIN)) break;
    if (fd >= 0 && (fds[1].revents & (POLLPRI | POLLERR))) {
      lseek(fd, 0, SEEK_SET);
      char scratch[4096];
      while (read(fd, scratch, sizeof(scratch)) > 0) {
      }
      // Runs on the watcher's thread and gets only the context; the text read above is thrown
      // away, so a callback that needs the table reads it itself. Changes in quick succession may
      // arrive as one call.
      self->callback(self->context);
    }
  }
  if (fd >= 0) close(fd);
  return nullptr;
}

}  // namespace plat::shell
