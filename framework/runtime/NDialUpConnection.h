// NDialUpConnection: asks the system to bring a dial-up connection online and to end it. This
// platform has no dial-up library, which callers treat as an always-on connection.
#pragma once

class NDialUpConnection {
 public:
  NDialUpConnection() = delete;

  // True when the connection is online, also when there is nothing to dial.
  static bool dial();
  // True when it was ended, also when there is nothing to end.
  static bool hangUp();
  // The shut-down hook "NDialUpConnection": frees the dial-up library when one was loaded.
  static bool unload();
};
