// The icon theme lookup behind the shell's icons: globs and theme index parsing, the data
// folders, the search through a theme and what it inherits, and the request's icon names.
#include "platform/shell/ShellIcons.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/shell/Shell.h"

namespace plat::shell {

namespace {

// Outside files are read up to this size; a larger globs file or index is cut there.
constexpr std::streamsize kMaxIconFileText = 8 << 20;
// Inherited themes are followed this deep, so a cycle or a long chain ends.
constexpr size_t kMaxIconThemes = 32;

// Answers empty text both for a file that can't be opened and for an empty one; callers take that
// as "not there" and go on to the next candidate.
std::string iconFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text;
  char chunk[1 << 16];
  while (static_cast<std::streamsize>(text.size()) < kMaxIconFileText) {
    in.read(chunk, sizeof chunk);
    // The last chunk of a file is usually short and leaves the stream in a failed state, so the
    // byte count decides, not the stream: a short read is still appended and only the read after
    // it, with a count of 0, ends the loop.
    if (in.gcount() <= 0) break;
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (static_cast<std::streamsize>(text.size()) > kMaxIconFileText) text.resize(static_cast<size_t>(kMaxIconFileText));
  return text;
}

// stat follows symbolic links, so a link to a PNG counts and a dangling one does not.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Changes A to Z only, whatever the locale, and leaves the bytes of UTF-8 sequences as they are.
std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string trimmed(const std::string& text) {
  // Stripping "\r" lets files with CRLF line ends parse, since getline cuts at "\n" only.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Keeps empty fields, the last one included: "a:b:" gives "a", "b" and "". Empty text gives no
// fields at all, so callers check the count before indexing.
std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline reports no field after a final separator, so that empty one is added here.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// A whole decimal number in 0..100000; anything else keeps the fallback.
int32_t smallNumber(const std::string& text, int32_t fallback) {
  const std::string t = trimmed(text);
  // Six digits at most keeps strtol far from overflow; "999999" passes here and is refused by the
  // range check below. Signs are not digits, so "-5" gives the fallback.
  if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) return fallback;
  const long value = std::strtol(t.c_str(), nullptr, 10);
  return value <= 100000 ? static_cast<int32_t>(value) : fallback;
}

// One lock guards the theme name, the provider and the cached globs. It is not recursive: nothing
// that takes it again may be called while it is held.
std::mutex& iconLookupLock() {
  static std::mutex lock;
  return lock;
}
std::string& themeNameSetting() {
  static std::string name = "Adwaita";
  return name;
}
ShellIconProvider& providerSetting() {
  static ShellIconProvider provider;
  return provider;
}

// The globs of every data folder, read again only when the folders change.
std::vector<MimeGlob> dataFolderGlobs() {
  static std::string cachedFor;
  static std::vector<MimeGlob> cached;
  const std::vector<std::string> folders = dataFolders();
  std::string key;
  // The joined folder list is the cache key, so a change of the environment variables causes a new
  // read, while an edited globs file under the same folders does not.
  for (const std::string& f : folders) key += f + '\n';
  std::lock_guard<std::mutex> hold(iconLookupLock());
  // The returned copy is made before the lock is released, so callers never share the cached
  // vector.
  if (key == cachedFor && !key.empty()) return cached;
  cached.clear();
  for (const std::string& folder : folders) {
    // The globs2 form carries weights; the plain globs file is read only when a folder has no text
    // in globs2.
    std::string text = iconFileText(folder + "/mime/globs2");
    if (text.empty()) text = iconFileText(folder + "/mime/globs");
    std::vector<MimeGlob> globs = parseMimeGlobs(text);
    cached.insert(cached.end(), globs.begin(), globs.end());
  }
  cachedFor = key;
  return cached;
}

// The theme's index from the first data folder that has one.
bool loadThemeIndex(const std::vector<std::string>& folders, const std::string& theme, IconThemeIndex& out) {
  // A missing index reads as empty text, which holds no "Icon Theme" group, so the parser refuses
  // it and the next folder is tried.
  for (const std::string& folder : folders)
    if (parseIconThemeIndex(iconFileText(folder + "/icons/" + theme + "/index.theme"), out)) return true;
  return false;
}

const char* volumeIconName(int32_t kind) {
  switch (kind) {
    case kFixed: return "drive-harddisk";
    case kRemovable: return "media-floppy";
    case kOptical: return "drive-optical";
    case kNetwork: return "folder-remote";
    default: return nullptr;
  }
}

// Null for other places; themeIconFileFor then answers an empty path.
const char* placeIconName(int32_t csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP: return "user-desktop";
    case CSIDL_DRIVES: return "computer";
    case CSIDL_BITBUCKET: return "user-trash";
    default: return nullptr;
  }
}

// The icon of the volume mounted exactly at the path, when one is.
const char* mountPointIconName(const std::string& path) {
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  MountEntry entry;
  // mountOf answers the longest mount holding the path, which for an ordinary folder is a parent
  // such as "/". Only equality makes the folder itself the volume, hence the trailing slashes
  // taken off above: "/mnt/usb/" is compared as "/mnt/usb".
  if (!mountOf(parseMountTable(readMountTable()), bare, entry) || entry.mountPoint != bare) return nullptr;
  return volumeIconName(classifyVolume(entry));
}

}  // namespace

