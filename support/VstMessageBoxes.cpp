// The support library's message boxes, routed to the boxes the application installs.
#include "support/VstMessageBoxes.h"

#include <cstdio>

namespace {
// Forwards error notices and questions to the installed boxes, with defaults while installed is
// null; the pointer is borrowed, so whoever sets it must keep the object alive or install null
// first.
IVstMessageBoxes* installed = nullptr;

void copyTitle(char (&buffer)[256], const char* title, const char* fallback) {
  // snprintf cuts a long title and still terminates it, so the caption fits the caller's local
  // array.
  std::snprintf(buffer, sizeof buffer, "%s", title != nullptr ? title : fallback);
}
}  // namespace

void setVstMessageBoxes(IVstMessageBoxes* boxes) { installed = boxes; }

IVstMessageBoxes* getVstMessageBoxes() { return installed; }

void showErrorBox(const char* text, const char* title) {
  char caption[256];
  copyTitle(caption, title, "Error");
  if (installed != nullptr) {
    installed->showError(text != nullptr ? text : "", caption);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption, text != nullptr ? text : "");
}

bool askQuestion(const char* text, const char* title) {
  char caption[256];
  copyTitle(caption, title, "Question");
  return installed != nullptr && installed->ask(text != nullptr ? text : "", caption);
}
