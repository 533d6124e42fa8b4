// The binary attribute stream: exact bytes, round trips and hostile input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/CmString.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "tests/common/framework/PlaceholderDoubles.h"
#include "tests/common/framework/VectorStream.h"

namespace {

// Carries one integer through storeAttributes and loadAttributes. A default-built Counter holds 0,
// so the tests store other counts to show that an object's attributes really travelled through the
// stream.
class Counter : public CmObject {
 public:
  CM_DECLARE_CLASS(Counter, CmObject)
  Counter() = default;
  explicit Counter(int64_t count) : count(count) {}
  Counter(const Counter& other) = default;
  bool storeAttributes(FAttributes& attributes) const override { return attributes.setInt64("count", count); }
  // queryInt64 writes to its second argument only when the entry is found and converts, so a block
  // without "count" fails the load and leaves the old count in place.
  bool loadAttributes(FAttributes& attributes) override { return attributes.queryInt64("count", count); }
  int64_t count = 0;
};
CM_DEFINE_CLASS(Counter, CmObject)

// Expected stream bytes in either byte order.
struct ByteWriter {
  explicit ByteWriter(bool big = false) : big(big) {}
  ByteWriter& put(uint64_t v, int width) {
    // Emits one byte per step, from the top byte down when big and from the bottom up otherwise.
    // put(0x0102, 2) gives 01 02 when big and 02 01 when not. Bits above width bytes are dropped.
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 8 * (width - 1 - i) : 8 * i)));
    return *this;
  }
  ByteWriter& i64(uint64_t v) { return put(v, 8); }
  ByteWriter& s32(uint32_t v) { return put(v, 4); }
  ByteWriter& s16(uint16_t v) { return put(v, 2); }
  ByteWriter& raw(std::initializer_list<uint8_t> b) {
    out.insert(out.end(), b);
    return *this;
  }
  // The length counts the closing zero, and the zero is written too: "n" becomes the length 2
  // followed by 'n' and 0.
  ByteWriter& name(const char* s) {
    const auto n = static_cast<uint32_t>(std::strlen(s) + 1);
    s32(n);
    out.insert(out.end(), s, s + n);
    return *this;
  }
  bool big;
  std::vector<uint8_t> out;
};

// The byte order is set on the stream before the archive is built over it. A failed store is
// reported with EXPECT_TRUE, because the ASSERT macros return without a value and cannot be used
// in a function that returns bytes.
std::vector<uint8_t> store(const FAttributes& set, bool bigEndian = false) {
  VectorStream stream;
  stream.byteOrder = bigEndian ? 1 : 0;
  FObjectArchive archive(&stream, true);
  EXPECT_TRUE(set.storeToArchive(archive));
  return stream.bytes;
}

// Hands the result back instead of asserting, so the same helper serves input that must fail. The
// byte order has to be passed in, and set is not emptied first. The stream is gone on return, so
// whatever a test reads from set afterwards has to live in the set itself.
bool load(const std::vector<uint8_t>& bytes, FAttributes& set, bool bigEndian = false) {
  VectorStream stream(bytes);
  stream.byteOrder = bigEndian ? 1 : 0;
  FObjectArchive archive(&stream, false);
  return set.loadFromArchive(archive);
}

TEST(BinaryAttributeStream, OneIntegerIsTheseBytes) {
  FAttributes set;
  set.setInt64("n", 7);
  // The layout is an entry count, then for each entry a name, a 16-bit type and the value. Here
  // that is 4 + 4 + 2 + 2 + 8 = 20 bytes, with type 1 for an integer. Each ByteWriter call returns
  // a reference to the temporary, so out must be copied within this statement.
  const auto expected = ByteWriter().s32(1).s32(2).raw({'n', 0}).s16(1).i64(7).out;
  EXPECT_EQ(store(set), expected);
  EXPECT_EQ(store(set, true), ByteWriter(true).s32(1).s32(2).raw({'n', 0}).s16(1).i64(7).out);
  FAttributes back;
  // The expected bytes hold no mark for the byte order, so the reader must be given the same flag
  // as the writer.
  ASSERT_TRUE(load(store(set, true), back, true));
  EXPECT_EQ(back.getInt64("n"), 7);
}

