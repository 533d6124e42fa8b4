// The layer's prompts: the message box (a handler the framework installs later, else the
// layer's own modal window; headless, the scripted answers), the file dialogs (the framework's
// provider, else an external helper program, else the scripted answers headless, else cancel
// with one alert) and the colour dialog (a provider, else cancel; headless, scripted).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WinConstants.h"

namespace plat::ui {

// ---- message box ------------------------------------------------------------------------
// Answers IDOK, IDCANCEL, IDYES, IDNO; 0 when no answer can be had.
using MessageBoxHandler = std::function<int32_t(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type)>;
void setMessageBoxHandler(MessageBoxHandler handler);  // none: the layer's own
bool hasMessageBoxHandler();
// The layer's own modal window: OK, OK-Cancel, Yes-No, Yes-No-Cancel with an icon. The owner's
// top-level window is disabled while it runs; Return takes the first button, Escape cancels.
int32_t runMessageBoxWindow(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type);

// ---- file dialogs -------------------------------------------------------------------------
enum class FileDialogMode { Open, OpenMultiple, Save, Folder };

struct FileFilter {
  std::string description;  // "Audio files"
  std::string patterns;     // "*.wav;*.aif"
};

struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::Open;
  std::string title;
  std::string folder;   // where it opens; empty: the helper's choice
  std::string name;     // the suggested file name
  std::vector<FileFilter> filters;
  int32_t filterIndex = 0;  // from 0
  bool overwritePrompt = false;
  Hwnd owner;
  // Where a provider that places its own window puts its top-left corner; none: its own choice.
  std::optional<Point> position;
};

struct FileDialogResult {
  bool accepted = false;
  std::vector<std::string> paths;  // full paths; one unless multi-select
  int32_t filterIndex = 0;
  // Where the dialog's top-left corner was when it closed, when the provider knows it.
  std::optional<Point> position;
};

// What the dialog tells while it runs: the folder shown, the selection, the file type.
class FileDialogListener {
 public:
  virtual ~FileDialogListener() = default;
  virtual void folderChanged(const std::string& /*folder*/) {}
  virtual void selectionChanged(const std::vector<std::string>& /*paths*/) {}
  virtual void typeChanged(int32_t /*filterIndex*/) {}
  // A provider that can embed a view of the caller's calls this once its window is up, with that
  // window (none: it has no native window of its own). The helper programs never call it.
  virtual void dialogShown(Hwnd /*dialog*/) {}
  // The height such a provider keeps free at the bottom of its client area, below its controls,
  // for that view; the listener's window goes there.
  virtual int32_t embeddedViewHeight() { return 0; }
  // The folder dialog's Create button, pressed while `folder` is shown: the folder made, which
  // the dialog then shows, or empty when nothing was made. Offered only where `canCreateIn` agrees.
  virtual bool canCreateIn(const std::string& /*folder*/) { return false; }
  virtual std::string createIn(const std::string& /*folder*/) { return {}; }
};

// A provider answers none when it cannot show this request; the next one is tried.
using FileDialogProvider = std::function<std::optional<FileDialogResult>(const FileDialogRequest&, FileDialogListener*)>;
void setFileDialogProvider(FileDialogProvider provider);

enum class DialogHelperKind { Zenity, Kdialog };
// The helper program (a setting). Unset, zenity and then kdialog are looked up in PATH (never
// headless); a set program that cannot be started gives cancel with the alert. The environment's
// VARNIX_FILE_DIALOG_HELPER (a program; "kdialog" in its name picks that kind) sets it for a
// process whose code cannot be reached, such as a plug-in in a host.
void setDialogHelper(std::string program, DialogHelperKind kind);
void clearDialogHelper();
// Whether a helper program was set, here or by the environment: then the framework's own dialog
// steps aside for it.
bool dialogHelperPreferred();
// The argument vector the helper gets for a request (without the program itself).
std::vector<std::string> dialogHelperArguments(DialogHelperKind kind, const FileDialogRequest& request);

FileDialogResult runFileDialog(const FileDialogRequest& request, FileDialogListener* listener = nullptr);
// How many helper programs run now, each a native modal dialog; any thread.
int32_t runningDialogHelpers();

// ---- colour dialog -------------------------------------------------------------------------
struct ColorDialogRequest {
  Hwnd owner;
  ColorRef initial = 0;
  std::vector<ColorRef> custom;  // the custom colours offered (and kept)
};

struct ColorDialogResult {
  bool accepted = false;
  ColorRef color = 0;
  std::vector<ColorRef> custom;
};

using ColorDialogProvider = std::function<ColorDialogResult(const ColorDialogRequest&)>;
void setColorDialogProvider(ColorDialogProvider provider);
ColorDialogResult chooseColor(const ColorDialogRequest& request);

}  // namespace plat::ui
