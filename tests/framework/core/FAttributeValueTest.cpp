// Attribute values: kind and ownership bits, conversions, copies and the archive form.
#include "framework/core/FAttributeValue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CmString.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStringIDAttribute.h"
#include "tests/framework/core/CountedObject.h"
#include "tests/common/framework/VectorStream.h"

namespace {

using testing_support::Counted;

// Sets attribute values of each kind and follows them through conversion, copying and the archive.
// Kind, ownership and marker bits share one flags word, so many checks look at which bits a setter
// changes and which it must leave alone. The archive stores that word ahead of the value, and
// entries are read back in the order in which they were written. Reference counts and the live
// count of Counted show whether a copy cloned its object or shared it.
TEST(FAttributeValue, FlagBitsAndMarkersAcrossSetters) {
  struct Case {
    const char* label;
    void (*set)(FAttributeValue&);
    uint16_t kind;
  };
  // Static, because the setters in the table are lambdas without captures and can reach just such
  // variables.
  static Counted object;
  static char borrowed[] = "borrowed";
  const Case cases[] = {
      {"int", [](FAttributeValue& v) { v.setInt64(-5); }, 0x001},
      {"double", [](FAttributeValue& v) { v.setDouble(2.5); }, 0x004},
      {"text", [](FAttributeValue& v) { v.setString("x"); }, 0x008},
      {"object", [](FAttributeValue& v) { v.setObject(&object, 0); }, 0x002},
      {"pointer", [](FAttributeValue& v) { v.setPointer(borrowed); }, 0x200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FAttributeValue value(2);  // marker 0x80
    c.set(value);
    EXPECT_EQ(value.kind(), c.kind);
    // The mask covers both marker bits: a setter has to keep 0x80 and must not add 0x40.
    EXPECT_EQ(value.getFlags() & 0x0C0, 0x080);
  }
  FAttributeValue text;
  text.setString(borrowed, true);
  // The text kind 0x008 together with 0x010, which marks the text as borrowed; the entry then
  // holds the caller's pointer itself.
  EXPECT_EQ(text.getFlags(), 0x018);
  EXPECT_EQ(text.getString(), borrowed);

  FAttributeValue face(1);
  // Sharing adds a reference, 1 to 2, and clear gives it back. The object is static and used by
  // other rows, so its count has to end where it began.
  face.setInterface(&object, FAttributeValue::kShared);
  EXPECT_EQ(face.getFlags(), 0x100 | 0x040 | 0x010);  // every interface is kept out of archives
  EXPECT_EQ(object.getRefCount(), 2);
  face.clear();
  EXPECT_EQ(object.getRefCount(), 1);
}

// Unlike CmVariant, an integer entry does not read as a float nor a float entry as an integer;
// both give 0. Texts are parsed from the front, so "42abc" is 42 either way.
TEST(FAttributeValue, ConversionsBetweenKinds) {
  FAttributeValue number, real, text, none;
  number.setInt64(7);
  real.setDouble(3.75);
  text.setString("42abc");
  EXPECT_EQ(number.getFloat(), 0.0);  // an integer entry does not read as a double
  EXPECT_EQ(real.getInt64(), 0);
  EXPECT_EQ(text.getInt64(), 42);
  EXPECT_EQ(text.getFloat(), 42.0);
  EXPECT_EQ(none.getInt64(), 0);
  EXPECT_EQ(none.getString(), nullptr);
  CmString holder("12.5");
  FAttributeValue object;
  // With flags 0 the entry borrows the object, which must live longer. Text and number are both
  // read through the string object: "12.5" gives 12.5.
  object.setObject(&holder, 0);
  EXPECT_STREQ(object.getString(), "12.5");
  EXPECT_EQ(object.getFloat(), 12.5);
}

TEST(FAttributeValue, CopiesCloneOwnedObjectsAndShareSharedOnes) {
  const int before = Counted::live;
  {
    FAttributeValue owned;
    owned.setObject(new Counted(3), FAttributeValue::kOwned);
    FAttributeValue ownedCopy(owned);
    // An owned object is cloned with its entry, so each entry can free its own.
    EXPECT_NE(ownedCopy.getObject(), owned.getObject());
    EXPECT_EQ(Counted::live, before + 2);

    // A stack object starts with one reference of its own. The entries must return theirs before
    // the block ends, which the falling counts confirm.
    Counted shared(9);
    FAttributeValue sharing;
    sharing.setObject(&shared, FAttributeValue::kShared);
    sharing.setObject(&shared, FAttributeValue::kShared);  // the same object again takes nothing
    EXPECT_EQ(shared.getRefCount(), 2);
    {
      // Copying a sharing entry keeps the pointer and adds a reference, 2 to 3, which the end of
      // the inner block gives back.
      FAttributeValue sharingCopy(sharing);
      EXPECT_EQ(sharingCopy.getObject(), &shared);
      EXPECT_EQ(shared.getRefCount(), 3);
    }
    EXPECT_EQ(shared.getRefCount(), 2);
    sharing.clear();
    EXPECT_EQ(shared.getRefCount(), 1);
  }
  EXPECT_EQ(Counted::live, before);
}

// Round trips through the object archive, and the leading bytes of each form.
TEST(FAttributeValue, ArchiveFormWritesFlagsThenValue) {
  VectorStream stream;
  {
    // The inner block ends the writer before the bytes are examined and read back.
    FObjectArchive writer(&stream, true);
    // The argument 1 sets marker 0x40, which together with the integer kind gives the flags 0x041
    // expected below.
    FAttributeValue number(1), real, text;
    number.setInt64(0x0102030405060708);
    real.setDouble(-1.5);
    text.setString("hello");
    ASSERT_TRUE(number.storeToArchive(writer));
    ASSERT_TRUE(real.storeToArchive(writer));
    ASSERT_TRUE(text.storeToArchive(writer));
    // The two named forms store their id or name as well, and both must return with the value.
    FIntIDAttribute byId(0xA1B2C3D4);
    byId.setInt64(1);
    ASSERT_TRUE(byId.storeToArchive(writer));
    FStringIDAttribute byName("key");
    byName.setDouble(0.25);
    ASSERT_TRUE(byName.storeToArchive(writer));
  }
  // Two entries of ten bytes each: two bytes of flags and eight of value, low byte first.
  const std::vector<uint8_t> head(stream.bytes.begin(), stream.bytes.begin() + 20);
  const std::vector<uint8_t> expectedHead = {0x41, 0x00, 8, 7, 6, 5, 4, 3, 2, 1,  // flags 0x041, int64
                                             0x04, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0xBF};  // -1.5
  EXPECT_EQ(head, expectedHead);

  stream.rewind();
  FObjectArchive reader(&stream, false);
  // Fresh entries with no markers set, so the 0x041 found in number after loading must have come
  // from the stream.
  FAttributeValue number, real, text;
  FIntIDAttribute byId;
  FStringIDAttribute byName;
  ASSERT_TRUE(number.loadFromArchive(reader));
  ASSERT_TRUE(real.loadFromArchive(reader));
  ASSERT_TRUE(text.loadFromArchive(reader));
  ASSERT_TRUE(byId.loadFromArchive(reader));
  ASSERT_TRUE(byName.loadFromArchive(reader));
  EXPECT_EQ(number.getInt64(), 0x0102030405060708);
  EXPECT_EQ(number.getFlags(), 0x041);
  EXPECT_EQ(real.getFloat(), -1.5);
  EXPECT_STREQ(text.getString(), "hello");
  EXPECT_EQ(text.getFlags(), 0x008);
  EXPECT_EQ(byId.getId(), 0xA1B2C3D4u);
  EXPECT_EQ(byId.getInt64(), 1);
  EXPECT_STREQ(byName.getName().text(), "key");
  EXPECT_EQ(byName.getFloat(), 0.25);
}

TEST(FAttributeValue, EntriesThatCannotBeWrittenFailAndWriteNothing) {
  static char borrowed[] = "b";
  FAttributeValue borrowedText, pointer, empty;
  borrowedText.setString(borrowed, true);
  pointer.setPointer(borrowed);
  VectorStream stream;
  FObjectArchive writer(&stream, true);
  // Failure has to come before the flags are written; stray bytes would shift everything read
  // after them.
  EXPECT_FALSE(borrowedText.storeToArchive(writer));
  EXPECT_FALSE(pointer.storeToArchive(writer));
  EXPECT_FALSE(empty.storeToArchive(writer));
  EXPECT_TRUE(stream.bytes.empty());

  // These are the flags 0x0018, low byte first: a text marked as borrowed. The pointer it stood
  // for means nothing in a stream, so loading fails and leaves no text behind.
  VectorStream damaged(std::vector<uint8_t>{0x18, 0x00});  // a borrowed text cannot be read back
  FObjectArchive reader(&damaged, false);
  FAttributeValue value;
  EXPECT_FALSE(value.loadFromArchive(reader));
  EXPECT_EQ(value.getString(), nullptr);
}

TEST(FAttributeValue, ObjectReadBackIsOwnedByTheEntry) {
  VectorStream stream;
  {
    FObjectArchive writer(&stream, true);
    CmString held("inside");
    FAttributeValue borrowedObject;
    // A borrowed object can be written, unlike a borrowed text, because its content is stored. It
    // is gone by the time of reading, so the entry must build a new one and own it.
    borrowedObject.setObject(&held, 0);
    ASSERT_TRUE(borrowedObject.storeToArchive(writer));
  }
  stream.rewind();
  FObjectArchive reader(&stream, false);
  FAttributeValue value;
  ASSERT_TRUE(value.loadFromArchive(reader));
  EXPECT_STREQ(value.getString(), "inside");
  EXPECT_TRUE(value.getFlags() & FAttributeValue::kOwned);  // freed with the entry (LeakSanitizer)
}

TEST(FAttributeIds, NamesOrderCaseSensitivelyAndIdsUnsigned) {
  FStringIDAttribute upper("Name"), lower("name"), same("Name");
  EXPECT_TRUE(upper.isEqual(&same));
  EXPECT_FALSE(upper.isEqual(&lower));
  EXPECT_LT(upper.compare(&lower), 0);  // 'N' sorts before 'n'
  // Read as signed, 0x80000000 would be negative and sort before 1; the expected -1 demands an
  // unsigned comparison.
  FIntIDAttribute small(1), big(0x80000000u), alsoSmall(1);
  EXPECT_TRUE(small.isEqual(&alsoSmall));
  EXPECT_EQ(small.compare(&big), -1);
  EXPECT_EQ(big.compare(&small), 1);
  // A numeric id and a name are different classes and do not match.
  EXPECT_FALSE(small.isEqual(&upper));
}

}  // namespace

TEST(FAttributeValue, SharedTellsAHeldReferenceOrABorrowedText) {
  // Keeps the object alive for all rows, including the one that stores it without a reference.
  CmRef<CmString> object(new CmString("o"));
  const struct {
    const char* what;
    void (*set)(FAttributeValue&, CmString*);
    int32_t shared;
  } cases[] = {
      {"shared object", [](FAttributeValue& v, CmString* o) { v.setObject(o, FAttributeValue::kShared); }, 1},
      {"plain object", [](FAttributeValue& v, CmString* o) { v.setObject(o, 0); }, 0},
      {"borrowed text", [](FAttributeValue& v, CmString*) { v.setString("t", true); }, 1},
      {"copied text", [](FAttributeValue& v, CmString*) { v.setString("t", false); }, 0},
      {"integer", [](FAttributeValue& v, CmString*) { v.setInt64(3); }, 0},
  };
  for (const auto& c : cases) {
    // A new entry for each row; its end returns the reference that the shared row took.
    FAttributeValue value;
    c.set(value, object.get());
    // The answer is 1 when the entry holds a counted reference or a text that belongs to someone
    // else. An object stored with flags 0 is borrowed too, yet reads as 0.
    EXPECT_EQ(value.isShared(), c.shared) << c.what;
  }
}
