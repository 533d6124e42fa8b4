// The file dialogs' start-up default in the settings group "UFileSelector".
#include <gtest/gtest.h>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/app/UFileSelectorDefaults.h"
#include "framework/ui/graphics/URect.h"

TEST(FileSelectorDefaults, AnEmptyGroupGetsTheLocation) {
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  FDefaults* group = pool->getDefaults("UFileSelector", 0, true);
  ASSERT_NE(group, nullptr);
  group->removeAll();
  group->setInt("Other", 1);
  EXPECT_TRUE(initializeFileSelectorDefaults());
  EXPECT_EQ(group->getObject("Location"), nullptr);  // a group with any value keeps it as it is
  group->removeAll();
  EXPECT_TRUE(initializeFileSelectorDefaults());
  CmObject* location = group->getObject("Location");
  ASSERT_NE(location, nullptr);
  ASSERT_TRUE(location->isKindOf("UPoint"));
  EXPECT_EQ(static_cast<UPoint*>(location)->x, 300);
  EXPECT_EQ(static_cast<UPoint*>(location)->y, 200);
}
