// The attribute set's typed lists: cursor walks, kind and mode checks, copies and clones.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CmString.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"

namespace {

// Fills typed lists, both through the names of an FAttributes set and directly, and walks them
// again. Each list keeps a cursor that a read moves on; the read past the last element fails and
// rewinds, so the next walk starts at the first element. The other tests fix who owns what: a list
// copies or borrows its texts, owns or borrows its objects, and keeps to that mode from its first
// element on.
TEST(FAttributesLists, CursorWalksRewindAtTheEnd) {
  FAttributes set;
  for (int64_t v : {1, 2, 70000}) ASSERT_TRUE(set.appendIntToList("n", v));
  int64_t value = 0;
  EXPECT_TRUE(set.nextIntFromList("n", value));
  EXPECT_EQ(value, 1);
  int32_t narrow = 0;
  EXPECT_TRUE(set.nextInt32FromList("n", narrow));
  EXPECT_EQ(narrow, 2);
  int16_t low = 0;
  // Reads of different widths move the same cursor, so this is the third element. It keeps the low
  // 16 bits: 70000 - 65536 = 4464.
  EXPECT_TRUE(set.nextInt16FromList("n", low));
  EXPECT_EQ(low, 4464);
  EXPECT_FALSE(set.nextIntFromList("n", value));
  EXPECT_TRUE(set.nextIntFromList("n", value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(set.resetList("n"));
  EXPECT_EQ(set.getListCount("n"), 3);

  set.appendFloatToList("f", 0.25);
  double real = 0;
  EXPECT_TRUE(set.nextFloatFromList("f", real));
  EXPECT_EQ(real, 0.25);
  EXPECT_FALSE(set.nextIntFromList("f", value));  // a list of another kind counts as missing
}

TEST(FAttributesLists, ListsOfAnotherKindOrModeRefuse) {
  FAttributes set;
  // A plain value under the name counts as no list at all: its count is 0 and it cannot be reset,
  // as with a missing name.
  set.setInt64("scalar", 1);
  EXPECT_EQ(set.getListCount("scalar"), 0);
  EXPECT_FALSE(set.resetList("scalar"));
  EXPECT_FALSE(set.resetList("missing"));

  char borrowed[] = "one";
  ASSERT_TRUE(set.appendStringToList("s", borrowed, false));
  // The first append made this a borrowing list. Mixing in a copied text is refused, because one
  // flag decides for the whole list whether its texts are freed.
  EXPECT_FALSE(set.appendStringToList("s", "two", true));
  EXPECT_FALSE(set.appendStringToList("s", nullptr, false));
  EXPECT_EQ(set.getListCount("s"), 1);

  auto* owned = new CmString("o");
  ASSERT_TRUE(set.appendObjectToList("o", owned, true));
  CmString local("l");
  // An owning list refuses a borrowed object; if it took this one, it would later release an
  // object on the stack.
  EXPECT_FALSE(set.appendObjectToList("o", &local, false));
  EXPECT_EQ(set.getListCount("o"), 1);

  // An appender replaces an entry of another kind under the name.
  EXPECT_TRUE(set.appendIntToList("scalar", 5));
  EXPECT_EQ(set.getListCount("scalar"), 1);
}

TEST(FAttributesLists, StringListsCopyOrBorrow) {
  auto* owning = new FStringList(true);
  char text[] = "abc";
  owning->append(text);
  // clone returns a new reference, which CmRef takes over. The source list is released before the
  // checks, so the copy has to stand on its own memory.
  CmRef<FStringList> copy(static_cast<FStringList*>(owning->clone()));
  owning->release();
  text[0] = 'X';
  EXPECT_STREQ(copy->at(0), "abc");
  // An index past the end gives null.
  EXPECT_EQ(copy->at(1), nullptr);

  FStringList lending(false);
  lending.append(text);
  EXPECT_EQ(lending.at(0), text);
  // Turns the borrowed texts into duplicates in place, with the content they have now: the array
  // was changed above, so "Xbc".
  EXPECT_TRUE(lending.makeOwned());
  EXPECT_NE(lending.at(0), text);
  EXPECT_STREQ(lending.at(0), "Xbc");
  CmStr out;
  EXPECT_TRUE(lending.next(out));
  EXPECT_STREQ(out.text(), "Xbc");
  EXPECT_FALSE(lending.next(out));
}

TEST(FAttributesLists, ObjectListsAndSubLists) {
  FAttributes set;
  set.appendObjectToList("o", new CmString("a"), true);
  set.appendObjectToList("o", new CmString("b"), true);
  CmRef<CmObject> first(set.nextObjectFromList("o", "FAttributes"));
  EXPECT_FALSE(first);  // wrong class, but the cursor moved on
  CmRef<CmObject> second(set.nextObjectFromList("o", "CmString"));
  ASSERT_TRUE(second);
  EXPECT_STREQ(static_cast<CmString*>(second.get())->text(), "b");
  // One reference belongs to the list and one to second, because reading an object from the set
  // adds a reference for the caller.
  EXPECT_EQ(second->getRefCount(), 2);

  auto* nested = new FAttributes;
  nested->setInt64("x", 1);
  // The set keeps this very object, not a copy, so the raw pointer still reaches it for the
  // changes below.
  ASSERT_TRUE(set.appendAttributesToList("sub", nested));
  nested->appendIntToList("inner", 4);
  int64_t value = 0;
  // Moves the inner cursor past its single element. Without the reset further down, the next read
  // there would fail.
  nested->nextIntFromList("inner", value);
  CmRef<FAttributes> got(set.nextAttributesFromList("sub"));
  EXPECT_EQ(got.get(), nested);
  EXPECT_EQ(set.nextAttributesFromList("sub"), nullptr);
  // resetAllLists reaches into the sets of sub-lists.
  set.resetAllLists();
  EXPECT_TRUE(nested->nextIntFromList("inner", value));
  EXPECT_EQ(value, 4);
}

TEST(FAttributesLists, ClonesOfListsAndBuffers) {
  FObjectList owning(true);
  owning.append(new CmString("x"));
  CmRef<FObjectList> copy(static_cast<FObjectList*>(owning.clone()));
  // Cloning an owning list clones its objects too, so each list can release its own.
  EXPECT_NE(copy->at(0), owning.at(0));
  EXPECT_TRUE(copy->isOwning());

  FIntList ints;
  ints.append(3);
  int64_t skip = 0;
  ints.next(skip);
  CmRef<FIntList> intCopy(static_cast<FIntList*>(ints.clone()));
  // A clone takes the cursor along and goes on where its source stood, here after the first
  // element.
  EXPECT_EQ(intCopy->getCursor(), 1);
  EXPECT_EQ(intCopy->at(0), 3);

  uint8_t bytes[4] = {9, 8, 7, 6};
  FAttrBuffer buffer(bytes, 4);
  CmRef<FAttrBuffer> same(static_cast<FAttrBuffer*>(buffer.clone()));
  EXPECT_EQ(same->getSize(), 4);
  // Cloning a buffer copies the pointer and the size, not the bytes, so the array has to outlive
  // both.
  EXPECT_EQ(same->getData(), bytes);
  EXPECT_TRUE(buffer.isKindOf("FAttrBuffer"));
  EXPECT_TRUE(ints.isKindOf("FAttrList"));
}

}  // namespace

TEST(FAttributesLists, ObjectAndSubListsWalkOnceThenRewind) {
  FObjectList objects(true);
  auto* a = new CmString("a");
  auto* b = new CmString("b");
  ASSERT_TRUE(objects.add(a));
  ASSERT_TRUE(objects.add(b));
  CmObject* out = nullptr;
  const CmObject* expected[] = {a, b};
  for (const CmObject* want : expected) {
    // This read lends the pointer without adding a reference, so nothing is released here;
    // FSubList::next below does add one.
    ASSERT_TRUE(objects.next(out));
    EXPECT_EQ(out, want);
  }
  CmObject* untouched = out;
  EXPECT_FALSE(objects.next(out));
  EXPECT_EQ(out, untouched) << "past the end the out value is left";
  ASSERT_TRUE(objects.next(out));
  EXPECT_EQ(out, a) << "and the next walk starts again";

  FSubList sets;
  auto* nested = new FAttributes;
  ASSERT_TRUE(sets.add(nested));
  const int32_t before = nested->getRefCount();
  CmRef<FAttributes> found(sets.next());
  EXPECT_EQ(found.get(), nested);
  EXPECT_EQ(nested->getRefCount(), before + 1);
  // The end is reported as null, and the cursor is back at 0 by then.
  EXPECT_EQ(sets.next(), nullptr);
  EXPECT_EQ(sets.getCursor(), 0);
  CmRef<FAttributes> again(sets.next());
  EXPECT_EQ(again.get(), nested) << "the next walk starts again";
  EXPECT_EQ(sets.getElements().count(), 1);
}

TEST(FAttributesLists, AStringListsOwnFlagDecidesCopyAndFree) {
  char text[] = "abc";
  for (bool copying : {true, false}) {
    FStringList list(copying);
    EXPECT_EQ(list.isCopying(), copying);
    // A null text is refused in both modes and leaves the count alone.
    EXPECT_FALSE(list.append(nullptr));
    EXPECT_EQ(list.getCount(), 0);
    ASSERT_TRUE(list.append(text));
    // The stored address is the array's own exactly when the list does not copy.
    EXPECT_EQ(list.at(0) == text, !copying) << copying;
    EXPECT_STREQ(list.at(0), "abc");
  }
  // Freed at destruction only when copied: ASan reports a borrowed text freed or a copy leaked.
}
