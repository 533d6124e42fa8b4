// The icon cache over a theme made in the test's data folder: the shell's icons with their
// pixels, the folder and standard icons, one lookup per file type, programs and links outside
// the cache, drive kinds by the volumes present, URLs, and the shell's recorded requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrl.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/windows/controls/UIconCache.h"
#include "platform/shell/ShellIcons.h"
#include "platform/ui/ImageCodec.h"
#include "tests/common/TestFolders.h"

namespace {

namespace sh = plat::shell;
namespace ui = plat::ui;

// Only the module folder is asked of it.
class IconCacheController final : public UControllerFacade {
 public:
  explicit IconCacheController(std::string folder) : folder(std::move(folder)) { previous = install(this); }
  ~IconCacheController() { install(previous); }
  const char* getModuleFolder() override { return folder.c_str(); }

 private:
  std::string folder;
  UControllerFacade* previous = nullptr;
};

// A square PNG of one opaque colour.
std::string iconPng(int32_t size, uint32_t rgb) {
  ui::Image image;
  image.width = image.height = size;
  image.pixels.assign(static_cast<size_t>(size * size), 0xFF000000u | rgb);
  std::string bytes;
  EXPECT_TRUE(ui::encodePng(image, bytes));
  return bytes;
}

uint32_t iconColour(const UBitmap* bitmap, int32_t& size) {
  const auto* icon = dynamic_cast<const UIconBitmap*>(bitmap);
  ui::IconImage image;
  if (!icon || !ui::getIconImage(icon->getIcon(), image) || image.pixels.empty()) return 0;
  size = image.width;
  return image.pixels[0] & 0xFFFFFFu;
}

constexpr uint32_t kWavSmall = 0xC00000, kWavLarge = 0x0000C0, kFolder = 0x00C000, kFolderOpen = 0x00C0C0,
                   kProgram = 0x808000, kDesktop = 0x101010, kComputer = 0x202020, kTrash = 0x303030,
                   kHarddisk = 0x404040, kTextSmall = 0x505050;

// The fixture theme ("hicolor") and globs in a data folder of their own, and a module folder.
class IconCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    share = testing_support::makeTempFolder("theme");
    module = testing_support::makeTempFolder("module");
    setenv("XDG_DATA_DIRS", share.c_str(), 1);
    setenv("XDG_DATA_HOME", (share + "/home").c_str(), 1);
    write("mime/globs2", "50:audio/x-wav:*.wav\n50:application/x-ms-dos-executable:*.exe\n50:text/plain:*.txt\n");
    write("icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=16x16/mimetypes,32x32/mimetypes,16x16/places,16x16/devices\n"
          "[16x16/mimetypes]\nSize=16\nType=Threshold\n[32x32/mimetypes]\nSize=32\nType=Fixed\n"
          "[16x16/places]\nSize=16\nType=Fixed\n[16x16/devices]\nSize=16\nType=Fixed\n");
    const struct {
      const char* file;
      int32_t size;
      uint32_t rgb;
    } icons[] = {
        {"16x16/mimetypes/audio-x-wav", 16, kWavSmall},     {"32x32/mimetypes/audio-x-wav", 32, kWavLarge},
        {"16x16/mimetypes/text-x-generic", 16, kTextSmall}, {"16x16/mimetypes/application-x-ms-dos-executable", 16, kProgram},
        {"16x16/places/folder", 16, kFolder},               {"16x16/places/folder-open", 16, kFolderOpen},
        {"16x16/places/user-desktop", 16, kDesktop},        {"16x16/places/computer", 16, kComputer},
        {"16x16/places/user-trash", 16, kTrash},            {"16x16/devices/drive-harddisk", 16, kHarddisk},
    };
    for (const auto& i : icons) write(std::string("icons/hicolor/") + i.file + ".png", iconPng(i.size, i.rgb));
  }
  void TearDown() override {
    sh::setShellIconProvider(nullptr);
    if (FNFileSystem* fs = FNFileSystem::instance()) fs->setMountTableText("");
    unsetenv("XDG_DATA_DIRS");
    unsetenv("XDG_DATA_HOME");
  }
  void write(const std::string& path, const std::string& bytes) { testing_support::writeFile(share + "/" + path, bytes); }
  // Records each request and answers it from the theme.
  void recordRequests() {
    sh::setShellIconProvider([this](const sh::ShellIconRequest& r) {
      requests.push_back(r);
      return sh::themeIconFileFor(r);
    });
  }
  static CmRef<FNPath> file(const char* text) { return CmRef<FNPath>(new FNPath(text, FPath::kFile)); }

  std::string share;
  std::string module;
  std::vector<sh::ShellIconRequest> requests;
};

