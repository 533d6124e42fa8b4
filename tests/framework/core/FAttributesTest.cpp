// The attribute set: replacing, conversions, texts, objects, blocks, clones and joined sets.
#include "framework/core/FAttributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CmString.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeTable.h"
#include "framework/core/InterfaceIds.h"
#include "tests/common/framework/PlaceholderDoubles.h"

namespace {

// An object that stores one integer; refuses when told to.
class Stored : public CmObject {
 public:
  CM_DECLARE_CLASS(Stored, CmObject)
  Stored() = default;
  explicit Stored(int64_t value) : value(value) {}
  Stored(const Stored& other) = default;
  // A refusing object returns before it writes anything. The false result is what the storing
  // calls and the snapshot must pass on to their caller.
  bool storeAttributes(FAttributes& attributes) const override {
    return !refuse && attributes.setInt64("value", value);
  }
  bool loadAttributes(FAttributes& attributes) override { return attributes.queryInt64("value", value); }
  int64_t value = 0;
  bool refuse = false;
};
CM_DEFINE_CLASS(Stored, CmObject)

TEST(FAttributesSet, SettingANameAgainReplacesInPlaceAndReleasesTheOldValue) {
  FAttributes set;
  set.setString("a", "first");
  set.setInt64("b", 2);
  auto* text = new CmString("held");
  // A second reference for the test itself. The set takes over the one from new, so the count is 2
  // while "a" holds the object and 1 once "a" is overwritten. Without it the object would be gone
  // before its count could be read.
  text->addRef();
  set.setObject("a", text, FAttributes::kOwned);
  EXPECT_EQ(text->getRefCount(), 2);
  set.setInt64("a", 9);
  EXPECT_EQ(text->getRefCount(), 1);
  text->release();
  ASSERT_EQ(set.countAttributes(), 2);
  // "a" has held a text, an object and an integer by now, yet it keeps index 0 and "b" keeps index
  // 1.
  EXPECT_STREQ(set.attributeAt(0)->getName().text(), "a");
  EXPECT_EQ(set.getInt64("a"), 9);
  EXPECT_EQ(set.indexOfAttribute("b"), 1);
}

TEST(FAttributesSet, NamesAreCaseSensitive) {
  FAttributes set;
  set.setInt64("Name", 1);
  set.setInt64("name", 2);
  EXPECT_EQ(set.countAttributes(), 2);
  EXPECT_EQ(set.getInt64("Name"), 1);
  EXPECT_EQ(set.getInt64("name"), 2);
  EXPECT_FALSE(set.hasAttribute("NAME"));
}

TEST(FAttributesSet, IntegerConversions) {
  // Text is read past leading blanks, through an optional sign and up to the first character that
  // is no digit: "  -12abc" gives -12. Text without digits gives 0 and still counts as converted.
  // Doubles are cut towards zero, so -2.9 gives -2 and not -3.
  struct Case {
    const char* text;
    double real;
    bool isText;
    int64_t expected;
  } cases[] = {{"  -12abc", 0, true, -12}, {"letters", 0, true, 0}, {nullptr, 2.9, false, 2}, {nullptr, -2.9, false, -2},
               {"+42", 0, true, 42}};
  for (const Case& c : cases) {
    FAttributes set;
    if (c.isText)
      set.setString("v", c.text);
    else
      set.setDouble("v", c.real);
    // A start value that no case expects, so a result of 0 for "letters" proves that the query
    // wrote it.
    int64_t value = 77;
    EXPECT_TRUE(set.queryInt64("v", value)) << (c.text ? c.text : "double");
    EXPECT_EQ(value, c.expected) << (c.text ? c.text : "double");
  }
  FAttributes set;
  int64_t untouched = 5;
  EXPECT_FALSE(set.queryInt64("missing", untouched));
  EXPECT_EQ(untouched, 5);
  set.setPointer("p", &untouched);
  // A pointer entry exists but does not convert, and the output stays as it was, just as for a
  // missing name.
  EXPECT_FALSE(set.queryInt64("p", untouched));
  set.setInt64("wide", 70000);
  int16_t low = 0;
  EXPECT_TRUE(set.queryInt16("wide", low));
  // Narrow queries keep the low bits instead of failing or clamping. 70000 is 0x11170, so 16 bits
  // leave 0x1170, which is 4464, and 8 bits leave 0x70.
  EXPECT_EQ(low, 4464);
  uint8_t byte = 0;
  EXPECT_TRUE(set.queryUInt8("wide", byte));
  EXPECT_EQ(byte, 0x70);
}

TEST(FAttributesSet, DoubleAndBoolConversions) {
  FAttributes set;
  set.setString("letters", "abc");
  set.setInt64("three", 3);
  set.setString("text", " 2.5x");
  double value = -1;
  // Unlike the integer query, a text that holds no number makes this one fail, and value keeps its
  // -1.
  EXPECT_FALSE(set.queryDouble("letters", value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(set.queryDouble("three", value));
  EXPECT_EQ(value, 3.0);
  // The blank in front is skipped and reading stops at the x.
  EXPECT_EQ(set.getDouble("text"), 2.5);
  float narrow = 0;
  EXPECT_TRUE(set.queryFloat("text", narrow));
  EXPECT_EQ(narrow, 2.5f);

  // Only numbers above zero are true, so -1 is false. The last case has its low 32 bits all zero
  // and would come out false if the number were narrowed before the test.
  const std::pair<int64_t, bool> flags[] = {{0, false}, {-1, false}, {1, true}, {int64_t{1} << 32, true}};
  for (const auto& [number, expected] : flags) {
    set.setInt64("flag", number);
    // Starts as the opposite of the expected result, so a query that wrote nothing would be
    // caught.
    bool flag = !expected;
    EXPECT_TRUE(set.queryBool("flag", flag));
    EXPECT_EQ(flag, expected) << number;
  }
}

TEST(FAttributesSet, TextsAreCopiedOrBorrowed) {
  FAttributes set;
  char buffer[] = "borrowed";
  // The last argument decides whether the set copies the text. With false it keeps the caller's
  // pointer, so the buffer must stay valid for as long as the text is read, and the change below
  // shows through "b" but not through "c".
  set.setString("b", buffer, false);
  set.setString("c", buffer, true);
  buffer[0] = 'X';
  EXPECT_STREQ(set.getString("b"), "Xorrowed");
  EXPECT_STREQ(set.getString("c"), "borrowed");
  // Borrowing does not change the kind of the value. The masked bits are those of plain text, and
  // kShared, tested on the next line, marks the text as borrowed.
  EXPECT_EQ(set.findAttribute("b")->getFlags() & 0x30F, FAttributeValue::kText);
  EXPECT_TRUE(set.findAttribute("b")->getFlags() & FAttributeValue::kShared);
  // An empty text still makes an entry, which reads as "" and not as null.
  set.setCmString("e", CmStr());
  EXPECT_STREQ(set.getString("e"), "");
  CmStr out("keep");
  EXPECT_FALSE(set.queryString("missing", out));
  EXPECT_STREQ(out.text(), "keep");
  set.setInt64("n", 5);
  // Numbers are not turned into text: the entry is there, but the getter returns null.
  EXPECT_EQ(set.getString("n"), nullptr);
}

TEST(FAttributesSet, ObjectsOwnedBorrowedAndNull) {
  FAttributes set;
  auto* owned = new CmString("owned");
  CmString borrowed("borrowed");
  set.setObject("o", owned, FAttributes::kOwned);
  set.setObject("b", &borrowed, FAttributes::kBorrowed);
  // Borrowing adds no reference, so the stack object must outlast every use the set makes of it.
  EXPECT_EQ(borrowed.getRefCount(), 1);
  // Setting null reports success but leaves the old object in place, as the next lines show.
  // Removing an entry this way takes replaceObject, further down.
  EXPECT_TRUE(set.setObject("o", nullptr, FAttributes::kOwned));
  EXPECT_TRUE(set.hasAttribute("o"));
  CmObject* got = set.getObject("o", "CmString");
  ASSERT_EQ(got, owned);
  // The set holds one reference and getObject added another for the caller, who has to release it.
  EXPECT_EQ(owned->getRefCount(), 2);
  got->release();
  // The class name acts as a filter: an object of another class yields null.
  EXPECT_EQ(set.getObject("o", "FAttributes"), nullptr);
  EXPECT_STREQ(set.getString("b"), "borrowed");  // a string object reads as its text
  EXPECT_TRUE(set.replaceObject("o", nullptr, FAttributes::kOwned));
  EXPECT_FALSE(set.hasAttribute("o"));
  EXPECT_FALSE(set.removeAttribute("o"));
  EXPECT_TRUE(set.removeAll());
  EXPECT_EQ(set.countAttributes(), 0);
}

TEST(FAttributesSet, StoreObjectAndRestoreObject) {
  FAttributes set;
  Stored source(41);
  // The object itself is not kept. Its attributes are written into a nested set under the name
  // "s", and restoreObject later feeds that set to another object's loadAttributes.
  ASSERT_TRUE(set.storeObject("s", source));
  ASSERT_NE(set.getAttributes("s"), nullptr);
  EXPECT_EQ(set.getAttributes("s")->getInt64("value"), 41);
  Stored target;
  EXPECT_TRUE(set.restoreObject("s", target));
  EXPECT_EQ(target.value, 41);
  EXPECT_FALSE(set.restoreObject("missing", target));
  source.refuse = true;
  EXPECT_FALSE(set.storeObject("r", source));
  // A refused store must not leave a half-filled nested set behind.
  EXPECT_FALSE(set.hasAttribute("r"));
}

TEST(FAttributesSet, BorrowedBinaryBlocks) {
  FAttributes set;
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(set.setBinary("raw", bytes, 6, false));
  EXPECT_EQ(set.getBinarySize("raw"), 6);
  // false means the block is not copied, so the getter returns the very address that was passed
  // in.
  EXPECT_EQ(set.getBinaryData("raw"), bytes);
  uint8_t out[8] = {};
  // Asking for more than the 6 bytes stored fails as a whole and copies nothing. Asking for fewer
  // is allowed and copies just that many, so out[4] below is still 0.
  EXPECT_FALSE(set.getBinary("raw", out, 7));
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(set.getBinary("raw", out, 4));
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(out[4], 0);
  set.setInt64("n", 3);
  EXPECT_EQ(set.getBinarySize("n"), 0);
  EXPECT_EQ(set.getBinaryData("missing"), nullptr);
}

TEST(FAttributesSet, CloneSkipsNotCopiedEntriesAndDeepCopiesOwnedObjects) {
  FAttributes set;
  set.setInt64("kept", 1);
  set.setInt64("private", 2, FAttributes::kNotCopied);
  auto* owned = new CmString("deep");
  set.setObject("owned", owned, FAttributes::kOwned);
  CmString shared("shared");
  // kShared lets the set add a reference of its own next to the caller's, which suits a stack
  // object as long as all added references are dropped before it goes out of scope.
  set.setObject("shared", &shared, FAttributes::kShared);
  CmRef<FAttributes> copy(static_cast<FAttributes*>(set.clone()));
  ASSERT_TRUE(copy);
  // "kept", "owned" and "shared" are copied. "private" carries kNotCopied and is left out.
  EXPECT_EQ(copy->countAttributes(), 3);
  EXPECT_FALSE(copy->hasAttribute("private"));
  CmRef<CmObject> clonedOwned(copy->getObject("owned"));
  // Owned objects are cloned, so the two sets do not change each other's object. Shared ones stay
  // one object with one more reference.
  EXPECT_NE(clonedOwned.get(), owned);
  EXPECT_STREQ(static_cast<CmString*>(clonedOwned.get())->text(), "deep");
  EXPECT_EQ(shared.getRefCount(), 3);  // ours, the set's and the copy's
  // Assigning an empty CmRef drops the copy and its reference to shared, and removeAll drops the
  // set's, which takes the count from 3 back to 1.
  copy = CmRef<FAttributes>();
  set.removeAll();
  EXPECT_EQ(shared.getRefCount(), 1);
}

TEST(FAttributesSet, SetsJoinedByStoreAttributesSeeEachOthersChanges) {
  FAttributes a;
  FAttributes b;
  b.setInt64("old", 1);
  // Joins b to the contents of a instead of copying them. What b held before is lost, and from
  // here on a change made through either set shows in both.
  EXPECT_TRUE(a.storeAttributes(b));
  EXPECT_FALSE(b.hasAttribute("old"));
  a.setInt64("x", 1);
  b.setInt64("y", 2);
  EXPECT_EQ(b.getInt64("x"), 1);
  EXPECT_EQ(a.getInt64("y"), 2);
  FAttributes c;
  // The joined contents are "x" and "y", one written through each set, and c sees both.
  EXPECT_TRUE(c.loadAttributes(a));
  EXPECT_EQ(c.countAttributes(), 2);
}

TEST(FAttributesSet, CopyFromEmptiesTheTargetFirst) {
  FAttributes source;
  source.setInt64("a", 1);
  FAttributes target;
  target.setInt64("z", 9);
  EXPECT_TRUE(target.copyFrom(source));
  EXPECT_EQ(target.countAttributes(), 1);
  EXPECT_EQ(target.getInt64("a"), 1);
  // A copy stands on its own, unlike the joined sets above: a later change to the source does not
  // reach the target.
  source.setInt64("a", 2);
  EXPECT_EQ(target.getInt64("a"), 1);
}

TEST(FAttributesSet, PathLookupThroughNestedSetsAndSubLists) {
  // root { outer { inner { v: 5 } }, list: [ { deep { w: "x" } } ] }
  FAttributes root;
  auto* outer = new FAttributes;
  auto* inner = new FAttributes;
  inner->setInt64("v", 5);
  outer->setObject("inner", inner, FAttributes::kOwned);
  root.setObject("outer", outer, FAttributes::kOwned);
  auto* item = new FAttributes;
  auto* deep = new FAttributes;
  deep->setString("w", "x");
  item->setObject("deep", deep, FAttributes::kOwned);
  root.appendAttributesToList("list", item);

  EXPECT_EQ(root.findAttributesByPath("outer"), outer);
  // "|" separates the steps of a path, each step naming a set inside the one before.
  EXPECT_EQ(root.findAttributesByPath("outer|inner"), inner);
  // A name need not sit at the top. "inner" is found inside "outer", and "deep" below is found
  // inside an item of the list.
  EXPECT_EQ(root.findAttributesByPath("inner"), inner);
  EXPECT_EQ(root.findAttributesByPath("deep"), deep);
  EXPECT_EQ(root.findAttributesByPath("nothing"), nullptr);
  VariantValue value;
  // The last step names the value and the steps before it name the sets that lead there.
  ASSERT_TRUE(root.findValueByPath("outer|inner|v", value));
  EXPECT_EQ(value.type, VariantValue::kInt64);
  EXPECT_EQ(value.value.integer, 5);
  // Without a path the search goes from the root through the list's item into "deep", where "w"
  // lives.
  ASSERT_TRUE(root.findValueByPath("w", value));
  EXPECT_EQ(value.type, VariantValue::kText);
  EXPECT_STREQ(value.value.text, "x");
  EXPECT_FALSE(root.findValueByPath("outer|inner|missing", value));
}

TEST(FAttributesTables, AdditionalAttributesRoundTripSkippingHiddenKinds) {
  CmString foreign("iface");  // outlives the table that refers to it
  FAttributeTable table;
  table.setInt64("count", 3);
  table.setDouble("gain", 0.5);
  table.setString("label", "pad");
  table.setInt64("hidden", 1, FAttributes::kNotExported);
  int probe = 0;
  FStringIDAttribute* pointer = table.findOrAdd("pointer");
  pointer->setPointer(&probe);
  table.setInterface("iface", &foreign, FAttributeTable::kShared);

  FAttributes set;
  ASSERT_TRUE(set.storeAdditionalAttributes(table));
  const FAttributes* nested = set.getAttributes("Additional Attributes");
  ASSERT_NE(nested, nullptr);
  // Six entries went into the table and three come out: "count", "gain" and "label". The one
  // marked kNotExported, the raw pointer and the interface are left out without making the store
  // fail.
  EXPECT_EQ(nested->countAttributes(), 3);
  EXPECT_FALSE(nested->hasAttribute("hidden"));
  EXPECT_FALSE(nested->hasAttribute("pointer"));
  EXPECT_FALSE(nested->hasAttribute("iface"));

  FAttributeTable restored;
  restored.setInt64("count", 99);
  // With true as the last argument, values already in the table win: "count" stays 99 although 3
  // was stored, while the missing names are filled in. The call without it, further down,
  // overwrites 99 with 3.
  ASSERT_TRUE(set.restoreAdditionalAttributes(restored, FAttributes::kAdditionalAttributes, true));
  EXPECT_EQ(restored.getInt64("count"), 99);
  EXPECT_EQ(restored.getDouble("gain"), 0.5);
  EXPECT_STREQ(restored.getString("label"), "pad");
  ASSERT_TRUE(set.restoreAdditionalAttributes(restored));
  EXPECT_EQ(restored.getInt64("count"), 3);
  // No nested set has this name, and that is reported as a failure.
  EXPECT_FALSE(set.restoreAdditionalAttributes(restored, "Other"));

  FAttributes empty;
  // Nothing to store is a success, but no empty nested set is created for it.
  EXPECT_TRUE(empty.storeAdditionalAttributes(FAttributeTable()));
  EXPECT_FALSE(empty.hasAttribute("Additional Attributes"));
}

TEST(FAttributesTables, IdNamesAreFourBytesLowestFirst) {
  FIDAttributeTable table;
  // 'D' is in the lowest byte and 'A' in the highest, so the number is 0x41424344 and reads "DCBA"
  // when taken lowest byte first.
  const uint32_t dcba = 'D' | 'C' << 8 | 'B' << 16 | uint32_t{'A'} << 24;
  table.setInt64(dcba, 1);
  // One byte above 0x7F with three zero bytes over it. It must come back as 0xE9, neither
  // sign-extended to 0xFFFFFFE9 nor lost to the zeros.
  table.setInt64(0xE9, 2);
  FAttributes set;
  ASSERT_TRUE(set.storeAdditionalIdAttributes(table, "ids"));
  const FAttributes* nested = set.getAttributes("ids");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->getInt64("DCBA"), 1);
  FIDAttributeTable restored;
  ASSERT_TRUE(set.restoreAdditionalIdAttributes(restored, "ids"));
  EXPECT_EQ(restored.getInt64(dcba), 1);
  EXPECT_EQ(restored.getInt64(0xE9), 2);
  EXPECT_EQ(restored.count(), 2);
}

TEST(FAttributesTables, SortedByKeyCopiesSkipNotCopiedAndObjectsFollowOwnership) {
  FAttributeTable table;
  // Added out of order on purpose. Keys sort by character code, so the empty name comes first,
  // then "B" (0x42), "a" (0x61) and "b" (0x62).
  for (const char* name : {"b", "a", "", "B"}) table.setInt64(name, 1);
  ASSERT_EQ(table.count(), 4);
  EXPECT_STREQ(table.at(0)->getName().text(), "");
  EXPECT_STREQ(table.at(1)->getName().text(), "B");
  EXPECT_STREQ(table.at(3)->getName().text(), "b");
  table.setInt64("secret", 5, FAttributes::kNotCopied);
  FAttributeTable copy;
  copy = table;
  // The table holds five entries by now, and "secret" is the one that is not copied.
  EXPECT_EQ(copy.count(), 4);
  EXPECT_FALSE(copy.has("secret"));
  EXPECT_EQ(copy.indexOf("missing"), -1);

  CmString object("o");
  table.setObject("shared", &object, FAttributeTable::kShared);
  EXPECT_EQ(object.getRefCount(), 2);
  // In a table a null object removes the entry and drops its reference, whereas
  // FAttributes::setObject keeps the old object.
  table.setObject("shared", nullptr, 0);
  EXPECT_FALSE(table.has("shared"));
  EXPECT_EQ(object.getRefCount(), 1);

  FIDAttributeTable ids;
  // As a signed number this id would be negative and sort before 1.
  ids.setInt64(0x80000000u, 1);
  ids.setInt64(1, 2);
  EXPECT_EQ(ids.at(0)->getId(), 1u);  // unsigned order
}

TEST(FAttributesAccess, VariantsInAndOut) {
  CmRef<FAttributes> set(new FAttributes);
  IAttributeAccess* access = nullptr;
  // The interface comes with a reference to the set, which the release at the end of the test
  // gives back.
  ASSERT_EQ(set->queryInterface(IID_IAttributes, reinterpret_cast<void**>(&access)), S_OK);
  VariantValue number(int64_t{7});
  VariantValue real(1.5);
  VariantValue text("abc");
  VariantValue empty;
  EXPECT_EQ(access->setValue("n", &number), S_OK);
  EXPECT_EQ(access->setValue("r", &real), S_OK);
  EXPECT_EQ(access->setValue("t", &text), S_OK);
  EXPECT_EQ(access->setValue("e", &empty), S_FALSE);
  auto* object = new CmString("obj");
  VariantValue owned(static_cast<IUnknown*>(object));
  // kOwned says that the variant holds the reference from new. setValue moves that reference into
  // the set and clears the flag, so the variant will not release it a second time and the count
  // stays at 1.
  owned.type |= VariantValue::kOwned;
  EXPECT_EQ(access->setValue("o", &owned), S_OK);
  EXPECT_EQ(owned.type, VariantValue::kInterface);  // the set took the reference
  EXPECT_EQ(object->getRefCount(), 1);

  VariantValue out;
  EXPECT_EQ(access->getValue("n", &out), S_OK);
  EXPECT_EQ(out.type, VariantValue::kInt64);
  EXPECT_EQ(out.value.integer, 7);
  EXPECT_EQ(access->getValue("t", &out), S_OK);
  EXPECT_STREQ(out.value.text, "abc");
  EXPECT_EQ(access->getValue("o", &out), S_OK);
  EXPECT_EQ(out.value.object, static_cast<IUnknown*>(object));
  out.type = 0;  // lent, not ours
  EXPECT_EQ(access->getValue("missing", &out), S_FALSE);
  access->release();
}

TEST(FAttributesAccess, ListsThroughTheInterface) {
  FAttributes set;
  IAttributeAccess* access = set.getAccess();
  VariantValue number(int64_t{3});
  VariantValue text("t");
  EXPECT_EQ(access->appendValue("ints", &number), S_OK);
  EXPECT_EQ(access->appendValue("ints", &number), S_OK);
  EXPECT_EQ(access->appendValue("texts", &text), S_OK);
  auto* nested = new FAttributes;
  // The cast goes through CmObject to choose one particular IUnknown of the set. The comparison
  // further down takes the same way, as pointers reached through different bases need not be
  // equal.
  VariantValue sub(static_cast<IUnknown*>(static_cast<CmObject*>(nested)));
  sub.type |= VariantValue::kOwned;
  EXPECT_EQ(access->appendValue("subs", &sub), S_OK);
  set.appendObjectToList("objects", new CmString("item"), true);
  EXPECT_EQ(access->getListCount("ints"), 2);

  VariantValue out;
  EXPECT_EQ(access->nextValue("ints", &out), S_OK);
  EXPECT_EQ(access->nextValue("ints", &out), S_OK);
  EXPECT_EQ(access->nextValue("ints", &out), S_FALSE);
  EXPECT_EQ(access->nextValue("ints", &out), S_OK);  // rewound at the end
  EXPECT_EQ(out.value.integer, 3);
  {
    // A scope of its own, so that the variant gives up what it owns at the closing brace. A string
    // object in a list arrives as text, and kOwned shows that this text belongs to the variant.
    VariantValue item;
    EXPECT_EQ(access->nextValue("objects", &item), S_OK);
    EXPECT_EQ(item.type, VariantValue::kText | VariantValue::kOwned);
    EXPECT_STREQ(item.value.text, "item");
  }
  {
    VariantValue item;
    EXPECT_EQ(access->nextValue("subs", &item), S_OK);
    EXPECT_EQ(item.value.object, static_cast<IUnknown*>(static_cast<CmObject*>(nested)));
    // One reference is the list's and one is the variant's. The variant's goes at the end of the
    // scope, which leaves 1.
    EXPECT_EQ(nested->getRefCount(), 2);
  }
  EXPECT_EQ(nested->getRefCount(), 1);
  EXPECT_EQ(access->resetList("nothing"), S_FALSE);
  EXPECT_EQ(access->resetAllLists(), S_OK);
}

TEST(FAttributesAccess, TheFaceCountsTheSet) {
  CmRef<FAttributes> set(new FAttributes);
  void* face = nullptr;
  ASSERT_EQ(set->queryInterface(IID_IAttributes, &face), S_OK);
  EXPECT_EQ(face, set->getAccess());
  // The access interface has no count of its own: asking for it raises the count of the set behind
  // it, here from 1 to 2.
  EXPECT_EQ(set->getRefCount(), 2);
  void* behind = nullptr;
  ASSERT_EQ(static_cast<IAttributeAccess*>(face)->queryInterface(GUID{}, &behind), S_OK);
  EXPECT_EQ(behind, static_cast<CmObject*>(set.get()));
  static_cast<IAttributeAccess*>(face)->release();
  EXPECT_EQ(set->getRefCount(), 1);
}

TEST(FAttributesPlaceholders, GettersUnwrapPlaceholders) {
  testing_support::TestPlaceholderFactory factory;
  FAttributes stored;
  stored.setInt64("value", 12);
  FAttributes set;
  set.setObject("x", factory.newInstance(1, "Stored", &stored), FAttributes::kOwned);
  EXPECT_EQ(set.getInstanceAttributes("x"), &stored);
  // The first request builds a Stored from the placeholder's attributes, so its value is 12. Later
  // requests return that object, and the entry no longer has instance attributes to show.
  CmRef<CmObject> object(set.getObject("x", "Stored"));
  ASSERT_TRUE(object);
  EXPECT_EQ(static_cast<Stored*>(object.get())->value, 12);
  EXPECT_EQ(set.getInstanceAttributes("x"), nullptr);  // made once
  CmRef<CmObject> again(set.getXmlObject("x"));
  EXPECT_EQ(again.get(), object.get());
}

TEST(FAttributesPlaceholders, SnapshotsReplaceLiveObjectsOnceEach) {
  testing_support::TestPlaceholderFactory factory;
  auto* live = new Stored(5);
  FAttributes set;
  // An id already in use before the snapshot. New ids must start above it, hence the 41 expected
  // below.
  set.setObject("prior", factory.newInstance(40, "Stored", nullptr), FAttributes::kOwned);
  set.setObject("a", live, FAttributes::kShared);
  set.appendObjectToList("list", live, false);
  char text[] = "borrowed";
  set.setString("t", text, false);
  live->release();  // the set's shared reference keeps it alive until the snapshot drops it
  // Copies borrowed texts and swaps live objects for placeholders filled from their stored
  // attributes. The set's hold on live ends here, so the test must not touch that pointer
  // afterwards.
  ASSERT_TRUE(set.makeSelfContained());
  text[0] = 'X';
  EXPECT_STREQ(set.getString("t"), "borrowed");

  IXmlObject* instance = IXmlObject::of(set.findAttribute("a")->getObject());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->getId(), 41);  // numbered above the placeholders already there
  EXPECT_STREQ(instance->getInstanceClassName(), "Stored");
  ASSERT_NE(instance->getAttributes(), nullptr);
  EXPECT_EQ(instance->getAttributes()->getInt64("value"), 5);

  auto* list = static_cast<FObjectList*>(set.getList("list", "FObjectList"));
  ASSERT_NE(list, nullptr);
  // The list was filled with an object it did not own. Its items are now placeholders made for the
  // snapshot, and the list has to release them.
  EXPECT_TRUE(list->isOwning());
  IXmlObject* reference = IXmlObject::of(list->at(0));
  ASSERT_NE(reference, nullptr);
  // The object was already captured under "a", so its second appearance becomes a reference with
  // the same id, not a second instance.
  EXPECT_TRUE(list->at(0)->isKindOf("FXmlReference"));
  EXPECT_EQ(reference->getId(), 41);
  // Following the reference leads to the instance with id 41, from which the Stored with value 5
  // is made.
  CmRef<CmObject> made(set.nextObjectFromList("list", "Stored"));
  ASSERT_TRUE(made);
  EXPECT_EQ(static_cast<Stored*>(made.get())->value, 5);
}

TEST(FAttributesPlaceholders, SnapshotFailsWhenAnObjectRefuses) {
  testing_support::TestPlaceholderFactory factory;
  Stored refusing(1);
  refusing.refuse = true;
  FAttributes set;
  set.setObject("a", &refusing, FAttributes::kBorrowed);
  // One refusing object fails the whole snapshot, so a caller has to check the result before
  // relying on the set.
  EXPECT_FALSE(set.makeSelfContained());
  Stored fine(2);
  // A refused append must add no item: the restore below reads the list from its start and has to
  // meet the attributes of fine first.
  EXPECT_FALSE(set.appendStoredObjectToList("l", refusing, false));
  EXPECT_TRUE(set.appendStoredObjectToList("l", fine, false));
  Stored back;
  EXPECT_TRUE(set.restoreObjectFromList("l", back));
  EXPECT_EQ(back.value, 2);
  // The list has one item and it has been read, so the end is reported as a failure.
  EXPECT_FALSE(set.restoreObjectFromList("l", back));
}

}  // namespace

