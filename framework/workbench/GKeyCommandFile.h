// GKeyCommandFile: the key command editors' Export and Import. Export writes the registry's XML
// attribute document ("KeyCommands", or "MacroCommands" for a macro file); Import reads either
// document and, failing that, the old line-oriented text form, which is only ever read.
#pragma once

#include <cstdint>

class FPath;
class FStream;
class GCommandManager;
class UWindow;

class GKeyCommandFile {
 public:
  GKeyCommandFile() = delete;

  // Longest text line the reader sees; the rest of a longer line is read as the next one.
  static constexpr int32_t kMaxLineLength = 1023;
  static constexpr const char* kTextMarker = "# Key Commands File";
  static constexpr const char* kVersionMarker = "# Version:";

  // A path whose type or name has an extension other than "key" gets the macros only. True when
  // the whole document was written.
  static bool exportTo(GCommandManager& manager, FPath& path);
  // True when key commands or macros were taken over; a "mac" path is read as macros only.
  static bool importFrom(GCommandManager& manager, FPath& path);
  // The text form from the stream's start. An unreadable header is reported in an alert and
  // answers false; from a good header on the answer is true, even when no line named a command.
  static bool importText(GCommandManager& manager, FStream& stream);

  // The same behind the file dialogs ("Export Key Commands", "Import Key Commands"); false when
  // the dialog is cancelled.
  static bool exportWithDialog(GCommandManager& manager, UWindow* owner);
  static bool importWithDialog(GCommandManager& manager, UWindow* owner);
};
