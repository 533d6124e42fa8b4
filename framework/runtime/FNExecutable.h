// FNExecutable: a program the user chose (a sample editor, say), started with
// an argument vector and watched while it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "framework/runtime/FNPath.h"

class FNExecutable : public FNPath {
 public:
  CM_DECLARE_CLASS(FNExecutable, FNPath)

  FNExecutable() = default;
  explicit FNExecutable(const FNPath& program) : FNPath(program) {}
  // A copy names the same program but has not started it.
  FNExecutable(const FNExecutable& other) : FNPath(other) {}
  // The program is left running: closing the instrument must not cost the
  // user unsaved work in another program.
  ~FNExecutable() override = default;

  // Each argument reaches the program as one word, whatever quotes it holds.
  bool launch(const std::vector<std::string>& arguments);
  // Starts the program unless the one started before still runs.
  bool launchOrActivate(const std::vector<std::string>& arguments);
  bool isRunning();
  bool terminate();
  pid_t processId() const { return pid; }

 private:
  pid_t pid = 0;
};