std::vector<MimeGlob> parseMimeGlobs(const std::string& text) {
  std::vector<MimeGlob> globs;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = splitOn(line, ':');
    MimeGlob glob;
    // Tells the two line forms apart: "50:image/png:*.png" starts with a number, "image/png:*.png"
    // with the type. Fields after the third are ignored.
    const bool weighted = fields.size() >= 3 && !fields[0].empty() &&
                          fields[0].find_first_not_of("0123456789") == std::string::npos;
    if (weighted) {
      glob.weight = smallNumber(fields[0], 50);
      glob.type = trimmed(fields[1]);
      glob.pattern = trimmed(fields[2]);
    } else if (fields.size() >= 2) {
      glob.type = trimmed(fields[0]);
      glob.pattern = trimmed(fields[1]);
    } else {
      continue;
    }
    if (glob.type.empty() || glob.pattern.empty()) continue;
    globs.push_back(std::move(glob));
  }
  return globs;
}

// Matches only patterns of the form "*.ext" against what follows the last dot, regardless of ASCII
// case: "archive.tar.GZ" looks for "*.gz". A name without a dot, or ending in one, has no type.
std::string mimeTypeByExtension(const std::vector<MimeGlob>& globs, const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return {};
  const std::string wanted = "*." + lowerAscii(name.substr(dot + 1));
  const MimeGlob* best = nullptr;
  // The highest weight wins. At equal weight the earlier glob stays, and so the earlier data
  // folder, because dataFolderGlobs appends in folder order.
  for (const MimeGlob& glob : globs)
    if (lowerAscii(glob.pattern) == wanted && (!best || glob.weight > best->weight)) best = &glob;
  return best ? best->type : std::string();
}

std::string mimeTypeForName(const std::string& fileName) { return mimeTypeByExtension(dataFolderGlobs(), fileName); }

