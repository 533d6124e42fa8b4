#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "plugin/PluginEntry.h"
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
  EXPECT_NE(std::string(getModulePath()), "");
  // The edition start makes compressed chunks and resource archives available.
  EXPECT_NE(FComponentRegistry::instance()->findComponent("Compression Engine", "Zlib Compressor"), nullptr);
  EXPECT_EQ(FFileType::findType("qrf"), &FFileTypes::resourceFile());

  host.start(first);
  host.processBlock(first, 64);
  EXPECT_FLOAT_EQ(host.output(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(host.output(1, 63), 0.0f);
  host.close(first);
  host.close(second);
}

// The deliverable as a host sees it: loaded by absolute path, two entry
// names for one function, nothing else exported.
TEST(VarnixPlayerLibrary, ExportsOnlyItsEntryAndRunsAnInstrument) {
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
  EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main"}));
}

TEST(VarnixPlayerLibrary, LoadsAndUnloadsWithoutMakingAnInstrument) {
  void* module = dlopen(VARNIX_PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_EQ(dlclose(module), 0);
}

}  // namespace
