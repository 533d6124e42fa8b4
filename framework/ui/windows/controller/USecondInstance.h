// USecondInstance: one running start of a program per user. The first start owns a per-user
// UNIX socket named after the application; a later start finds it there, hands its command
// line over and gives up. Texts that arrive reach the frame window as message 1066 carrying a
// text number, which the frame's handler trades for the text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/system/Handle.h"

class USecondInstance {
 public:
  // The frame's message for a handed-over command line: the text number in the low word of
  // wParam, 0 in lParam.
  static constexpr uint32_t kHandOverMessage = 0x0400 + 42;
  // The longest command line the first start takes; anything longer is refused whole.
  static constexpr size_t kMaxText = 511;

  enum class Claim { kFirst, kHandedOver, kUnavailable };

  USecondInstance() = default;
  USecondInstance(const USecondInstance&) = delete;
  USecondInstance& operator=(const USecondInstance&) = delete;
  ~USecondInstance() { stop(); }

  // Where the application's socket lives: $XDG_RUNTIME_DIR, else the state folder. The name is
  // the application's, made a legal file name; empty when the path would not fit a socket.
  static std::string socketPath(const char* applicationName, const std::string& stateFolder);

  // Another start listening at the path gets the command line (nothing for an empty one) and
  // the answer is kHandedOver. Otherwise this start takes the path over (a stale socket left by
  // a start that died is removed) and answers kFirst; kUnavailable when neither works.
  Claim claim(const std::string& path, const std::string& commandLine);
  // After kFirst: a thread takes the texts of later starts and posts them to the frame.
  bool start(plat::ui::Hwnd frame);
  // Stops listening and removes the socket; safe to call twice.
  void stop();

  // The text behind a posted number, removed so that it is read once; empty when unknown.
  static std::string takeText(uintptr_t number);
  // Texts of at most kMaxText bytes with no control characters but tab, in UTF-8.
  static bool isAcceptableText(const char* bytes, size_t size);
  // Connections the listener has finished with, taken or refused (for tests).
  uint32_t getConnectionsHandled() const { return handled.load(); }

 private:
  void listenLoop(plat::ui::Hwnd frame);
  void serve(int connection, plat::ui::Hwnd frame);

  int listenFd = -1;
  int wakeFd = -1;
  std::string boundPath;
  std::thread listener;
  std::atomic<uint32_t> handled{0};
};
