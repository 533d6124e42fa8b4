// Modules: loading by absolute native path only, the factory entry, equality and the use count.
#include "framework/runtime/FModule.h"

#include <gtest/gtest.h>

#include "framework/runtime/FNPath.h"
#include "platform/system/Module.h"
#include "tests/framework/runtime/component/ComponentTestSupport.h"

namespace {

using CountFunction = int32_t (*)();

class FModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing_support::makeTempFolder("module");
    synthPath = component_test::installModule(component_test::componentModulePath(), folder, "TestSynth.so");
    plainPath = component_test::installModule(component_test::plainModulePath(), folder, "Plain.so");
    // A handle of the test's own keeps the library resident, so its counters can be read after
    // the module unloaded.
    resident = plat::sys::loadModule(synthPath.c_str());
    ASSERT_NE(resident, nullptr);
    factoryReferences = reinterpret_cast<CountFunction>(plat::sys::findSymbol(resident, "TestComponentFactoryReferences"));
    ASSERT_NE(factoryReferences, nullptr);
  }
  void TearDown() override { plat::sys::freeModule(resident); }

  std::string folder, synthPath, plainPath;
  void* resident = nullptr;
  CountFunction factoryReferences = nullptr;
};

TEST_F(FModuleTest, LoadsTheFactoryAndGivesItBackOnUnload) {
  FModule module(FNPath(synthPath.c_str(), FPath::kFile));
  EXPECT_EQ(module.getFactory(false), nullptr);
  IPluginFactory* factory = module.getFactory(true);
  ASSERT_NE(factory, nullptr);
  EXPECT_TRUE(module.isLoaded());
  EXPECT_EQ(factoryReferences(), 1);
  EXPECT_EQ(factory->countClasses(), 2);
  EXPECT_NE(module.getProcAddress("TestComponentLiveObjects"), nullptr);
  EXPECT_EQ(module.getProcAddress("NoSuchEntry"), nullptr);

  module.retainUse();
  module.unload();
  EXPECT_FALSE(module.isLoaded());
  EXPECT_EQ(module.getUseCount(), 0);
  EXPECT_EQ(module.getFactory(false), nullptr);
  EXPECT_EQ(module.getProcAddress("TestComponentLiveObjects"), nullptr);
  EXPECT_EQ(factoryReferences(), 0);

  // Loads again on demand.
  EXPECT_NE(module.getFactory(true), nullptr);
}

TEST_F(FModuleTest, DestructionReleasesTheFactory) {
  {
    FModule module(FNPath(synthPath.c_str(), FPath::kFile));
    ASSERT_NE(module.getFactory(true), nullptr);
  }
  EXPECT_EQ(factoryReferences(), 0);
}

TEST_F(FModuleTest, RefusesWhatIsNotALoadableNativePath) {
  FModule plain(FNPath(plainPath.c_str(), FPath::kFile));
  EXPECT_FALSE(plain.load());  // no "GetPluginFactory"
  EXPECT_FALSE(plain.isLoaded());
  EXPECT_EQ(plain.getProcAddress("PlainModuleAnswer"), nullptr);

  FModule missing(FNPath((folder + "/Missing.so").c_str(), FPath::kFile));
  EXPECT_FALSE(missing.load());

  // The same file named by a base path object, and by a relative native path.
  FModule notNative(FPath(synthPath.c_str(), FPath::kFile));
  EXPECT_FALSE(notNative.load());
  FModule relative(FNPath("TestSynth.so", FPath::kFile));
  EXPECT_FALSE(relative.load());

  FModule empty;
  EXPECT_FALSE(empty.load());
  CmStr name("x");
  empty.getName(name);
  EXPECT_STREQ(name.text(), "");
}

TEST_F(FModuleTest, EqualityNameAndUseCount) {
  const FNPath path(synthPath.c_str(), FPath::kFile);
  FModule a(path);
  FModule b(path);
  FModuleBase base(path);
  FModule other(FNPath(plainPath.c_str(), FPath::kFile));
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_TRUE(a.isEqual(&base));
  EXPECT_FALSE(a.isEqual(&other));
  EXPECT_FALSE(a.isEqual(&path));  // a module is never equal to a path
  EXPECT_TRUE(a.isKindOf("FModuleBase"));

  CmStr name;
  a.getName(name);
  EXPECT_STREQ(name.text(), "TestSynth");

  EXPECT_EQ(a.retainUse(), 1);
  EXPECT_EQ(a.releaseUse(), 0);
  EXPECT_EQ(a.releaseUse(), 0);  // not positive: answers 0 ...
  EXPECT_EQ(a.getUseCount(), -1);  // ... and the count goes below 0

  // A copy has its own path and is not loaded, so the library is never freed twice.
  ASSERT_NE(a.getFactory(true), nullptr);
  CmRef<FModule> copy(static_cast<FModule*>(a.clone()));
  EXPECT_FALSE(copy->isLoaded());
  EXPECT_TRUE(copy->isEqual(&a));
}

}  // namespace
