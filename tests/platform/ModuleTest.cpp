// Modules by absolute path, and a module kept in memory past its unloading.
#include "platform/system/Module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool loaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST(Module, LoadsOnlyByAbsolutePathAndAnswersItsSymbols) {
  EXPECT_EQ(plat::sys::loadModule("libc.so.6"), nullptr);
  EXPECT_EQ(plat::sys::loadModule(nullptr), nullptr);
  void* module = plat::sys::loadModule(VARNIX_TEST_PLAIN_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(plat::sys::findSymbol(module, "PlainModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(plat::sys::findSymbol(module, "NoSuchSymbol"), nullptr);
  plat::sys::freeModule(module);
}

TEST(Module, AModuleKeptResidentOutlivesItsLastUnload) {
  const char* path = VARNIX_TEST_PLAIN_MODULE_PATH;
  void* module = plat::sys::loadModule(path);
  ASSERT_NE(module, nullptr);
  plat::sys::freeModule(module);
  ASSERT_FALSE(loaded(path));  // an ordinary module goes with its last unload

  module = plat::sys::loadModule(path);
  ASSERT_NE(module, nullptr);
  const void* inside = plat::sys::findSymbol(module, "PlainModuleAnswer");
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(plat::sys::keepModuleResident(inside));
  plat::sys::freeModule(module);
  EXPECT_TRUE(loaded(path));
  // Its code is still there to be called through an address taken before.
  EXPECT_EQ(reinterpret_cast<int (*)()>(const_cast<void*>(inside))(), 42);

  EXPECT_FALSE(plat::sys::keepModuleResident(nullptr));
}
