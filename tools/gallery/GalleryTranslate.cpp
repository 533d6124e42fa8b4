// VarnixGallery's "translate": the translation table as the application loads it at start, with
// the user's language choice written first, and one translated line per key.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/UTranslator.h"
#include "platform/ui/Dialogs.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace {

constexpr const char* kTranslateApplication = "VarnixGallery";

int runTranslate(int argc, char** argv) {
  const char* file = nullptr;
  const char* language = nullptr;
  std::vector<const char*> keys;
  bool wrong = false;
  for (int i = 1; i < argc; ++i) {
    const bool isFile = std::strcmp(argv[i], "--file") == 0;
    if (!isFile && std::strcmp(argv[i], "--language") != 0) {
      keys.push_back(argv[i]);
    } else if (i + 1 < argc) {
      (isFile ? file : language) = argv[++i];
    } else {
      wrong = true;
    }
  }
  if (wrong || keys.empty()) {
    std::fprintf(stderr, "usage: VarnixGallery translate [--file FILE] [--language CODE] KEY...\n");
    return 2;
  }
  if (!gallery::startWindowLayer(false)) return 1;
  // The table's warning box with its title, for whoever checks a translation file.
  plat::ui::setMessageBoxHandler([](plat::ui::Hwnd, std::string_view text, std::string_view caption, uint32_t) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
                 text.data());
    return plat::ui::IDOK;
  });
  if (language && !UTranslator::storeLanguageCode(kTranslateApplication, language)) {
    std::fprintf(stderr, "could not store the language %s\n", language);
    return 1;
  }
  UTranslator& table = UTranslator::instance();
  ITranslator::install(&table);
  if (file) table.loadFrom(kTranslateApplication, file, true);
  else table.load(kTranslateApplication);
  for (const char* key : keys) std::printf("%s\n", table.translate(key));
  plat::ui::setMessageBoxHandler(nullptr);
  return 0;
}

const gallery::CommandRegistration translateCommand("translate", &runTranslate);

}  // namespace
