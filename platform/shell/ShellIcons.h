// Where the shell's icons come from: a file's MIME type from shared-mime-info's globs (by
// extension), the icon theme's PNG of that type, of a folder, of a standard place or of a
// volume's kind, looked up in $XDG_DATA_HOME and $XDG_DATA_DIRS. The answer is the icon file;
// the window layer decodes it. The parsers take outside text and are bounded by it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::shell {

// The flags and attributes a shell-info request takes.
enum : uint32_t {
  SHGFI_LARGEICON = 0x0,
  SHGFI_SMALLICON = 0x1,
  SHGFI_OPENICON = 0x2,
  SHGFI_PIDL = 0x8,
  SHGFI_USEFILEATTRIBUTES = 0x10,
  SHGFI_ICON = 0x100,
};
enum : uint32_t { FILE_ATTRIBUTE_DIRECTORY = 0x10, FILE_ATTRIBUTE_NORMAL = 0x80 };
// The standard places that have icons of their own.
enum : int32_t { CSIDL_DESKTOP = 0x0, CSIDL_BITBUCKET = 0xA, CSIDL_DRIVES = 0x11 };

// One line of a globs file: "weight:type:pattern[:flags]" (globs2) or "type:pattern" (globs,
// weight 50).
struct MimeGlob {
  int32_t weight = 50;
  std::string type;
  std::string pattern;
};
std::vector<MimeGlob> parseMimeGlobs(const std::string& text);
// The type of the heaviest "*.ext" glob that matches the name's extension (case-insensitively);
// empty when none does.
std::string mimeTypeByExtension(const std::vector<MimeGlob>& globs, const std::string& fileName);
// The type the data folders' "mime/globs2" (else "mime/globs") give the name.
std::string mimeTypeForName(const std::string& fileName);
// The type's icon name ("audio/x-wav" -> "audio-x-wav") and its generic one ("audio-x-generic").
std::string mimeIconName(const std::string& type);
std::string genericMimeIconName(const std::string& type);

// An icon theme's "index.theme": the themes it inherits and its directories with their sizes.
struct IconThemeDirectory {
  enum class Type { Fixed, Scalable, Threshold };
  std::string path;
  int32_t size = 0;
  int32_t minSize = 0;
  int32_t maxSize = 0;
  int32_t threshold = 2;
  int32_t scale = 1;
  Type type = Type::Threshold;
  bool holdsSize(int32_t pixels) const;
};
struct IconThemeIndex {
  std::vector<std::string> inherits;
  std::vector<IconThemeDirectory> directories;
};
// False when the text has no "[Icon Theme]" group.
bool parseIconThemeIndex(const std::string& text, IconThemeIndex& out);

// $XDG_DATA_HOME (when set), then $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
std::vector<std::string> dataFolders();
// The PNG of the first of the names at that pixel size in the icon theme, the themes it
// inherits and "hicolor"; empty when none has one.
std::string findThemeIcon(const std::vector<std::string>& names, int32_t pixels);
// The theme searched first; "Adwaita" unless set.
void setIconThemeName(const std::string& name);

// What a shell-info request asks: a path's icon, or with `csidl` >= 0 a standard place's.
struct ShellIconRequest {
  std::string text;
  uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
  uint32_t flags = 0;
  int32_t csidl = -1;
  int32_t pixels() const { return (flags & SHGFI_SMALLICON) ? 16 : 32; }
};
// The icon file for the request from the theme; empty when there is none. A path that is a
// mount point gets its volume kind's icon, a folder "folder" or "folder-open", a file its MIME
// type's; with SHGFI_USEFILEATTRIBUTES the disk is not asked and the attributes decide.
std::string themeIconFileFor(const ShellIconRequest& request);
// Answers requests instead of the theme (tests record them); an empty function restores it.
using ShellIconProvider = std::function<std::string(const ShellIconRequest& request)>;
void setShellIconProvider(ShellIconProvider provider);
// Through the provider when one is set, else the theme.
std::string shellIconFile(const ShellIconRequest& request);

}  // namespace plat::shell