TEST_F(IconCacheTest, TheThemesIconsArriveWithTheirPixels) {
  const struct {
    const char* path;
    int32_t sizeIndex;
    uint32_t rgb;  // 0: no icon
    int32_t size;
  } cases[] = {
      {"/samples/kick.wav", UIconCache::kSmall, kWavSmall, 16},
      {"/samples/kick.wav", UIconCache::kLarge, kWavLarge, 32},
      {"/notes/readme.txt", UIconCache::kSmall, kTextSmall, 16},  // the type's generic icon
      {"/notes/readme.txt", UIconCache::kLarge, 0, 0},             // the theme has none that large
      {"/data/blob.zzz", UIconCache::kSmall, 0, 0},                // no type
  };
  for (const auto& c : cases) {
    CmRef<UIconBitmap> icon(UIconCache::getShellIcon(*file(c.path), false, c.sizeIndex));
    int32_t size = 0;
    EXPECT_EQ(icon ? iconColour(icon.get(), size) : 0u, c.rgb) << c.path << " " << c.sizeIndex;
    EXPECT_EQ(size, c.size) << c.path;
  }
}

TEST_F(IconCacheTest, FolderAndStandardIconsComeFromTheirPlaces) {
  IconCacheController controller(module);
  UIconCache cache;
  EXPECT_EQ(UIconCache::getInstance(), &cache);
  int32_t size = 0;
  EXPECT_EQ(iconColour(cache.getFolderIcon(false), size), kFolder);
  EXPECT_EQ(iconColour(cache.getFolderIcon(true), size), kFolderOpen);
  CmRef<FNPath> folder(new FNPath(module.c_str(), FPath::kFolder));
  EXPECT_EQ(cache.getIconForPath(*folder, true, UIconCache::kSmall), cache.getFolderIcon(true));

  FNFileSystem::instance()->setMountTableText("/dev/sda1 / ext4 rw 0 0\n");
  cache.loadStandardIcons();
  const struct {
    const char* name;
    uint32_t rgb;
  } named[] = {{"Desktop", kDesktop}, {"My Computer", kComputer}, {"Recycle Bin", kTrash}};
  for (const auto& n : named) EXPECT_EQ(iconColour(cache.getIcon(n.name, UIconCache::kSmall), size), n.rgb) << n.name;
  // Only a fixed disk is mounted: the other kinds have no icon.
  EXPECT_NE(cache.getDriveIcon(2, UIconCache::kSmall), nullptr);
  EXPECT_EQ(cache.getDriveIcon(16, UIconCache::kSmall), cache.getDriveIcon(2, UIconCache::kSmall));
  for (int32_t kind : {4, 8, 32}) EXPECT_EQ(cache.getDriveIcon(kind, UIconCache::kSmall), nullptr) << kind;
}

// A cache made for first use asks the shell nothing until then; its first use, whatever it is,
// fetches the folder and standard icons before doing what it was asked, so icons a skin puts in
// before any lookup still win over the shell's, as they do over a cache made at once.
TEST_F(IconCacheTest, ADeferredCacheAsksTheShellNothingUntilItsFirstUse) {
  IconCacheController controller(module);
  FNFileSystem::instance()->setMountTableText("/dev/sda1 / ext4 rw 0 0\n");
  recordRequests();
  int32_t size = 0;
  {
    UIconCache cache(UIconCache::ShellIcons::kAtFirstUse);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(iconColour(cache.getFolderIcon(true), size), kFolderOpen);
    EXPECT_FALSE(requests.empty());
    EXPECT_EQ(iconColour(cache.getFolderIcon(false), size), kFolder);
    EXPECT_EQ(iconColour(cache.getIcon("Recycle Bin", UIconCache::kSmall), size), kTrash);
    EXPECT_EQ(iconColour(cache.getDriveIcon(2, UIconCache::kSmall), size), kHarddisk);
    const size_t fetched = requests.size();
    EXPECT_EQ(iconColour(cache.getIcon("Desktop", UIconCache::kSmall), size), kDesktop);
    EXPECT_EQ(requests.size(), fetched) << "fetched once";
  }
  requests.clear();
  {
    UIconCache cache(UIconCache::ShellIcons::kAtFirstUse);
    CmRef<UBitmap> skin(new UBitmap(16, 16));
    cache.setIcon("Desktop", skin.get(), false, UIconCache::kSmall);
    cache.setFolderIcons(skin.get(), nullptr);
    EXPECT_EQ(cache.getIcon("Desktop", UIconCache::kSmall), skin.get());
    EXPECT_EQ(cache.getFolderIcon(false), skin.get());
    EXPECT_EQ(cache.getFolderIcon(true), nullptr);
    EXPECT_EQ(iconColour(cache.getIcon("My Computer", UIconCache::kSmall), size), kComputer);
  }
}