// Forty levels of instances, each referring twice to the next: 2^40 paths, forty sets. Walking
// for ids must visit each set once or it never ends.
TEST(FAttributesPlaceholders, IdsOfSharedInstancesAreFoundByVisitingEachSetOnce) {
  testing_support::TestPlaceholderFactory factory;
  constexpr int kLevels = 40;
  CmRef<CmObject> next;
  // Built from the deepest level upwards, because each level's references need the next instance
  // to exist as their target.
  for (int level = kLevels; level >= 1; --level) {
    CmRef<FAttributes> stored(new FAttributes);
    if (next) {
      for (const char* name : {"a", "b"}) {
        CmRef<CmObject> reference(factory.newReference(level + 1));
        ASSERT_TRUE(factory.setTarget(reference.get(), next.get(), false));
        // detach gives the reference up to the set, which takes it over through kOwned.
        stored->setObject(name, reference.detach(), FAttributes::kOwned);
      }
    }
    // The topmost instance gets id 1000 instead of 1. No reference names it, since references run
    // from level + 1 upwards in number, so the change breaks no link. The class name is never
    // used, as the test only walks ids.
    next = CmRef<CmObject>(factory.newInstance(level == 1 ? 1000 : level, "Nothing", stored.get()));
  }
  FAttributes top;
  top.setObject("x", next.get(), FAttributes::kBorrowed);
  top.setObject("y", next.get(), FAttributes::kBorrowed);
  // The highest id sits at the top of the chain while the deepest level has 40, so the walk must
  // compare ids and cannot take the last one it meets.
  EXPECT_EQ(top.highestPlaceholderId(), 1000);
  std::unordered_set<int64_t> ids;
  top.collectPlaceholderIds(ids);
  // Ids 2 to 40 make 39, and 1000 is the fortieth. The double references and the two entries in
  // top add none.
  EXPECT_EQ(ids.size(), static_cast<size_t>(kLevels));
}
