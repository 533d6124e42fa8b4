/*
 * Moves an unreadable settings file out of the way and queues a message about it for the program
 * to show. A free name is picked first, then the file and its companions are renamed, and the
 * outcome goes both to standard error and to a list guarded by one mutex. A separate call drains
 * that list, so a failure can be recorded well before there is a window to show it in.
 */
#include "platform/system/SetAside.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace plat::sys {
namespace {

std::mutex& notesLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& notes() {
  static std::vector<std::string> list;
  return list;
}

// UTC to the second, and a count when that name is taken already.
std::string freeName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  std::string name = path + ".bad-" + stamp;
  // The name has to be free because rename replaces an existing target. A second file set aside
  // within the same second gets "-2" after the stamp, the next one "-3".
  for (int i = 2; i < 1000; ++i) {
    if (std::FILE* taken = std::fopen(name.c_str(), "rb")) {
      std::fclose(taken);
      name = path + ".bad-" + stamp + "-" + std::to_string(i);
      continue;
    }
    break;
  }
  return name;
}

}  // namespace

std::string setAsideDamagedFile(const std::string& path, const std::vector<std::string>& companions) {
  const std::string aside = freeName(path);
  std::string note;
  const bool moved = std::rename(path.c_str(), aside.c_str()) == 0;
  if (moved) {
    // Companions follow the main file's new name, so "a.db-wal" becomes "a.db.bad-<stamp>-wal";
    // their rename results are ignored.
    for (const std::string& suffix : companions) std::rename((path + suffix).c_str(), (aside + suffix).c_str());
    note = "The settings file \"" + path + "\" could not be read. It was moved to \"" + aside +
           "\" and the default settings are used.";
  } else {
    note = "The settings file \"" + path + "\" could not be read, nor moved aside. The default settings are used.";
  }
  std::fprintf(stderr, "%s\n", note.c_str());
  std::lock_guard<std::mutex> held(notesLock());
  notes().push_back(note);
  return moved ? aside : std::string();
}

std::vector<std::string> takeSetAsideNotes() {
  std::lock_guard<std::mutex> held(notesLock());
  std::vector<std::string> taken;
  // Swapping under the lock empties the shared list in the same step, so a note is handed out
  // once.
  taken.swap(notes());
  return taken;
}

}  // namespace plat::sys
