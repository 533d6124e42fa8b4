// The shell-info call: the request handed to the shell's icon lookup, its PNG read bounded and
// decoded at the asked size.
#include "platform/ui/ShellInfo.h"

#include <fstream>
#include <string>
#include <vector>

namespace plat::ui {

namespace {
// Theme icons of 16 and 32 pixels are a few kilobytes; a larger file is not an icon of ours.
constexpr std::streamsize kMaxShellIconBytes = 1 << 20;

Hicon shellIconFromFile(const std::string& file, int32_t pixels) {
  if (file.empty()) return Hicon();
  std::ifstream in(file, std::ios::binary);
  if (!in) return Hicon();
  std::vector<char> bytes(static_cast<size_t>(kMaxShellIconBytes));
  in.read(bytes.data(), kMaxShellIconBytes);
  const auto got = static_cast<size_t>(in.gcount());
  IconImage image;
  if (!readPngIcon(bytes.data(), got, pixels, pixels, image)) return Hicon();
  return createIcon(image);
}
}  // namespace

int32_t shGetSpecialFolderLocation(int32_t csidl, ItemIdList** out) {
  if (!out) return static_cast<int32_t>(0x80070057u);
  *out = nullptr;
  if (csidl != CSIDL_DESKTOP && csidl != CSIDL_DRIVES && csidl != CSIDL_BITBUCKET) return static_cast<int32_t>(0x80070057u);
  *out = new ItemIdList{csidl};
  return 0;
}

void freeItemIdList(ItemIdList* list) { delete list; }

uintptr_t shGetFileInfo(const char* path, uint32_t attributes, ShFileInfo* info, uint32_t size, uint32_t flags) {
  if (info && size >= sizeof(ShFileInfo)) *info = ShFileInfo{};
  if (!path) return 0;
  plat::shell::ShellIconRequest request;
  request.attributes = attributes;
  request.flags = flags;
  if (flags & SHGFI_PIDL)
    request.csidl = reinterpret_cast<const ItemIdList*>(path)->csidl;
  else
    request.text = path;
  const std::string file = plat::shell::shellIconFile(request);
  if (file.empty()) return 0;
  if (!(flags & SHGFI_ICON)) return 1;
  if (!info || size < sizeof(ShFileInfo)) return 0;
  info->hIcon = shellIconFromFile(file, request.pixels());
  return info->hIcon ? 1 : 0;
}

}  // namespace plat::ui