TEST(BinaryAttributeStream, ScalarsNestedSetsAndListsRoundTrip) {
  FAttributes set;
  set.setDouble("d", -0.125);
  set.setString("t", "text");
  set.setString("empty", "");
  auto* nested = new FAttributes;
  nested->setInt64("inner", 3);
  // kOwned passes the reference from new to the set, which is why the test never releases nested.
  set.setObject("nested", nested, FAttributes::kOwned);
  set.appendIntToList("ints", 1);
  set.appendIntToList("ints", -2);
  set.appendFloatToList("floats", 0.5);
  set.appendStringToList("texts", "a");
  set.appendStringToList("texts", "bc");
  auto* item = new FAttributes;
  item->setString("k", "v");
  set.appendAttributesToList("subs", item);
  // A raw pointer has no meaning outside the process. The store still succeeds, as store() checks,
  // and simply leaves this entry out.
  set.setPointer("skipped", &set);

  FAttributes back;
  ASSERT_TRUE(load(store(set), back));
  EXPECT_EQ(back.getDouble("d"), -0.125);
  EXPECT_STREQ(back.getString("t"), "text");
  EXPECT_FALSE(back.hasAttribute("empty"));  // a text of length 0 stores nothing
  ASSERT_NE(back.getAttributes("nested"), nullptr);
  EXPECT_EQ(back.getAttributes("nested")->getInt64("inner"), 3);
  int64_t value = 0;
  // Each call moves the list's own read position on by one, so the first yields 1 and the second
  // -2. Only the last value is compared.
  EXPECT_TRUE(back.nextIntFromList("ints", value));
  EXPECT_TRUE(back.nextIntFromList("ints", value));
  EXPECT_EQ(value, -2);
  double real = 0;
  EXPECT_TRUE(back.nextFloatFromList("floats", real));
  EXPECT_EQ(real, 0.5);
  CmStr text;
  EXPECT_TRUE(back.nextStringFromList("texts", text));
  EXPECT_TRUE(back.nextStringFromList("texts", text));
  EXPECT_STREQ(text.text(), "bc");
  // The getter returns a reference that belongs to the caller, and building a CmRef from the raw
  // pointer takes it over.
  CmRef<FAttributes> sub(back.nextAttributesFromList("subs"));
  ASSERT_TRUE(sub);
  EXPECT_STREQ(sub->getString("k"), "v");
  EXPECT_FALSE(back.hasAttribute("skipped"));
}

TEST(BinaryAttributeStream, EmptyListsAreWrittenWithCountZero) {
  FAttributes set;
  set.setObject("ints", new FIntList, FAttributes::kOwned);
  set.setObject("texts", new FStringList(true), FAttributes::kOwned);
  set.setObject("objects", new FObjectList(true), FAttributes::kOwned);
  set.setObject("subs", new FSubList, FAttributes::kOwned);
  const auto bytes = store(set);
  // The first entry alone takes 21 bytes: 4 for the set's count, 4 + 5 for the name "ints" with
  // its zero, 2 for type 2, 2 for the list code 2 and 4 for the list's count of 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 21),
            ByteWriter().s32(4).name("ints").s16(2).s16(2).s32(0).out);
  FAttributes back;
  ASSERT_TRUE(load(bytes, back));
  EXPECT_FALSE(back.hasAttribute("ints"));  // items are appended one by one
  EXPECT_NE(back.getList("texts", "FStringList"), nullptr);
  EXPECT_NE(back.getList("objects", "FObjectList"), nullptr);
  EXPECT_NE(back.getList("subs", "FSubList"), nullptr);
}

