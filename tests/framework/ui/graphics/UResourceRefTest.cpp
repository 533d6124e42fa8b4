// Module resource references over the test program's own resource table: sizes, streams that
// read the module's bytes in place, kinds, names and modules without the resource.
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UResourceRef.h"
#include "platform/system/Resources.h"

namespace {

std::vector<uint8_t> fixtureBytes(const char* name) {
  std::ifstream in(std::string(VARNIX_TEST_DATA) + "/images/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> contentOf(FMemoryStream& stream) {
  return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

TEST(ResourceRefTest, RawDataByNumberOrNameIsReadInPlace) {
  struct Case {
    UResourceRef ref;
    const char* file;
  };
  for (Case c : {Case{UResourceRef(UResourceRef::kRawData, 101, 0), "bmp3_24.bmp"},
                 Case{UResourceRef(UResourceRef::kRawData, "Picture", 0), "rgba_partial.png"},
                 // Names compare without regard to case, as the native calls do.
                 Case{UResourceRef(UResourceRef::kRawData, "PICTURE", 0), "rgba_partial.png"}}) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> expected = fixtureBytes(c.file);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(c.ref.getModule(), plat::ui::defaultModuleHandle());
    EXPECT_EQ(c.ref.getSize(), static_cast<int32_t>(expected.size()));
    CmRef<FMemoryStream> first(c.ref.openStream());
    CmRef<FMemoryStream> second(c.ref.openStream());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(contentOf(*first), expected);
    // Both read the module's own bytes: nothing was copied.
    EXPECT_FALSE(first->ownsMemory());
    EXPECT_EQ(first->getBuffer(), second->getBuffer());
  }
}

TEST(ResourceRefTest, OnlyRawDataHasASizeButAnyKindOpensTheRawDataOfItsNumber) {
  UResourceRef cursor(UResourceRef::kCursor, 1001, 0);
  EXPECT_EQ(cursor.getKind(), UResourceRef::kCursor);
  EXPECT_EQ(cursor.getSize(), 0);
  CmRef<FMemoryStream> stream(cursor.openStream());
  ASSERT_TRUE(stream);
  EXPECT_EQ(contentOf(*stream), fixtureBytes("bmp3_8.txt"));
  // Opening learnt the size, which is then answered whatever the kind.
  EXPECT_EQ(cursor.getSize(), static_cast<int32_t>(fixtureBytes("bmp3_8.txt").size()));

  UResourceRef bitmap(UResourceRef::kBitmap, 101, 0);
  EXPECT_EQ(bitmap.getSize(), 0);
  EXPECT_FALSE(UResourceRef(UResourceRef::kRawData, 101, 0).loadCursor());
}

TEST(ResourceRefTest, AMissingResourceOrAModuleWithoutItAnswersNothing) {
  // The C library is loaded in every test program and carries no table of ours. (A function no
  // sanitizer intercepts: clang links its interceptors into the program itself.)
  const uintptr_t libc = plat::ui::moduleHandleOf(reinterpret_cast<const void*>(&gnu_get_libc_version));
  ASSERT_NE(libc, 0u);
  ASSERT_NE(libc, plat::ui::defaultModuleHandle());
  for (UResourceRef ref : {UResourceRef(UResourceRef::kRawData, 999, 0), UResourceRef(UResourceRef::kRawData, "Absent", 0),
                           UResourceRef(UResourceRef::kRawData, 101, libc), UResourceRef(UResourceRef::kCursor, 1001, libc)}) {
    EXPECT_EQ(ref.getSize(), 0);
    EXPECT_EQ(ref.openStream(), nullptr);
    EXPECT_FALSE(ref.loadCursor());
  }
  // A handle found in one module names nothing in another.
  namespace ui = plat::ui;
  const ui::Hrsrc found = ui::findResource(ui::defaultModuleHandle(), 101, ui::RT_RCDATA);
  ASSERT_TRUE(found);
  EXPECT_EQ(ui::sizeofResource(libc, found), 0u);
  EXPECT_FALSE(ui::loadResource(libc, found));
  EXPECT_FALSE(ui::findResource(ui::defaultModuleHandle(), 101, ui::RT_BITMAP));
}

}  // namespace
