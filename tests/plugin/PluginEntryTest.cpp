// The library's entry and lifetime: in this process, in fresh child processes for the two kinds
// of termination, and as the built library loaded from folders with and without an info file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "framework/app/UApplication.h"
#include "framework/core/ClassInfo.h"
#include "framework/core/FInitializer.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UScreen.h"
#include "plugin/PluginEntry.h"
#include "player/VSTPluginApplication.h"
#include "plugin/VSTPluginInfo.h"
#include "tests/common/TestFolders.h"
#include "tests/plugin/FakeHost.h"

namespace {

TEST(PluginEntry, HostAnsweringVersionZeroGetsNothing) {
  FakeHost host;
  host.version = 0;
  int32_t runs = libraryInitializationRuns();
  EXPECT_EQ(host.load(&pluginEntry), nullptr);
  EXPECT_EQ(libraryInitializationRuns(), runs);
  EXPECT_EQ(host.countOf(audioMasterVersion), 1);
  EXPECT_EQ(pluginEntry(nullptr), nullptr);
}

TEST(PluginEntry, EachCallMakesAnInstrumentAndTheLibraryStartsOnce) {
  FakeHost host;
  AEffect* first = host.load(&pluginEntry);
  AEffect* second = host.load(&pluginEntry);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->object, second->object);
  EXPECT_EQ(libraryInitializationRuns(), 1);
  EXPECT_TRUE(isLibraryInitialized());

  // Without a plug-in info file the edition keeps its defaults.
  EXPECT_EQ(first->magic, vstFourCC('V', 's', 't', 'P'));
  EXPECT_EQ(first->uniqueID, vstFourCC('V', 's', 'S', '0'));
  EXPECT_EQ(first->numPrograms, 1);
  EXPECT_EQ(first->numParams, 0);
  EXPECT_TRUE(first->flags & effFlagsIsSynth);
  EXPECT_STREQ(productName(), "VarnixPlayer");
  EXPECT_STREQ(helpFileName(), "VarnixPlayer_Manual.pdf");
  EXPECT_STREQ(editionSkinDefine(), "retail");
  EXPECT_EQ(editionFlags() & 1u, 0u);
  EXPECT_STREQ(contentSetName(), "Varnix Content");
  EXPECT_EQ(FResourceArchive::getWriteVersion(), 3);
  EXPECT_FALSE(pluginInfo().loaded);
  ASSERT_NE(pluginApplication(), nullptr);
  EXPECT_STREQ(pluginApplication()->getName(), "VarnixPlayer");
  // Without the file the effect name is the product name.
  char name[kVstMaxProductStrLen] = {};
  EXPECT_EQ(host.dispatch(first, effGetEffectName, 0, 0, name), 1);
  EXPECT_STREQ(name, "VarnixPlayer");
  EXPECT_EQ(host.dispatch(first, effGetProductString, 0, 0, name), 1);
  EXPECT_STREQ(name, "VarnixPlayer");
  // The caller owns the path: a fresh one each call, naming this program's own file.
  FNPath* module = getModulePath();
  ASSERT_NE(module, nullptr);
  FNPath* again = getModulePath();
  EXPECT_NE(module, again);
  char text[FNPath::kMaxPath];
  ASSERT_TRUE(module->getNativePath(text));
  EXPECT_EQ(std::string(text).substr(std::string(text).rfind('/') + 1), "plugin_tests");
  module->release();
  again->release();
  // The edition start makes compressed chunks and resource archives available.
  EXPECT_NE(FComponentRegistry::instance()->findComponent("Compression Engine", "Zlib Compressor"), nullptr);
  EXPECT_EQ(FFileType::findType("qrf"), &FFileTypes::resourceFile());

  host.start(first);
  host.processBlock(first, 64);
  EXPECT_FLOAT_EQ(host.output(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(host.output(1, 63), 0.0f);
  // No editor has painted: the desktop-sized offscreen is not made.
  EXPECT_FALSE(UOffscreen::hasSharedBitmap());
  host.close(first);
  host.close(second);
}

// The deliverable as a host sees it: loaded by absolute path, two entry
// names for one function, nothing else exported.
TEST(VarnixPlayerLibrary, ExportsOnlyItsEntriesAndRunsAnInstrument) {
  void* module = dlopen(VARNIX_PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<FakeHost::Entry>(dlsym(module, "VSTPluginMain"));
  void* alias = dlsym(module, "main");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(entry), alias);
  EXPECT_EQ(dlsym(module, "pluginEntry"), nullptr);
  EXPECT_EQ(dlsym(module, "initializeLibrary"), nullptr);

  {
    FakeHost host;
    AEffect* effect = host.load(entry);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->uniqueID, vstFourCC('V', 's', 'S', '0'));
    host.start(effect);
    host.processBlock(effect, 32);
    EXPECT_FLOAT_EQ(host.output(0, 31), 0.0f);
    host.close(effect);
  }
  EXPECT_EQ(dlclose(module), 0);

  std::string command = std::string("nm -D --defined-only '") + VARNIX_PLAYER_LIBRARY + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof(line), pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    size_t space = text.rfind(' ');
    names.insert(space == std::string::npos ? text : text.substr(space + 1));
  }
  EXPECT_EQ(pclose(pipe), 0);
  // The VST 2.4 entry and, for DirectShow hosts, the in-process COM server's four.
  EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main", "DllGetClassObject", "DllCanUnloadNow",
                                          "DllRegisterServer", "DllUnregisterServer"}));
}

bool hookRan = false;
bool recordHook() {
  hookRan = true;
  return true;
}

