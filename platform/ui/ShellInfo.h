// The shell-info call of the window layer: a path's or a standard place's icon from the icon
// theme (platform/shell), decoded from its PNG into an icon the caller destroys.
#pragma once

#include <cstdint>

#include "platform/shell/ShellIcons.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Cursors.h"

namespace plat::ui {

using plat::shell::CSIDL_BITBUCKET;
using plat::shell::CSIDL_DESKTOP;
using plat::shell::CSIDL_DRIVES;
using plat::shell::SHGFI_ICON;
using plat::shell::SHGFI_LARGEICON;
using plat::shell::SHGFI_OPENICON;
using plat::shell::SHGFI_PIDL;
using plat::shell::SHGFI_SMALLICON;
using plat::shell::SHGFI_USEFILEATTRIBUTES;

struct ShFileInfo {
  Hicon hIcon;  // with SHGFI_ICON: a new icon the caller destroys
  int32_t iIcon = 0;
  uint32_t dwAttributes = 0;
  char szDisplayName[260] = {};
  char szTypeName[80] = {};
};

// A standard place as an item list; freed with freeItemIdList.
struct ItemIdList {
  int32_t csidl = -1;
};
// 0 (S_OK) with a new list, or E_INVALIDARG (0x80070057 as a signed value) for an unknown place.
int32_t shGetSpecialFolderLocation(int32_t csidl, ItemIdList** out);
void freeItemIdList(ItemIdList* list);

// Nonzero when an icon was found for the path (or, with SHGFI_PIDL, for the item list the path
// pointer then is). `info` is left empty otherwise; `size` is the record's size the caller has.
uintptr_t shGetFileInfo(const char* path, uint32_t attributes, ShFileInfo* info, uint32_t size, uint32_t flags);

}  // namespace plat::ui
