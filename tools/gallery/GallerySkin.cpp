// VarnixGallery's "parse" and "xml": a skin file, or a folder's "skin.xml", read into a
// description, then counted per section or written back as the description writes it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/CmStr.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "tools/gallery/GalleryCommand.h"

namespace {

// Both commands go through loadSkin, which splits the path into folder and document name, opens
// the document through a file system rooted at that folder and parses it. The resulting
// description is handed to the caller's Loaded, whose destructor releases it on each way out. A
// skin that cannot be loaded ends the command with status 1, and missing arguments with 2.
struct Loaded {
  UIDescription* description = nullptr;
  ~Loaded() { cmRelease(description); }
};

// The folder the skin's files come from and the document's name in it.
bool splitSkinPath(const std::string& path, std::string& folder, std::string& entry) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as a folder.
  if (stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    folder = path;
    entry = "skin.xml";
    return true;
  }
  const size_t slash = path.rfind('/');
  // "skins/a.xml" gives "skins" and "a.xml"; a bare "a.xml" gives "."; for "/a.xml" the slash at 0
  // is kept, as the folder would otherwise be empty.
  folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  entry = slash == std::string::npos ? path : path.substr(slash + 1);
  return true;
}

// Prints the reason and answers false when the skin does not parse.
bool loadSkin(const char* path, int32_t mask, Loaded& out) {
  std::string folder;
  std::string entry;
  if (!splitSkinPath(path, folder, entry)) {
    std::printf("error: cannot open %s\n", path);
    return false;
  }
  auto* source = new FVFileSystem(FNPath(folder.c_str(), FPath::kFolder), true);
  FPath document(entry.c_str(), FPath::kFile);
  // An invalid folder also yields a null stream, so one branch reports both failures.
  FStream* stream = source->isValid() ? source->openStream(document, FFileSystem::kRead, nullptr) : nullptr;
  if (stream == nullptr) {
    std::printf("error: cannot open %s\n", path);
    source->release();
    return false;
  }
  UIDescriptionReader reader(stream, source);
  reader.setSectionMask(mask);
  const bool ok = reader.parse(nullptr);
  if (!ok) {
    CmStr line;
    reader.getErrorLine(line);
    std::printf("error: %s %s\n", reader.getErrorText(), line.text());
  } else {
    out.description = reader.takeDescription(true);
  }
  // The reader was built on the stream and the source, so both are given up only after the parse,
  // the error text and the description have been taken from it.
  source->closeStream(stream);
  source->release();
  // Callers dereference the description unchecked, so a parse that yields none counts as failure
  // too.
  return ok && out.description != nullptr;
}

int runParse(int argc, char** argv) {
  const char* skin = nullptr;
  int32_t mask = UIDescriptionReader::kAllSections;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mask") == 0 && i + 1 < argc) {
      // Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is 8, 10 is ten.
      mask = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 0));
    } else {
      skin = argv[i];
    }
  }
  if (skin == nullptr) {
    std::fprintf(stderr, "usage: VarnixGallery parse SKIN [--mask N]\n");
    return 2;
  }
  Loaded loaded;
  if (!loadSkin(skin, mask, loaded)) return 1;
  UIDescription& d = *loaded.description;
  std::printf("header %d\nresources %d\nscheme %d\ntemplates %d\nscripts %d\ndefinitions %d\nok\n",
              d.getHeader()->countChildren(), d.getResources()->countChildren(), d.getScheme()->countChildren(),
              d.getTemplates()->countChildren(), d.getScripts()->countChildren(), d.getDefinitions()->countChildren());
  return 0;
}

int runXml(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: VarnixGallery xml SKIN\n");
    return 2;
  }
  Loaded loaded;
  if (!loadSkin(argv[1], UIDescriptionReader::kAllSections, loaded)) return 1;
  auto* stream = new FMemoryStream();
  const bool ok = loaded.description->writeXml(*stream);
  // Whatever was written is printed even if writeXml failed; only the exit status tells the
  // difference.
  std::fwrite(stream->getBuffer(), 1, static_cast<size_t>(stream->getSize()), stdout);
  stream->release();
  return ok ? 0 : 1;
}

const gallery::CommandRegistration parseCommand("parse", runParse);
const gallery::CommandRegistration xmlCommand("xml", runXml);

}  // namespace