// "image/png" becomes "image-png". No slash may remain, as findThemeIcon skips names that contain
// one.
std::string mimeIconName(const std::string& type) {
  std::string name = type;
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

// "image/png" becomes "image-x-generic". Without a major type the name is empty, which
// findThemeIcon skips.
std::string genericMimeIconName(const std::string& type) {
  const size_t slash = type.find('/');
  if (slash == std::string::npos || slash == 0) return {};
  return type.substr(0, slash) + "-x-generic";
}

// Directories for scaled displays never match. Both ends count: a Threshold directory of size 48
// with threshold 2 takes 46 to 50 pixels.
bool IconThemeDirectory::holdsSize(int32_t pixels) const {
  if (scale != 1) return false;
  switch (type) {
    case Type::Fixed: return size == pixels;
    case Type::Scalable: return minSize <= pixels && pixels <= maxSize;
    case Type::Threshold: return std::abs(size - pixels) <= threshold;
  }
  return false;
}

bool parseIconThemeIndex(const std::string& text, IconThemeIndex& out) {
  // Cleared first, so a refused index leaves nothing behind from an earlier parse.
  out = IconThemeIndex{};
  struct Group {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // All groups are gathered before any is interpreted, since a directory's group may stand
  // anywhere in the text. Where a group name repeats, find answers the first.
  std::vector<Group> groups;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    // A single character can't be both brackets, so the text has at least two characters and the
    // length below can't wrap.
    if (t.front() == '[' && t.back() == ']') {
      groups.push_back(Group{t.substr(1, t.size() - 2), {}});
      continue;
    }
    const size_t equals = t.find('=');
    if (equals == std::string::npos || groups.empty()) continue;
    groups.back().entries.emplace_back(trimmed(t.substr(0, equals)), trimmed(t.substr(equals + 1)));
  }
  const auto find = [&groups](const std::string& name) -> const Group* {
    for (const Group& g : groups)
      if (g.name == name) return &g;
    return nullptr;
  };
  const Group* theme = find("Icon Theme");
  if (!theme) return false;
  std::vector<std::string> directoryNames;
  for (const auto& [key, value] : theme->entries) {
    if (key == "Inherits") {
      for (const std::string& name : splitOn(value, ','))
        if (!trimmed(name).empty()) out.inherits.push_back(trimmed(name));
    } else if (key == "Directories" || key == "ScaledDirectories") {
      for (const std::string& name : splitOn(value, ','))
        if (!trimmed(name).empty()) directoryNames.push_back(trimmed(name));
    }
  }
  // The order of the names is kept, and it is the order in which findThemeIcon searches the
  // directories.
  for (const std::string& name : directoryNames) {
    const Group* group = find(name);
    if (!group) continue;
    IconThemeDirectory dir;
    dir.path = name;
    std::string type;
    for (const auto& [key, value] : group->entries) {
      if (key == "Size") dir.size = smallNumber(value, 0);
      else if (key == "MinSize") dir.minSize = smallNumber(value, -1);
      else if (key == "MaxSize") dir.maxSize = smallNumber(value, -1);
      else if (key == "Threshold") dir.threshold = smallNumber(value, 2);
      else if (key == "Scale") dir.scale = smallNumber(value, 1);
      else if (key == "Type") type = value;
    }
    // An unreadable Size reads as 0 and drops the directory.
    if (dir.size <= 0) continue;
    // Unreadable bounds arrive as -1 and become the size itself. This waits until all keys are
    // read because Size may follow MinSize or MaxSize.
    if (dir.minSize < 0) dir.minSize = dir.size;
    if (dir.maxSize < 0) dir.maxSize = dir.size;
    // A missing or unknown Type counts as Threshold.
    dir.type = type == "Fixed" ? IconThemeDirectory::Type::Fixed
               : type == "Scalable" ? IconThemeDirectory::Type::Scalable
                                    : IconThemeDirectory::Type::Threshold;
    out.directories.push_back(std::move(dir));
  }
  return true;
}

// The order is the precedence: the user's folder comes before the system's, and lookups stop at
// the first hit. Relative entries are dropped, and a variable set to empty text counts as unset.
std::vector<std::string> dataFolders() {
  std::vector<std::string> folders;
  const auto addList = [&folders](const char* list) {
    for (const std::string& f : splitOn(list, ':'))
      if (!f.empty() && f[0] == '/') folders.push_back(f);
  };
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) addList(home);
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  addList(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
  return folders;
}

void setIconThemeName(const std::string& name) {
  std::lock_guard<std::mutex> hold(iconLookupLock());
  themeNameSetting() = name.empty() ? "Adwaita" : name;
}

std::string findThemeIcon(const std::vector<std::string>& names, int32_t pixels) {
  const std::vector<std::string> folders = dataFolders();
  std::vector<std::string> themes;
  {
    std::lock_guard<std::mutex> hold(iconLookupLock());
    themes.push_back(themeNameSetting());
  }
  std::vector<IconThemeIndex> indexes;
  // The list grows while it is walked, so it is indexed rather than iterated. Parents go to the
  // end, which searches all direct parents before any grandparent.
  for (size_t i = 0; i < themes.size() && themes.size() <= kMaxIconThemes; ++i) {
    IconThemeIndex index;
    if (!loadThemeIndex(folders, themes[i], index)) {
      // An empty index keeps `indexes` parallel to `themes`, which the search below relies on.
      indexes.emplace_back();
      continue;
    }
    for (const std::string& parent : index.inherits)
      if (std::find(themes.begin(), themes.end(), parent) == themes.end() && themes.size() < kMaxIconThemes)
        themes.push_back(parent);
    indexes.push_back(std::move(index));
  }
  // "hicolor" is searched last unless the chosen theme already inherits it, even when the chosen
  // theme has no index. Its own parents are not followed.
  if (std::find(themes.begin(), themes.end(), "hicolor") == themes.end()) {
    IconThemeIndex index;
    loadThemeIndex(folders, "hicolor", index);
    themes.push_back("hicolor");
    indexes.push_back(std::move(index));
  }
  // Names are the outer loop, so an earlier name found in any theme beats a later one in the
  // chosen theme: "image-png" in "hicolor" wins over "image-x-generic" in "Adwaita".
  for (const std::string& name : names) {
    // The name becomes one component of a file path, so it must not lead to another folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") continue;
    for (size_t t = 0; t < themes.size(); ++t)
      for (const IconThemeDirectory& dir : indexes[t].directories) {
        if (!dir.holdsSize(pixels)) continue;
        // Each data folder is tried, not just the one that gave the index, as a theme's icons may
        // be spread over several.
        for (const std::string& folder : folders) {
          const std::string file = folder + "/icons/" + themes[t] + "/" + dir.path + "/" + name + ".png";
          if (isRegularFile(file)) return file;
        }
      }
  }
  return {};
}

std::string themeIconFileFor(const ShellIconRequest& request) {
  const int32_t pixels = request.pixels();
  // A place identifier takes precedence; the request's text is not looked at then.
  if (request.csidl >= 0) {
    const char* name = placeIconName(request.csidl);
    return name ? findThemeIcon({name}, pixels) : std::string();
  }
  if (request.text.empty()) return {};
  bool folder = false;
  // With this flag the caller's attributes stand in for the disk, so the path need not exist.
  // Without it a path that can't be examined has no icon.
  if (request.flags & SHGFI_USEFILEATTRIBUTES) {
    folder = (request.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else {
    struct stat st {};
    if (::stat(request.text.c_str(), &st) != 0) return {};
    folder = S_ISDIR(st.st_mode);
    if (folder)
      if (const char* volume = mountPointIconName(request.text)) return findThemeIcon({volume}, pixels);
  }
  if (folder) return findThemeIcon({(request.flags & SHGFI_OPENICON) ? "folder-open" : "folder"}, pixels);
  // The type comes from the name alone; the contents are never read. "photo.PNG" typed as
  // image/png tries "image-png", then "image-x-generic".
  const std::string type = mimeTypeForName(request.text);
  if (type.empty()) return {};
  return findThemeIcon({mimeIconName(type), genericMimeIconName(type)}, pixels);
}

// An empty provider brings back the theme lookup.
void setShellIconProvider(ShellIconProvider provider) {
  std::lock_guard<std::mutex> hold(iconLookupLock());
  providerSetting() = std::move(provider);
}

std::string shellIconFile(const ShellIconRequest& request) {
  ShellIconProvider provider;
  {
    std::lock_guard<std::mutex> hold(iconLookupLock());
    // Copied under the lock and called after its release: themeIconFileFor takes the same lock
    // through findThemeIcon, and a provider may do so too.
    provider = providerSetting();
  }
  return provider ? provider(request) : themeIconFileFor(request);
}

}  // namespace plat::shell