// Each runs in a freshly started copy of this program, whose library state is untouched.
TEST(PluginEntryDeathTest, TerminationWithoutAnInstrumentClearsTheHookLists) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FPreInitializer pre(&recordHook, "probe", 0);
        FInitializer init(&recordHook, "probe");
        FPostInitializer post(&recordHook);
        terminateLibrary();
        FPreInitializer::runAll();
        FInitializer::runAll();
        FPostInitializer::runAll();
        // The class registry stays for the program's own static users.
        const bool registryKept = ClassRegistry::find("VSTPluginInfo") != nullptr;
        std::_Exit(!hookRan && !isLibraryInitialized() && !pluginApplication() && registryKept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PluginEntryDeathTest, TerminationReleasesTheApplicationAndRunsTheTerminators) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FTerminator term(&recordHook, "probe");
        {
          FakeHost host;
          AEffect* effect = host.load(&pluginEntry);
          if (!effect || !pluginApplication()) std::_Exit(2);
          host.close(effect);
        }
        terminateLibrary();
        std::_Exit(hookRan && !isLibraryInitialized() && !pluginApplication() && !UApplication::instance ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A copy of the built library in its own folder, which is then an edition of its own.
struct LibraryCopy {
  explicit LibraryCopy(const std::string& folder) : path(folder + "/VarnixPlayer.so") {
    std::filesystem::copy_file(VARNIX_PLAYER_LIBRARY, path);
  }
  std::string path;
};

void writeInfo(const std::string& path, const std::string& body) {
  testing_support::writeFile(path, "<VSTPluginInfo>\r\n" + body + "</VSTPluginInfo>\r\n");
}

struct Identity {
  int32_t uniqueID = 0;
  std::string effectName;
  std::string product;
};

Identity identityOf(const std::string& library) {
  Identity out;
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << dlerror();
  if (!module) return out;
  auto entry = reinterpret_cast<FakeHost::Entry>(dlsym(module, "VSTPluginMain"));
  {
    FakeHost host;
    AEffect* effect = entry ? host.load(entry) : nullptr;
    EXPECT_NE(effect, nullptr);
    if (effect) {
      out.uniqueID = effect->uniqueID;
      char text[kVstMaxProductStrLen] = {};
      host.dispatch(effect, effGetEffectName, 0, 0, text);
      out.effectName = text;
      host.dispatch(effect, effGetProductString, 0, 0, text);
      out.product = text;
      host.close(effect);
    }
  }
  EXPECT_EQ(dlclose(module), 0);
  return out;
}

TEST(VarnixPlayerLibrary, AnInfoFileBesideOrBelowTheLibraryGivesItsIdentity) {
  const std::string beside = testing_support::makeTempFolder("beside");
  LibraryCopy first(beside);
  writeInfo(beside + "/vstpluginfo.xml",
            "   <string name=\"uniqueID\" value=\"Tst1\"/>\r\n"
            "   <string name=\"effectName\" value=\"Test Orchestra\"/>\r\n");
  const Identity a = identityOf(first.path);
  EXPECT_EQ(a.uniqueID, vstFourCC('T', 's', 't', '1'));
  EXPECT_EQ(a.effectName, "Test Orchestra");
  EXPECT_EQ(a.product, "");  // the file has no effectAppName

  const std::string below = testing_support::makeTempFolder("below");
  LibraryCopy second(below);
  std::filesystem::create_directory(below + "/edition");
  writeInfo(below + "/edition/vstpluginfo.xml",
            "   <string name=\"uniqueID\" value=\"Sub2\"/>\r\n"
            "   <string name=\"effectAppName\" value=\"A Product Name Far Longer Than Any Host Buffer Allows For "
            "Its Text\"/>\r\n");
  const Identity b = identityOf(second.path);
  EXPECT_EQ(b.uniqueID, vstFourCC('S', 'u', 'b', '2'));
  EXPECT_EQ(b.effectName, "");
  // Cut to the host's buffer, terminator included.
  EXPECT_EQ(b.product, std::string("A Product Name Far Longer Than Any Host Buffer Allows For Its Text")
                           .substr(0, kVstMaxProductStrLen - 1));

  const std::string plain = testing_support::makeTempFolder("plain");
  LibraryCopy third(plain);
  writeInfo(plain + "/vstpluginfo.xml.bak", "   <string name=\"uniqueID\" value=\"Nope\"/>\r\n");
  const Identity c = identityOf(third.path);
  EXPECT_EQ(c.uniqueID, vstFourCC('V', 's', 'S', '0'));
  EXPECT_EQ(c.effectName, "VarnixPlayer");
  EXPECT_EQ(c.product, "VarnixPlayer");
}

TEST(VarnixPlayerLibrary, LoadsAndUnloadsWithoutMakingAnInstrument) {
  void* module = dlopen(VARNIX_PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_EQ(dlclose(module), 0);
}

// A host that ends without unloading the library (no dlclose): the library ends itself at the
// process exit while the objects it ends still exist, with or without an instrument made.
TEST(VarnixPlayerLibraryDeathTest, AHostExitingWithTheLibraryLoadedEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool makeInstrument : {true, false}) {
    SCOPED_TRACE(makeInstrument ? "with an instrument" : "loaded only");
    EXPECT_EXIT(
        {
          void* module = dlopen(VARNIX_PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
          if (!module) std::_Exit(2);
          auto entry = reinterpret_cast<FakeHost::Entry>(dlsym(module, "VSTPluginMain"));
          if (!entry) std::_Exit(3);
          if (makeInstrument) {
            FakeHost host;
            AEffect* effect = host.load(entry);
            if (!effect) std::_Exit(4);
            host.start(effect);
            host.processBlock(effect, 32);
            host.close(effect);
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