TEST(BinaryAttributeStream, TextLengthLimit) {
  for (size_t length : {size_t{10000}, size_t{10001}}) {
    const std::string text(length, 'q');
    // A text entry has type 8 and a length that leaves out any closing zero, unlike the length of
    // a name. The length field is honest in both rounds, so 10001 fails on the limit and not on
    // missing bytes.
    const auto bytes = ByteWriter().s32(1).name("t").s16(8).s32(static_cast<uint32_t>(length)).out;
    std::vector<uint8_t> stream = bytes;
    stream.insert(stream.end(), text.begin(), text.end());
    FAttributes back;
    EXPECT_EQ(load(stream, back), length == 10000) << length;
    if (length == 10000) {
      EXPECT_EQ(std::string(back.getString("t")), text);
    }
  }
  // The writer keeps to the same limit as the reader. The archive is set up by hand because
  // store() expects success.
  FAttributes tooLong;
  tooLong.setString("t", std::string(10001, 'q').c_str());
  VectorStream stream;
  FObjectArchive archive(&stream, true);
  EXPECT_FALSE(tooLong.storeToArchive(archive));  // would not read back
}

TEST(BinaryAttributeStream, AnObjectUnderTwoNamesIsOneInstance) {
  // Declared before the sets and so destroyed after them: the factory is still there when they
  // give up the placeholders they hold.
  testing_support::TestPlaceholderFactory factory;
  Counter counter(11);
  FAttributes set;
  // The counter lives on the stack, so the set may only borrow it. With kOwned the set would
  // release an object that was never allocated.
  set.setObject("a", &counter, FAttributes::kBorrowed);
  set.setObject("b", &counter, FAttributes::kBorrowed);
  const auto bytes = store(set);
  // a: instance (code 20, class, id 1, one entry); b: reference (code 21, id 1).
  auto expected = ByteWriter().s32(2).name("a").s16(2).s16(20).name("Counter").i64(1).s32(1).name("count").s16(1).i64(11);
  expected.name("b").s16(2).s16(21).i64(1);
  EXPECT_EQ(bytes, expected.out);

  FAttributes back;
  ASSERT_TRUE(load(bytes, back));
  // The first getObject turns the placeholder into a Counter. The second name resolves to that
  // same Counter, which the pointer comparison below relies on.
  CmRef<CmObject> a(back.getObject("a", "Counter"));
  CmRef<CmObject> b(back.getObject("b", "Counter"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(static_cast<Counter*>(a.get())->count, 11);
}

TEST(BinaryAttributeStream, ObjectListsCarryInstancesAndReferences) {
  testing_support::TestPlaceholderFactory factory;
  Counter counter(2);
  FAttributes set;
  // false keeps the caller's reference with the caller, as a stack object needs. Appending one
  // pointer twice makes two entries, and both must lead to a single object after loading.
  set.appendObjectToList("list", &counter, false);
  set.appendObjectToList("list", &counter, false);
  FAttributes back;
  ASSERT_TRUE(load(store(set), back));
  EXPECT_EQ(back.getListCount("list"), 2);
  CmRef<CmObject> first(back.nextObjectFromList("list"));
  CmRef<CmObject> second(back.nextObjectFromList("list"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
}

// An instance whose own attributes refer back to it forms a ring that reference counting alone
// would never free, whatever its id: 0 and the ends of the range are ids like any other.
TEST(BinaryAttributeStream, BackReferencesToAnEnclosingInstanceResolveWithoutARing) {
  testing_support::TestPlaceholderFactory factory;
  // The last id is written as eight FF bytes, which is -1 when read as a signed 64-bit number.
  for (const uint64_t id : {uint64_t{1}, uint64_t{0}, uint64_t{INT64_MAX}, ~uint64_t{0}}) {
    auto bytes = ByteWriter().s32(1).name("a").s16(2).s16(20).name("Counter").i64(id).s32(2);
    // This reference stands inside the block of the instance it names. It can only resolve if the
    // id is known before the instance's own entries have been read to the end.
    bytes.name("count").s16(1).i64(3).name("self").s16(2).s16(21).i64(id);
    // Declared outside the inner block so that its count can be read once back is gone. share()
    // adds a reference of its own and leaves the instance's alone.
    CmRef<FAttributes> stored;
    {
      FAttributes back;
      ASSERT_TRUE(load(bytes.out, back)) << id;
      // The raw entries: getObject would make the objects the placeholders stand for.
      CmObject* instance = back.attributeAt(0)->getObject();
      ASSERT_TRUE(IXmlObject::of(instance)) << id;
      stored = CmRef<FAttributes>::share(IXmlObject::of(instance)->getAttributes());
      ASSERT_TRUE(stored) << id;
      ASSERT_EQ(stored->countAttributes(), 2) << id;
      auto* self = dynamic_cast<testing_support::TestReference*>(stored->attributeAt(1)->getObject());
      ASSERT_TRUE(self) << id;
      EXPECT_EQ(self->getTarget(), instance) << id;
    }
    // The instance went with the set that held it, and gave up its attributes.
    EXPECT_EQ(stored->getRefCount(), 1) << id;
  }
}

// A document read from outside may carry placeholder ids at the very top of the range; live
// objects written beside them still get ids of their own.
TEST(BinaryAttributeStream, LiveObjectsBesideTheHighestPossibleIdStayDistinct) {
  testing_support::TestPlaceholderFactory factory;
  FAttributes stored;
  stored.setInt64("count", 5);
  // With INT64_MAX taken, "highest id plus one" does not fit in 64 bits, and with 1 taken as well,
  // starting over from 1 would collide too.
  CmRef<CmObject> top(factory.newInstance(INT64_MAX, "Counter", &stored));
  CmRef<CmObject> one(factory.newInstance(1, "Counter", &stored));
  Counter a(7), b(8);
  FAttributes set;
  set.setObject("top", top.get(), FAttributes::kBorrowed);
  set.setObject("one", one.get(), FAttributes::kBorrowed);
  set.setObject("a", &a, FAttributes::kBorrowed);
  set.setObject("b", &b, FAttributes::kBorrowed);
  FAttributes back;
  ASSERT_TRUE(load(store(set), back));
  // The two live counters hold different counts from each other and from the placeholders, so an
  // id given out twice would show as a wrong count or a failed load.
  const std::pair<const char*, int64_t> expected[] = {{"top", 5}, {"one", 5}, {"a", 7}, {"b", 8}};
  for (const auto& [name, count] : expected) {
    CmRef<CmObject> object(back.getObject(name, "Counter"));
    ASSERT_TRUE(object) << name;
    EXPECT_EQ(static_cast<Counter*>(object.get())->count, count) << name;
  }
  CmRef<CmObject> first(back.getObject("a", "Counter"));
  CmRef<CmObject> second(back.getObject("b", "Counter"));
  EXPECT_NE(first.get(), second.get());
}

TEST(BinaryAttributeStream, HostileInputFailsCleanly) {
  testing_support::TestPlaceholderFactory factory;
  // Shared by the failing loads below, which check the result alone, since entries read before a
  // failure may remain in it.
  FAttributes set;
  // A reference nobody defines.
  EXPECT_FALSE(load(ByteWriter().s32(1).name("r").s16(2).s16(21).i64(99).out, set));
  // Counts larger than the stream.
  EXPECT_FALSE(load(ByteWriter().s32(0x7FFFFFFF).out, set));
  EXPECT_FALSE(load(ByteWriter().s32(1).name("l").s16(2).s16(2).s32(0x10000000).out, set));
  EXPECT_FALSE(load(ByteWriter().s32(1).name("b").s16(2).s16(7).s32(0x7FFFFFF0).out, set));
  // -1 converts to the unsigned value 0xFFFFFFFF, so the stream holds four FF bytes as its count.
  EXPECT_FALSE(load(ByteWriter().s32(-1).out, set));
  // One id defined twice, side by side and inside itself.
  auto twice = ByteWriter().s32(2).name("a").s16(2).s16(20).name("Counter").i64(4).s32(0);
  twice.name("b").s16(2).s16(20).name("Counter").i64(4).s32(0);
  EXPECT_FALSE(load(twice.out, set));
  auto inside = ByteWriter().s32(1).name("a").s16(2).s16(20).name("Counter").i64(4).s32(1);
  // The outer instance is still being read when its id turns up again, so the clash must be
  // noticed before the outer block is complete.
  inside.name("b").s16(2).s16(20).name("Counter").i64(4).s32(0);
  EXPECT_FALSE(load(inside.out, set));
  // Nested sets far deeper than the limit.
  ByteWriter deep;
  // Each round opens one more set: a count of 1, the name "x", type 2 and code 6. The closing
  // count of 0 ends the innermost set, so the stream is well formed and the depth alone makes it
  // fail.
  for (int i = 0; i < 5000; ++i) deep.s32(1).name("x").s16(2).s16(6);
  deep.s32(0);
  EXPECT_FALSE(load(deep.out, set));
  // Archive objects (code 8) without a readable object leave the entry out.
  FAttributes other;
  EXPECT_TRUE(load(ByteWriter().s32(1).name("o").s16(2).s16(999).out, other));
  EXPECT_FALSE(other.hasAttribute("o"));
}

TEST(BinaryAttributeStream, EntriesBeforeAFailureStay) {
  FAttributes set;
  // The second entry breaks off after its type, where eight bytes of value should follow. By then
  // "a" is already in the set.
  EXPECT_FALSE(load(ByteWriter().s32(2).name("a").s16(1).i64(5).name("b").s16(1).out, set));
  EXPECT_EQ(set.getInt64("a"), 5);
}

TEST(BinaryAttributeStream, ObjectsFromTheObjectArchiveAndByClassName) {
  // Code 8: one object in the object archive's own form, written ahead by a real archive.
  VectorStream stream;
  {
    FObjectArchive writer(&stream, true);
    ByteWriter header;
    // The header stops right after the code, so what writeObject adds next is exactly the entry's
    // content. Writer and header share one stream and must write in this order.
    header.s32(1).name("o").s16(2).s16(8);
    stream.write(header.out.data(), static_cast<int64_t>(header.out.size()));
    CmString text("archived");
    writer.writeObject(&text);
  }
  FAttributes set;
  {
    VectorStream reading(stream.bytes);
    FObjectArchive archive(&reading, false);
    ASSERT_TRUE(set.loadFromArchive(archive));
  }
  CmRef<CmObject> object(set.getObject("o", "CmString"));
  ASSERT_TRUE(object);
  EXPECT_STREQ(static_cast<CmString*>(object.get())->text(), "archived");

  // Code 108: created by class name, loaded from its block.
  FAttributes named;
  // After code 108 come the class name and then the block of entries. There is no id as with code
  // 20, so other entries cannot refer to this object.
  ASSERT_TRUE(load(ByteWriter().s32(1).name("c").s16(2).s16(108).name("Counter").s32(1).name("count").s16(1).i64(4).out,
                   named));
  CmRef<CmObject> counter(named.getObject("c", "Counter"));
  ASSERT_TRUE(counter);
  EXPECT_EQ(static_cast<Counter*>(counter.get())->count, 4);
  FAttributes unknown;
  // A class name nobody registered is no error: the block is read past, the load succeeds and the
  // entry is missing.
  EXPECT_TRUE(load(ByteWriter().s32(1).name("c").s16(2).s16(108).name("NoSuchClass").s32(0).out, unknown));
  EXPECT_FALSE(unknown.hasAttribute("c"));
}

}  // namespace
