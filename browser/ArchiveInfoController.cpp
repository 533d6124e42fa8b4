// The archive description dialog's values.
#include "browser/ArchiveInfoController.h"

#include <cstring>

#include "browser/ArchiveInfo.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {
constexpr const char* kTextNames[] = {"FriendlyName", "ShortName", "Manufacturer", "GUID", "Comment", "Path", "Website"};
// Written back when a controller with edit rights goes.
constexpr const char* kEditedNames[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website"};
}  // namespace

ArchiveInfoController::ArchiveInfoController(ArchiveInfo* archiveInfo, int32_t modeBits)
    : info(archiveInfo), mode(modeBits) {
  if (info) info->addRef();
  for (const char* name : kTextNames) {
    UValue* value = values.addStringValue(this, std::strcmp(name, "GUID") == 0 ? kGuid : 0, name);
    if (!value) continue;
    CmStr text;
    if (info) info->getAttribute(text, name);
    static_cast<UStringValue*>(value)->setText(text.text());
    value->setEnabled((mode & kCanEdit) != 0);
  }
  values.addBoolValue(this, kSelectImage, "selectImage");
  values.addBoolValue(this, kSelectIcon, "selectIcon");
  if (UValue* path = values.findValue("Path")) path->setEnabled((mode & kPathEditable) != 0);
  if (UValue* guid = values.findValue("GUID")) guid->setEnabled(true);
}

ArchiveInfoController::~ArchiveInfoController() {
  if (info && (mode & kCanEdit)) {
    for (const char* name : kEditedNames)
      if (UValue* value = values.findValue(name)) info->setAttribute(name, static_cast<UStringValue*>(value)->getString().text());
  }
  cmRelease(info);
}

bool ArchiveInfoController::testCondition(const char* name) {
  if (!name) return false;
  if (std::strcmp(name, "extended") == 0) return (mode & kExtended) != 0;
  if (std::strcmp(name, "canEdit") == 0) return (mode & kCanEdit) != 0;
  if (std::strcmp(name, "hasWebsite") == 0) return info && !info->website.isEmpty();
  if (std::strcmp(name, "archive-image") == 0 || std::strcmp(name, "archive-icon") == 0) {
    const ArchiveResource* picture = info ? info->findResource(name) : nullptr;
    return picture && picture->hasBitmap();
  }
  return false;
}

void ArchiveInfoController::update(CmObject* changedObject, int32_t code) {
  FController::update(changedObject, code);
  if (!info || !(mode & kCanEdit) || !changedObject) return;
  auto* value = static_cast<UValue*>(changedObject);
  if (value != values.findValue("GUID")) return;
  // Only a text in the braced form changes the id.
  info->setAttribute("GUID", static_cast<UStringValue*>(value)->getString().text());
}

const char* ArchiveInfoController::pictureText(const char* resourceName) const {
  const ArchiveResource* picture = info ? info->findResource(resourceName) : nullptr;
  if (picture && picture->hasBitmap()) return "";
  return (mode & kCanEdit) ? "" : "[No Image]";
}