TEST_F(IconCacheTest, FilesOfOneTypeShareTheirIconAndProgramsEachGetTheirOwn) {
  recordRequests();
  UIconCache cache;
  requests.clear();
  UBitmap* first = cache.getIconForPath(*file("/a/one.wav"), false, UIconCache::kSmall);
  UBitmap* second = cache.getIconForPath(*file("/b/two.WAV"), false, UIconCache::kSmall);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(cache.countEntries(), 1);

  requests.clear();
  for (const char* program : {"/a/setup.exe", "/b/Link.LNK"})
    EXPECT_EQ(cache.getIconForPath(*file(program), false, UIconCache::kSmall), nullptr) << program;
  EXPECT_TRUE(requests.empty());
  CmRef<UBitmap> one(UIconCache::iconFor(*file("/a/setup.exe"), UIconCache::kSmall));
  CmRef<UBitmap> other(UIconCache::iconFor(*file("/b/install.exe"), UIconCache::kSmall));
  ASSERT_TRUE(one && other);
  EXPECT_NE(one.get(), other.get());
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(cache.countEntries(), 1);

  // A cached type comes with a reference of its own.
  CmRef<UBitmap> cached(UIconCache::iconFor(*file("/c/three.wav"), UIconCache::kSmall));
  EXPECT_EQ(cached.get(), first);
}

TEST_F(IconCacheTest, TheShellIsAskedWithADriveTextMadeARoot) {
  recordRequests();
  const struct {
    const char* path;
    uint16_t kind;
    bool open;
    int32_t sizeIndex;
    const char* asked;
    uint32_t flags;
  } cases[] = {
      // A drive text names a root, which is a folder.
      {"C:", FPath::kFile, false, UIconCache::kSmall, "C:\\", sh::SHGFI_SMALLICON | sh::SHGFI_ICON},
      {"/x/a.wav", FPath::kFile, false, UIconCache::kLarge, "/x/a.wav", sh::SHGFI_ICON | sh::SHGFI_USEFILEATTRIBUTES},
      {"/x/folder", FPath::kFolder, true, UIconCache::kSmall, "/x/folder", sh::SHGFI_SMALLICON | sh::SHGFI_ICON | sh::SHGFI_OPENICON},
  };
  for (const auto& c : cases) {
    requests.clear();
    CmRef<FNPath> path(new FNPath(c.path, c.kind));
    CmRef<UIconBitmap> icon(UIconCache::getShellIcon(*path, c.open, c.sizeIndex));
    ASSERT_EQ(requests.size(), 1u) << c.path;
    EXPECT_EQ(requests[0].text, c.asked);
    EXPECT_EQ(requests[0].flags, c.flags) << c.path;
    EXPECT_EQ(requests[0].attributes, sh::FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(IconCacheTest, UrlsTakeTheirNamedIconTheirLocalFilesOrTheDefault) {
  UIconCache cache;
  CmRef<UIconBitmap> named(new UIconBitmap(UIconBitmap::kInformation));
  CmRef<UIconBitmap> fallback(new UIconBitmap(UIconBitmap::kWarning));
  cache.setIcon("Library", named.get(), false, UIconCache::kSmall);
  cache.setDefaultIcon(fallback.get());
  FUrl byName("http://host/Library");
  EXPECT_EQ(cache.getIconForPath(byName, false, UIconCache::kSmall), named.get());
  FUrl local("file:///samples/snare.wav");
  UBitmap* localIcon = cache.getIconForPath(local, false, UIconCache::kSmall);
  int32_t size = 0;
  EXPECT_EQ(iconColour(localIcon, size), kWavSmall);
  FUrl unknown("http://host/nothing.zzz");
  EXPECT_EQ(cache.getIconForPath(unknown, false, UIconCache::kSmall), fallback.get());

  // Replacing an icon releases the old one; storing the same one again keeps it.
  const int32_t held = named->getRefCount();
  cache.setIcon("Library", named.get(), false, UIconCache::kSmall);
  EXPECT_EQ(named->getRefCount(), held);
  cache.setIcon("Library", fallback.get(), false, UIconCache::kSmall);
  EXPECT_EQ(named->getRefCount(), held - 1);
  EXPECT_EQ(cache.getIcon("Library", UIconCache::kLarge), nullptr);

  // An editor's own icon for a type: a skin bitmap under the type, not under a name.
  FFileType program("Program", "", "vxp", "vxp", "", "");
  cache.setIcon(program, "ProgramIcon", UIconCache::kSmall);
  UBitmap* skin = cache.getIcon(program, UIconCache::kSmall);
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->isKindOf("USkinBitmap"));
  EXPECT_EQ(cache.getIcon("vxp", UIconCache::kSmall), nullptr);
  EXPECT_EQ(cache.getIconForPath(*file("/p/any.vxp"), false, UIconCache::kSmall), skin);
}

}  // namespace
