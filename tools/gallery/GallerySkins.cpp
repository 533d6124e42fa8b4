// VarnixGallery's "skins": the skins manager's scan as the program makes it, with the program's
// module taken to lie in the folder given (default: the gallery's own), one menu title per skin.
#include <cstdio>
#include <cstring>

#include "framework/app/FSkinManager.h"
#include "framework/core/CmStr.h"
#include "tools/gallery/GalleryCommand.h"

namespace {

// The programs the instrument's skin is made for; the scan checks a skin's "Application" against
// the player's name.
constexpr const char* kSkinsApplication = "VarnixPlayer";

int runSkins(int argc, char** argv) {
  const char* moduleFolder = nullptr;
  const char* application = kSkinsApplication;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--application") == 0 && i + 1 < argc) {
      application = argv[++i];
    } else if (argv[i][0] == '-' || moduleFolder != nullptr) {
      std::fprintf(stderr, "usage: VarnixGallery skins [MODULE_FOLDER] [--application NAME]\n");
      return 2;
    } else {
      moduleFolder = argv[i];
    }
  }
  auto* manager = new FSkinManager();
  manager->setApplicationName(application);
  if (moduleFolder) manager->setModuleFolder(moduleFolder);
  const int32_t count = manager->scanSkins(nullptr);
  for (int32_t i = 0; i < count; ++i) {
    CmStr title;
    manager->getPack(i)->getMenuTitle(title);
    std::printf("%s\n", title.text());
  }
  manager->release();
  return 0;
}

const gallery::CommandRegistration skinsCommand("skins", &runSkins);

}  // namespace
