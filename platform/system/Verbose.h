// The process's verbose switch: when on, the program tells on standard error why it does what a
// user or a test cannot see from outside (what asked it to quit, which JACK client lost its
// server). Off unless the program turns it on; safe from any thread but the audio thread.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace plat::sys {

inline std::atomic<bool>& verboseSwitch() {
  static std::atomic<bool> on{false};
  return on;
}

inline void setVerbose(bool on) { verboseSwitch().store(on, std::memory_order_relaxed); }
inline bool isVerbose() { return verboseSwitch().load(std::memory_order_relaxed); }

// One line "<topic>: <text>" on standard error when verbose.
[[gnu::format(printf, 2, 3)]] inline void sayVerbose(const char* topic, const char* format, ...) {
  if (!isVerbose()) return;
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "%s: %s\n", topic, text);
  std::fflush(stderr);
}

}  // namespace plat::sys
