#pragma once
// VarnixGallery's sub-commands ("keys", "menu", ...) register themselves in this list, so each
// UI layer adds a command file of its own without touching the program's entry.
#include <cstring>

namespace gallery {

using CommandFunction = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  CommandFunction run;
  const Command* next;
};

// The head of the registered sub-commands; a function-local static, so registrations from
// any file's static objects find it constructed.
inline const Command*& commandList() {
  static const Command* head = nullptr;
  return head;
}

// A file-scope object of this type adds a sub-command when the program loads.
struct CommandRegistration {
  Command command;
  CommandRegistration(const char* name, CommandFunction run) : command{name, run, commandList()} {
    commandList() = &command;
  }
};

// The framework's drawing start-up and its end, as the controller will do them; the program's
// entry runs them around the pages, a command that opens windows runs them itself.
void startDrawing();
void endDrawing();

inline const Command* findCommand(const char* name) {
  for (const Command* c = commandList(); c; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

}  // namespace gallery
