// The REX library binding: missing by default, replaceable, and restored.
#include <gtest/gtest.h>

#include "platform/rex/RexLibrary.h"
#include "tests/common/FakeRexLibrary.h"

namespace rex = plat::rex;

TEST(RexLibrary, MissingByDefaultAndReboundByTests) {
  EXPECT_EQ(rex::library().load(), rex::kNotAvailable);
  // The handle starts as a non-null pointer, its own address, so the null checked below proves
  // that the failed create cleared it.
  rex::LoopHandle handle = &handle;
  const char data[4] = {1, 2, 3, 4};
  EXPECT_NE(rex::library().create(&handle, data, 4, "/tmp/x.rex"), rex::kOk);
  EXPECT_EQ(handle, nullptr);
  rex::LoopInfo info;
  EXPECT_NE(rex::library().getInfo(nullptr, 36, &info), rex::kOk);
  EXPECT_NE(std::string(rex::unavailableText()).find("REX"), std::string::npos);
  {
    // The fake takes the library's place for as long as it lives; after this scope the default
    // answers again.
    testing_support::FakeRexLibrary fake;
    EXPECT_EQ(&rex::library(), &fake);
    EXPECT_EQ(rex::library().load(), rex::kOk);
  }
  EXPECT_EQ(rex::library().load(), rex::kNotAvailable);
}
