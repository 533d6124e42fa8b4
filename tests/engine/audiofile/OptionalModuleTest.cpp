// The converter module loader against small fake modules compiled by the test.
#include "engine/audiofile/OptionalModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/audiofile/IntFloatConverter.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace {
// Builds "convif.opt" in a fresh folder from C source; empty when no C compiler is present.
std::string fakeModule(const std::string& source) {
  // A new folder per call keeps earlier modules on disk; the first one is loaded again near the
  // end of the test.
  const std::string folder = testing_support::makeTempFolder("module");
  std::ofstream(folder + "/fake.c") << source;
  const std::string command = "cc -shared -fPIC -o " + folder + "/convif.opt " + folder + "/fake.c 2>/dev/null";
  // Returns the folder, not the module's path, because load takes a folder.
  return std::system(command.c_str()) == 0 ? folder : std::string();
}

// The "converter" is the address of an int holding 7, enough to recognise the pointer. Creation
// answers null unless the argument is 0, and text exists for id 5 alone, in 16-bit characters.
const char* kGood = R"(
int marker = 7;
static const unsigned short text[] = {'F', 'a', 's', 't', 0};
int CheckIntFloatConverter(void) { return 3; }
void* CreateIntFloatConverter(void* fallback, int argument) { (void)fallback; return argument == 0 ? &marker : 0; }
const unsigned short* TextIntFloatConverter(int id) { return id == 5 ? text : 0; }
)";
}  // namespace

TEST(IntFloatConverterModule, LoadsChecksAndRefuses) {
  VARNIX_REQUIRE_TOOL("cc");
  BuiltinIntFloatConverter builtin;
  IntFloatConverterModule module;
  EXPECT_FALSE(module.load(nullptr));  // never the library search path
  EXPECT_FALSE(module.load("relative/folder"));
  EXPECT_EQ(module.createConverter(&builtin, 0), &builtin);

  const std::string good = fakeModule(kGood);
  ASSERT_FALSE(good.empty());
  ASSERT_TRUE(module.load(good.c_str()));
  // Points at the module's int, so no converter method may be called through it.
  IntFloatConverter* made = module.createConverter(&builtin, 0);
  EXPECT_NE(made, &builtin);
  EXPECT_EQ(*reinterpret_cast<int*>(made), 7);
  EXPECT_EQ(module.createConverter(&builtin, 1), &builtin);  // a null result keeps the fallback
  char text[16];
  EXPECT_STREQ(module.getText(5, text, sizeof text), "Fast");
  // "Fast" needs five bytes with its terminator; a buffer of four gets null instead of a cut text.
  EXPECT_EQ(module.getText(5, text, 4), nullptr);
  EXPECT_EQ(module.getText(0, text, sizeof text), nullptr);
  EXPECT_EQ(module.getText(6, text, sizeof text), nullptr);

  // Has a create function, but its check answers 2 where the accepted module answers 3.
  const std::string old = fakeModule("int CheckIntFloatConverter(void) { return 2; }\n"
                                     "void* CreateIntFloatConverter(void* f, int a) { (void)a; return f; }\n");
  EXPECT_FALSE(module.load(old.c_str()));  // loading again unloads the first module
  EXPECT_FALSE(module.isLoaded());
  EXPECT_EQ(module.createConverter(&builtin, 0), &builtin);

  // A missing create function doesn't stop the load; createConverter then hands back the fallback.
  const std::string noCreate = fakeModule("int CheckIntFloatConverter(void) { return 3; }\n");
  EXPECT_TRUE(module.load(noCreate.c_str()));
  EXPECT_TRUE(module.isLoaded());
  EXPECT_EQ(module.createConverter(&builtin, 0), &builtin);

  EXPECT_FALSE(module.load(testing_support::makeTempFolder("empty").c_str()));
  OptionalModule generic;
  // The base class refuses the very folder that the converter module accepted, and falls back in
  // the same way.
  EXPECT_FALSE(generic.load(good.c_str()));
  EXPECT_EQ(generic.create(&builtin, 0), &builtin);
  EXPECT_EQ(generic.getText(5, text, sizeof text), nullptr);
}
