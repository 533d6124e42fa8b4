// What a library linked above the plug-in adds to the plug-in library's start and end (the
// content file system of the browser): a record that library installs from a load-time
// registration, so the plug-in names none of it.
#pragma once

struct PluginLibraryExtension {
  const char* name;
  // After the application has started, once per library start.
  void (*start)();
  // First at library end, before the application goes.
  void (*stop)();
  const PluginLibraryExtension* next;
};

// Adds a record (kept, not copied); records start in the order they were added and stop in the
// reverse order.
void addPluginLibraryExtension(PluginLibraryExtension* extension);
