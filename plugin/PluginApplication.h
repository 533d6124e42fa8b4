// PluginApplication: the library's application as the instrument objects and the library's start
// and end see it. The entry library above the user interface (player/) makes it, so this library
// links no user-interface library; a program without that library has none.
#pragma once

class AudioEffect;

// What an instrument object tells the application: that it lives and that it ends.
class PluginInstanceList {
 public:
  // Every instance registers at the end of its construction and unregisters while it is
  // destroyed. The list does not own them. User-interface thread only.
  virtual void registerPlugin(AudioEffect* plugin) = 0;
  virtual void unregisterPlugin(AudioEffect* plugin) = 0;

 protected:
  ~PluginInstanceList() = default;
};

// The user interface's part of the library's start and end.
struct PluginApplicationHooks {
  // At library start, before the extensions start: the application, named after the edition's
  // product (null when none could be made).
  PluginInstanceList* (*start)(const char* productName) = nullptr;
  // At library end, after the extensions stopped: ends the application (also when null) and what
  // the editors shared.
  void (*end)(PluginInstanceList* application) = nullptr;
};

// Installed once, at load time, by the entry library.
void setPluginApplicationHooks(const PluginApplicationHooks& hooks);
// The application from library start to end; null otherwise.
PluginInstanceList* pluginInstanceList();
