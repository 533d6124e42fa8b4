// Starting a chosen program with an argument vector and watching it until it ends.
#include "framework/runtime/FNExecutable.h"

#include "framework/runtime/FNFileSystem.h"
#include "platform/shell/Shell.h"

// Starts a program through the platform shell and keeps its process id, which the later running
// and terminate calls work on; an id of 0 means that no process is tracked.
CM_DEFINE_CLASS(FNExecutable, FNPath)

bool FNExecutable::launch(const std::vector<std::string>& arguments) {
  std::string program = FNFileSystem::resolveCase(FNFileSystem::nativeText(*this));
  if (program.empty()) return false;
  pid_t started = plat::shell::spawnProgram(program, arguments);
  if (started <= 0) return false;
  pid = started;
  return true;
}

bool FNExecutable::launchOrActivate(const std::vector<std::string>& arguments) {
  if (isRunning()) return true;
  return launch(arguments);
}

bool FNExecutable::isRunning() { return pid > 0 && plat::shell::processRunning(pid); }

bool FNExecutable::terminate() {
  if (pid <= 0) return false;
  bool ok = plat::shell::terminateProcess(pid);
  // The id is dropped whether or not the call succeeded, so a second terminate returns false.
  pid = 0;
  return ok;
}
