// ArchiveInfoController: the values of the archive description dialog ("ArchiveInfoDialog") over
// one ArchiveInfo: the texts, the GUID (parsed when edited with edit rights), the picture
// commands, and the properties the skin asks for. Texts go back into the info when a controller
// with edit rights goes. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"

class ArchiveInfo;

class ArchiveInfoController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(ArchiveInfoController, FController)

  // Mode bits.
  static constexpr int32_t kCanEdit = 1;
  static constexpr int32_t kExtended = 2;
  static constexpr int32_t kPathEditable = 4;
  // Tags.
  static constexpr int32_t kSelectImage = 100;
  static constexpr int32_t kSelectIcon = 101;
  static constexpr int32_t kGuid = 102;

  ArchiveInfoController(ArchiveInfo* info, int32_t mode);  // holds a reference on the info
  ~ArchiveInfoController() override;

  UValue* findValue(const char* name) override { return values.findValue(name); }
  bool testCondition(const char* name) override;
  void update(CmObject* changedObject, int32_t code) override;
  // The skin's views "archive-image" and "archive-icon": the picture, else its text.
  UView* createView(CmObject* node, void* extra) override;

  // Commands 100 and 101: a picture file chosen by the user becomes "archive-image" or
  // "archive-icon", scaled down to the size of the view that shows it (without one 128 x 128 or
  // 16 x 16) after the user agrees, and shows there. True when stored.
  bool selectPicture(bool icon);
  // The text a picture view shows: "[No Image]" without a picture and without edit rights.
  const char* pictureText(const char* resourceName) const;

 private:
  void showPicture(bool icon);

  ArchiveInfo* info;
  int32_t mode;
  FValueTable values;
  // The views of the image and the icon while a dialog shows them (one reference each).
  UView* pictureViews[2] = {nullptr, nullptr};
};

// The information in the skin dialog "ArchiveInfoDialog" (modal), under the title, in the mode
// of ArchiveInfoController; true when "ok" closed it. False without the template.
bool showArchiveInfo(ArchiveInfo* info, const char* title, int32_t mode);
// One "ArchiveInfoDialog" page per information in tabs titled with its ShortName (and " - " and
// its file's name when it has a file); true when "ok" closed it.
bool showArchiveInfoTabs(const std::vector<ArchiveInfo*>& infos, const char* title, int32_t mode);
