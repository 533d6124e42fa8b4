// The desktop services the framework's file layer needs: standard folders,
// the freedesktop trash, symbolic-link shortcuts, starting programs with an
// argument vector, and the mount table.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace plat::shell {

// Standard folders, without a final separator; empty when unknown.
std::string userDataFolder();   // the per-user state folder
std::string temporaryFolder();  // $TMPDIR or /tmp
std::string moduleFolder(const void* addressInModule);
std::string systemFolder();     // where the system's shared libraries live

// Moves a file or folder into the user's trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) with its ".trashinfo" record. Answers 0 or an errno
// value. `trashedName` receives the name used inside the trash.
int moveToTrash(const std::string& absolutePath, std::string* trashedName = nullptr);
// Puts a trashed entry back where its record says it came from; 0 or errno.
// Refuses (EEXIST) when something now occupies that place.
int restoreFromTrash(const std::string& trashedName);
std::string trashFolder();

// Shortcuts are symbolic links; 0 or errno.
int createShortcut(const std::string& target, const std::string& linkPath);
// The link's target made absolute against the link's folder; false when the
// path is no symbolic link.
bool resolveShortcut(const std::string& linkPath, std::string& target);

// Starts `program` (an absolute path, or a name looked up in PATH) with the
// arguments as separate words; no shell is involved. Answers the process id,
// or -1 with `error` set.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments, int* error = nullptr);
// As spawnProgram, with the program's standard output on a pipe: `outputFd` gets the
// non-blocking, close-on-exec read end, which the caller closes.
pid_t spawnProgramWithOutput(const std::string& program, const std::vector<std::string>& arguments, int* outputFd,
                             int* error = nullptr);
// The exit status of a process started here once it ended (waiting for it with `wait`);
// -1 while it runs, -2 when it died of a signal or is not ours.
int processExitStatus(pid_t pid, bool wait);
// Opens a file, folder or URL in the desktop's program ("xdg-open").
bool openInDesktop(const std::string& target);
// As openInDesktop, the program started as a process group of its own, left unreaped for
// endProcessGroup; answers the group's leader, or -1.
pid_t openInDesktopGroup(const std::string& target);
// Whether a group's leader started here still runs (an ended one stays unreaped).
bool leaderRunning(pid_t leader);
// Ends what still runs of the group (SIGTERM) and reaps its leader; false when it is not ours.
bool endProcessGroup(pid_t leader);
// The program openInDesktop starts with the target as its one argument; empty text goes back to
// "xdg-open" (tests put a stand-in there).
void setDesktopOpener(const std::string& program);
// True while the process runs; collects its exit status once it ended.
bool processRunning(pid_t pid);
bool terminateProcess(pid_t pid);

// One line of a mount table.
struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string fsType;
};
std::vector<MountEntry> parseMountTable(const std::string& text);
std::string readMountTable();  // the text of /proc/self/mounts
// Whether a file-system type is a kernel pseudo file system (never a volume).
bool isPseudoFileSystem(const std::string& fsType);
// Whether a mount is the system's rather than a place a user browses: a pseudo file system, or
// anything mounted inside the kernel's own trees /proc, /sys and /dev (shared memory, cgroup
// hierarchies), whatever its type.
bool isSystemMount(const MountEntry& entry);

// Volume kinds with the framework's bit values.
enum VolumeKind : int { kFixed = 2, kRemovable = 4, kOptical = 8, kRam = 16, kNetwork = 32 };
// `sysBlockRoot` is normally "/sys/block".
int classifyVolume(const MountEntry& entry, const std::string& sysBlockRoot = "/sys/block");
// The label of a device from /dev/disk/by-label (empty when none).
std::string volumeLabel(const std::string& device, const std::string& byLabelRoot = "/dev/disk/by-label");
// The mount entry whose mount point holds `path` (the longest match).
bool mountOf(const std::vector<MountEntry>& table, const std::string& path, MountEntry& out);

}  // namespace plat::shell
namespace plat::shell {

// Calls `changed` from its own thread whenever the kernel reports a change of
// the mount table. Stopping joins the thread.
class MountWatcher {
 public:
  using Callback = void (*)(void* context);
  MountWatcher() = default;
  ~MountWatcher() { stop(); }
  MountWatcher(const MountWatcher&) = delete;
  MountWatcher& operator=(const MountWatcher&) = delete;
  bool start(Callback changed, void* context);
  void stop();
  bool running() const { return thread != 0; }

 private:
  static void* run(void* self);
  unsigned long thread = 0;
  int wakeFds[2] = {-1, -1};
  Callback callback = nullptr;
  void* context = nullptr;
};

}  // namespace plat::shell