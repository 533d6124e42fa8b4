// Stand-in until the common dialogs subsystem is built.
// UCommonDialog: the framework's modal prompts; here only the login prompt the HTTP client asks.
// This build has no dialog windows yet: the prompt gives the question to an answerer (tests
// install one) and is cancelled without one. At load it becomes the HTTP client's login dialog.
#pragma once

#include "framework/core/CmStr.h"

class UCommonDialog {
 public:
  // Answers in place of the user: the name and password arrive holding what the dialog shows
  // first; true confirms with what they then hold.
  using Answerer = bool (*)(const char* title, const char* message, CmStr& name, CmStr& password);

  UCommonDialog() = delete;

  // The message row stays empty for a null message. True when confirmed; the outputs are written
  // only then.
  static bool runLoginDialog(const char* title, const char* message, const char* initialName,
                             const char* initialPassword, CmStr& outName, CmStr& outPassword);

  // Null removes the answerer. Answers the previous one.
  static Answerer setAnswerer(Answerer answerer);
};
