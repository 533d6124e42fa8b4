// HostFileSelector: asks for one or several files to open through the host's own file selector
// when the host offers both its open and its close call, else through the framework's file
// dialog. The editor's commands that repair program files, locate or replace samples and import
// samples use it.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "platform/vst/VstTypes.h"

class AudioEffectX;
class FFileType;
class FPath;

class HostFileSelector {
 public:
  static constexpr int32_t kReturnPathSize = 1024;
  // The longest path read from a text the host allocated itself, terminator included.
  static constexpr int32_t kHostPathLimit = 4096;

  // The effect is borrowed and outlives the selector.
  explicit HostFileSelector(AudioEffectX* effect);
  HostFileSelector(const HostFileSelector&) = delete;
  HostFileSelector& operator=(const HostFileSelector&) = delete;
  ~HostFileSelector();

  // The host answers both "openFileSelector" and "closeFileSelector".
  bool hostSelectorAvailable() const;

  // The chosen file, with a reference for the caller; null when nothing was chosen. `types`
  // (FFileType elements) may be null.
  FPath* openFile(const char* title, CmLinkedList* types);
  FPath* openFile(const char* title, const FFileType& type);
  // Appends each chosen file to `chosen`, which takes over one reference of each (an owning or
  // sharing list); answers how many.
  int32_t openFiles(const char* title, CmLinkedList& chosen, CmLinkedList* types);

  // The host's record of a file type: its name, the Mac code as a 32-bit value and then a zero
  // byte, the DOS and UNIX extensions; the MIME types stay empty. Texts are cut to their fields.
  static void fillFileType(const FFileType& type, VstFileType& record);

 private:
  int32_t runHostSelector(int32_t command, const char* title, CmLinkedList* types);
  FPath* frameworkOpen(const char* title, CmLinkedList* types);
  int32_t frameworkOpenSeveral(const char* title, CmLinkedList& chosen, CmLinkedList* types);

  AudioEffectX* effect;
  CmLinkedList results;  // FPath, owned: the host's answer until it is handed on
};
