// Attribute forms of the core classes: exact attributes and round trips.
#include <gtest/gtest.h>

#include "framework/core/CmArray.h"
#include "framework/core/CmDate.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/CmVariant.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"

namespace {

// Checks that the core value and container classes can write their state into an attribute set and
// read it back. The cases store an object into an FAttributes, look at the entries by name and
// load the same set into a second object. Sets without entries serve as the failing input, for
// which loading must report false. Where objects are stored, reference counts are followed too,
// since the set holds references of its own.
TEST(AttributeForms, StringIsTheTextAttributeS) {
  CmString text("hello");
  FAttributes set;
  ASSERT_TRUE(text.storeAttributes(set));
  EXPECT_EQ(set.countAttributes(), 1);
  EXPECT_STREQ(set.getString("s"), "hello");
  CmString back("old");
  EXPECT_TRUE(back.loadAttributes(set));
  EXPECT_STREQ(back.text(), "hello");
  FAttributes empty;
  // A failed load must leave the earlier text in place, so the caller keeps "hello" instead of an
  // empty string.
  EXPECT_FALSE(back.loadAttributes(empty));
  EXPECT_STREQ(back.text(), "hello");
}

TEST(AttributeForms, DateAndTimeAreOneIntegerEach) {
  FAttributes set;
  ASSERT_TRUE(CmDate(15, 12, 2026).storeAttributes(set));
  // The top bit is set, so a signed 32-bit path would come back negative; the positive value read
  // below shows that the seconds widen as unsigned.
  ASSERT_TRUE(CmTime(0xFEDCBA98u).storeAttributes(set));
  EXPECT_EQ(set.countAttributes(), 2);
  int64_t julian = 0;
  int64_t seconds = 0;
  ASSERT_TRUE(set.queryInt64("Julian", julian));
  ASSERT_TRUE(set.queryInt64("Seconds", seconds));
  // 2026-12-15: Python's date(2026, 12, 15).toordinal() + 1721425.
  EXPECT_EQ(julian, 2461390);
  EXPECT_EQ(seconds, 0xFEDCBA98LL);

  CmDate date;
  CmTime time;
  EXPECT_TRUE(date.loadAttributes(set));
  EXPECT_TRUE(time.loadAttributes(set));
  EXPECT_EQ(date.getJulian(), 2461390);
  EXPECT_EQ(time.getSeconds(), 0xFEDCBA98u);
  FAttributes empty;
  EXPECT_FALSE(date.loadAttributes(empty));
  EXPECT_FALSE(time.loadAttributes(empty));
}

TEST(AttributeForms, VariantKindsRoundTrip) {
  CmVariant text;
  text.setText("abc", true);
  FAttributes set;
  ASSERT_TRUE(text.storeAttributes(set));
  EXPECT_EQ(set.getInt64("type"), 24);  // text with the owned bit
  EXPECT_STREQ(set.getString("str"), "abc");
  CmVariant back;
  ASSERT_TRUE(back.loadAttributes(set));
  EXPECT_STREQ(back.getText(), "abc");
  EXPECT_TRUE(back.isOwned());
  // The loaded variant owns a separate buffer, so it stays valid without the set and neither side
  // frees the other's text.
  EXPECT_NE(back.getText(), set.getString("str"));

  CmVariant real(2.5);
  FAttributes realSet;
  real.storeAttributes(realSet);
  EXPECT_EQ(realSet.getDouble("fValue"), 2.5);
  CmVariant number;
  // This value needs more than 32 bits, so a narrowing on the way in or out would show.
  number.setInt64(int64_t{1} << 40);
  FAttributes numberSet;
  number.storeAttributes(numberSet);
  EXPECT_EQ(numberSet.getInt64("lValue"), int64_t{1} << 40);
  // An empty variant still writes enough to be loaded with success, unlike the set without entries
  // at the end of this test.
  CmVariant empty;
  FAttributes emptySet;
  empty.storeAttributes(emptySet);
  for (auto* pair : {&realSet, &numberSet, &emptySet}) {
    CmVariant copy;
    ASSERT_TRUE(copy.loadAttributes(*pair));
    const CmVariant& source = pair == &realSet ? real : pair == &numberSet ? number : empty;
    EXPECT_TRUE(copy.equals(source));
  }

  auto* object = new CmString("o");
  CmVariant holding;
  // The object's creation reference passes to the variant, which is why the test never releases
  // it.
  holding.setObject(object, true);
  FAttributes objectSet;
  ASSERT_TRUE(holding.storeAttributes(objectSet));
  CmVariant restored;
  ASSERT_TRUE(restored.loadAttributes(objectSet));
  EXPECT_EQ(restored.getObject(), object);
  EXPECT_EQ(object->getRefCount(), 3);  // holding, the set, restored

  FAttributes missing;
  EXPECT_FALSE(restored.loadAttributes(missing));
}

TEST(AttributeForms, ContainersStoreOwnershipAndTheObjectList) {
  CmArray array;
  array.setOwnership(kCmOwned);
  array.append(new CmString("a"));
  array.append(new CmString("b"));
  FAttributes set;
  ASSERT_TRUE(array.storeAttributes(set));
  EXPECT_EQ(set.getInt64("ownership"), 1);
  EXPECT_EQ(set.getListCount("obj"), 2);

  CmLinkedList list;
  // The list reads what an array wrote: both containers use the same attribute names.
  ASSERT_TRUE(list.loadAttributes(set));
  EXPECT_EQ(list.getOwnership(), kCmOwned);
  ASSERT_EQ(list.count(), 2);
  EXPECT_STREQ(static_cast<CmString*>(list.at(1))->text(), "b");

  CmArray borrowed;
  CmString local("x");
  borrowed.append(&local);
  FAttributes plain;
  ASSERT_TRUE(borrowed.storeAttributes(plain));
  // The default mode is left out of the set, while the owned mode above is written as 1.
  EXPECT_FALSE(plain.hasAttribute("ownership"));
  // Clearing gives back the set's reference. The unowned array took none, so the count returns to
  // 1.
  plain.removeAll();
  EXPECT_EQ(local.getRefCount(), 1);
}

}  // namespace
