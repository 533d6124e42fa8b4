// System helpers of the instrument: its user data and library folders, version texts,
// settings groups, folder listings, files, documents and web pages, the clipboard, disk and
// memory status, and byte counts as text. User-interface thread, except readMemoryStatus.
#pragma once

#include <cstdint>

class IVstProgress;
class VstPath;

// What the helpers ask of the plug-in; the plug-in shell implements it.
class IVstPluginIdentity {
 public:
  virtual ~IVstPluginIdentity() = default;
  // The product name (at most 63 characters kept); false when there is none.
  virtual bool getProductName(char* text64) = 0;
  // The library file's path; false when it is not known.
  virtual bool getModulePath(char* buffer1024) = 0;
};

// ---- folders ----
// <user data folder>/<name>, made when missing; the name is the plug-in's product name when
// null. Null for an empty name or when the folder cannot be made. The caller owns the path.
VstPath* userDataFolder(IVstPluginIdentity* plugin, const char* folderName);
// The folder holding the plug-in's library, with a final separator; null when unknown.
VstPath* pluginFolder(IVstPluginIdentity* plugin);
// The user data folder with a final separator; false when it does not fit.
bool appDataFolderText(char* buffer, int32_t size);

// ---- versions ----
// "1.2.3.4", or with a stage 1-4 "1.2.3.4 Alpha" / "Beta" / "RC" / "PreRelease".
bool formatVersion(int32_t major, int32_t minor, int32_t release, int32_t build, int32_t stage, char* buffer,
                   int32_t size);
// Stage in bits 29-31, major 24-28, minor 16-23, release 8-15, build 0-7.
uint32_t packVersion(int32_t major, int32_t minor, int32_t release, int32_t build, int32_t stage);

// ---- settings: one group of the framework's defaults store ----
class VstSettings {
 public:
  // "defaults" when no name is given.
  explicit VstSettings(const char* groupName = nullptr);
  VstSettings(const VstSettings&) = delete;
  VstSettings& operator=(const VstSettings&) = delete;
  ~VstSettings();

  void setInt(const char* name, int32_t value);
  bool queryInt(const char* name, int32_t* out);
  int32_t getInt(const char* name);
  void setFloat(const char* name, double value);
  bool queryFloat(const char* name, double* out);
  double getFloat(const char* name);
  void setString(const char* name, const char* text);
  // Valid until the value changes; null when missing.
  const char* getString(const char* name);

 private:
  char* group;
};

// ---- files and folders ----
enum VstListKind : int32_t { kVstListFolders = 1, kVstListSamples = 2 };
// Sub-folder names, or the names of the files containing ".wav" or ".aif" in any case; the
// caller frees the list with freeNameList. 0 (and no list) when nothing was found.
int32_t listFolder(const char* folder, char*** names, int32_t kind);
void freeNameList(char** names, int32_t count);
bool deleteFile(const VstPath* path);
bool copyFile(const VstPath* source, const VstPath* target, IVstProgress* progress);
// Runs the command line's words (double quotes group words) as a program, without a shell.
bool runProgram(const char* commandLine);

// ---- documents ----
// Only http and https addresses and existing files are handed to the desktop's program.
bool openInBrowser(const char* parameters);
bool openPdf(const VstPath* path);
// <library folder>/Documentation/<language>/<file>, else the English one, else
// <library folder>/Documentation/<file>. Without a language the interface language decides.
bool openDocumentation(const char* fileName, const char* language);
// The same under another root than the library's folder.
bool openDocumentationIn(const char* moduleFolder, const char* fileName, const char* language);
// Where documents and pages go; the desktop's program unless a test installs another. Null
// restores the desktop.
using VstDocumentOpener = bool (*)(const char* target);
void setVstDocumentOpener(VstDocumentOpener opener);
// The interface language's two-letter name ("de", "fr"...), set by the application.
using VstLanguageProvider = const char* (*)();
void setVstLanguageProvider(VstLanguageProvider provider);

// ---- clipboard (text) ----
bool clipboardHasText();
bool clearClipboard();
// The clipboard's text in a new zero-terminated buffer (delete[]) and its size; 0 when none.
int32_t getClipboardText(char** text);
bool setClipboardText(const char* text);

// ---- system state ----
// Bytes free to the caller on the volume holding the path.
bool diskFreeSpace(const VstPath* path, int64_t* bytes);

struct VstMemoryStatus {
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  uint64_t totalVirtual = 0;
  uint64_t availableVirtual = 0;
  float memoryLoad = 0.0f;  // share of physical memory in use
  float virtualInUse = 0.0f;
  void clear() { *this = VstMemoryStatus{}; }
};
bool readMemoryStatus(VstMemoryStatus* status);
// "1024 Bytes", "2 KB", "3.00 GB": divided by 1024 while above 1024, at most to gigabytes. The
// buffer holds 32 bytes.
void formatByteSize(char* buffer, double bytes);
