// Archive forms of the text values, the containers and the dictionaries: exact written bytes in
// both byte orders, round trips through both archive kinds, reference accounting, and clean
// failure on damaged or cut input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmAssociation.h"
#include "framework/core/CmBTree.h"
#include "framework/core/CmDictionary.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmIList.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "framework/core/FUID.h"
#include "tests/common/framework/VectorStream.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A registered element that counts its live instances, so the tests can show that every
// reference taken while reading is given back exactly once.
class ArchivedItem : public CmObject {
  CM_DECLARE_CLASS(ArchivedItem, CmObject)

 public:
  explicit ArchivedItem(int32_t v = 0) : value(v) { ++live; }
  ArchivedItem(const ArchivedItem& other) : CmObject(other), value(other.value) { ++live; }
  ~ArchivedItem() override { --live; }
  bool storeToArchive(FBinaryArchive& a) const override { return a.getStream()->writeInt32(value); }
  bool loadFromArchive(FBinaryArchive& a) override { return a.getStream()->readInt32(value); }
  int32_t compare(const CmObject* other) const override {
    auto* item = dynamic_cast<const ArchivedItem*>(other);
    if (!item) return CmObject::compare(other);
    return value < item->value ? -1 : (value > item->value ? 1 : 0);
  }
  int32_t value;
  static inline int live = 0;
};

// Writes its elements as records it makes for the archive and frees as soon as each is
// written, on the heap or on the stack; the next one may be made at the freed one's address.
class FreeingWriter : public CmObject {
  CM_DECLARE_CLASS(FreeingWriter, CmObject)

 public:
  bool storeToArchive(FBinaryArchive& a) const override {
    if (!a.getStream()->writeInt32(static_cast<int32_t>(values.size()))) return false;
    for (const int32_t value : values) {
      if (onStack) {
        const ArchivedItem item(value);
        if (!a.writeObject(&item)) return false;
      } else {
        const CmRef<ArchivedItem> item(new ArchivedItem(value));
        if (!a.writeObject(item.get())) return false;
      }
    }
    return true;
  }
  bool loadFromArchive(FBinaryArchive& a) override {
    int32_t count = 0;
    if (!a.getStream()->readInt32(count) || !a.canHold(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
      const CmRef<CmObject> item(a.readObject("ArchivedItem"));
      if (!item) return false;
      values.push_back(static_cast<ArchivedItem*>(item.get())->value);
    }
    return true;
  }
  std::vector<int32_t> values;
  bool onStack = false;
};

}  // namespace

CM_DEFINE_CLASS(ArchivedItem, CmObject)
CM_DEFINE_CLASS(FreeingWriter, CmObject)

namespace {

enum class Kind { object, classed };

std::unique_ptr<FBinaryArchive> makeArchive(Kind kind, FStream* stream, bool writing) {
  if (kind == Kind::classed) return std::make_unique<FClassArchive>(stream, writing);
  return std::make_unique<FObjectArchive>(stream, writing);
}

Bytes store(const CmObject* object, bool big, Kind kind = Kind::object) {
  VectorStream stream;
  stream.byteOrder = big;
  {
    auto archive = makeArchive(kind, &stream, true);
    EXPECT_TRUE(archive->writeObject(object));
    EXPECT_EQ(archive->getError(), 0);
  }
  return stream.bytes;
}

struct Loaded {
  CmRef<CmObject> object;
  int32_t error = 0;
};

Loaded load(const Bytes& bytes, bool big, Kind kind = Kind::object) {
  VectorStream stream(bytes);
  stream.byteOrder = big;
  auto archive = makeArchive(kind, &stream, false);
  Loaded out;
  out.object = CmRef<CmObject>(archive->readObject(nullptr));
  out.error = archive->getError();
  return out;
}

uint16_t versionOf(const char* name) {
  const ClassInfo* info = ClassRegistry::find(name);
  return info ? info->getVersion() : 0xFFFF;
}

// The class descriptor that FObjectArchive writes the first time it meets a class.
ByteBuilder& newClass(ByteBuilder& b, const char* name) { return b.i32(0xFFFFFFFFu).str(name).i16(versionOf(name)); }

std::vector<std::string> textsOf(const CmContainer& container) {
  std::vector<std::string> out;
  CmAutoDelete<CmIterator> it(container.newIterator());
  while (it && !it->done()) {
    CmObject* element = it->next();
    if (auto* s = dynamic_cast<CmString*>(element))
      out.push_back(s->fText.text());
    else if (auto* a = dynamic_cast<CmAssociation*>(element))
      out.push_back(std::string(static_cast<CmString*>(a->getKey())->fText.text()) + "=" +
                    (a->getValue() ? static_cast<CmString*>(a->getValue())->fText.text() : "null"));
    else
      out.push_back("?");
  }
  return out;
}

// Gives back the references a mode-0 container's elements got from reading.
void releaseElements(CmContainer& container) {
  CmAutoDelete<CmIterator> it(container.newIterator());
  while (it && !it->done()) it->next()->release();
}

class ArchiveForms : public ::testing::TestWithParam<bool> {};

}  // namespace

// --- Text values ---------------------------------------------------------------------------

TEST_P(ArchiveForms, CharStringWritesCountedTextWithTerminator) {
  const bool big = GetParam();
  struct Case {
    const char* text;
  } cases[] = {{"abc"}, {""}};
  for (const Case& c : cases) {
    VectorStream stream;
    stream.byteOrder = big;
    CmCharString text(c.text);
    ASSERT_TRUE(text.writeTo(stream));
    EXPECT_EQ(stream.bytes, ByteBuilder(big).str(c.text).out) << c.text;
  }
}

TEST_P(ArchiveForms, CharStringReadsCountedText) {
  const bool big = GetParam();
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    const char* text;
    int64_t endPosition;
  } cases[] = {
      {"abc", ByteBuilder(big).i32(4).raw({'a', 'b', 'c', 0}).out, true, "abc", 8},
      {"empty", ByteBuilder(big).i32(0).out, true, "", 4},
      {"terminator only", ByteBuilder(big).i32(1).raw({0}).out, true, "", 5},
      {"over 50000 is skipped", ByteBuilder(big).i32(60000).raw({'x'}).out, false, "old", 60004},
      {"negative", ByteBuilder(big).i32(0xFFFFFFFFu).out, false, "", 4},
      {"short read", ByteBuilder(big).i32(5).raw({'a', 'b'}).out, false, "", 6},
      {"no length", ByteBuilder(big).raw({1, 0}).out, false, "old", 2},
      {"bytes after the terminator are cut", ByteBuilder(big).i32(3).raw({'a', 'b', 'c'}).out, true, "ab", 7},
  };
  for (const Case& c : cases) {
    VectorStream stream(c.bytes);
    stream.byteOrder = big;
    CmCharString text("old");
    EXPECT_EQ(text.readFrom(stream), c.ok) << c.name;
    EXPECT_STREQ(text.text(), c.text) << c.name;
    EXPECT_EQ(stream.tell(), c.endPosition) << c.name;
  }
}

TEST_P(ArchiveForms, StringObjectRoundTripsWithExactBytes) {
  const bool big = GetParam();
  CmRef<CmString> text(new CmString("hello"));
  ByteBuilder expected(big);
  newClass(expected, "CmString").str("hello");
  const Bytes bytes = store(text.get(), big);
  EXPECT_EQ(bytes, expected.out);

  Loaded back = load(bytes, big);
  ASSERT_TRUE(back.object);
  ASSERT_TRUE(back.object->isClass("CmString"));
  EXPECT_STREQ(static_cast<CmString*>(back.object.get())->fText.text(), "hello");

  // A stored text over the limit fails the object, not the process.
  ByteBuilder tooLong(big);
  newClass(tooLong, "CmString").i32(50001);
  Loaded refused = load(tooLong.out, big);
  EXPECT_FALSE(refused.object);
  EXPECT_EQ(refused.error, FBinaryArchive::kErrorObjectLoad);
}

// An FUID travels as its 32-digit text inside a counted string.
TEST_P(ArchiveForms, FuidTravelsAsItsTextForm) {
  const bool big = GetParam();
  const FUID id(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
  char digits[33];
  id.toString(digits);
  VectorStream stream;
  stream.byteOrder = big;
  ASSERT_TRUE(CmCharString(digits).writeTo(stream));
  EXPECT_EQ(stream.bytes, ByteBuilder(big).str("C3BF6EA2309947529B6BF9901EE33E9B").out);
  stream.rewind();
  CmCharString text;
  ASSERT_TRUE(text.readFrom(stream));
  FUID back;
  ASSERT_TRUE(back.fromString(text.text()));
  EXPECT_TRUE(back == id);
}

// --- Containers ----------------------------------------------------------------------------

TEST_P(ArchiveForms, ListWritesModeCountAndSharedElements) {
  const bool big = GetParam();
  CmRef<CmLinkedList> list(new CmLinkedList);
  list->setOwnership(kCmOwned);
  CmString* ab = new CmString("ab");
  list->add(ab);
  list->add(new CmString("c"));
  // The same element twice: the second is a back-reference to item 4 (1 list class, 2 the
  // list, 3 string class, 4 the first string).
  ab->addRef();
  list->add(ab);

  ByteBuilder expected(big);
  newClass(expected, "CmLinkedList").i16(kCmOwned).i32(3);
  newClass(expected, "CmString").str("ab");
  expected.i32(0x80000003u).str("c").i32(4);
  const Bytes bytes = store(list.get(), big);
  EXPECT_EQ(bytes, expected.out);

  Loaded back = load(bytes, big);
  ASSERT_TRUE(back.object);
  auto* loaded = static_cast<CmLinkedList*>(back.object.get());
  EXPECT_EQ(loaded->getOwnership(), kCmOwned);
  EXPECT_EQ(textsOf(*loaded), (std::vector<std::string>{"ab", "c", "ab"}));
  EXPECT_EQ(loaded->at(0), loaded->at(2));
}

TEST_P(ArchiveForms, ArrayWritesGrowStepAheadOfContainerPart) {
  const bool big = GetParam();
  CmRef<CmArray> array(new CmArray(4, 7));
  array->setOwnership(kCmOwned);
  array->add(new CmString("x"));
  ByteBuilder expected(big);
  newClass(expected, "CmArray").i32(7).i16(kCmOwned).i32(1);
  newClass(expected, "CmString").str("x");
  EXPECT_EQ(store(array.get(), big), expected.out);

  // The ordered array carries no grow step and keeps the one its creator gave it.
  CmRef<CmOrderedArray> ordered(new CmOrderedArray(4, 3));
  ByteBuilder orderedBytes(big);
  newClass(orderedBytes, "CmOrderedArray").i16(kCmNotOwned).i32(0);
  EXPECT_EQ(store(ordered.get(), big), orderedBytes.out);
  Loaded back = load(orderedBytes.out, big);
  ASSERT_TRUE(back.object);
  EXPECT_EQ(static_cast<CmOrderedArray*>(back.object.get())->getGrowBy(), 10);
}

// Every container kind, in every mode, through both archive kinds: the elements come back in
// the same order and mode, and writing the loaded container again gives the same bytes.
TEST_P(ArchiveForms, EveryKindRoundTripsInEveryMode) {
  const bool big = GetParam();
  const char* kinds[] = {"CmArray",       "CmOrderedArray", "CmLinkedList", "CmStack", "CmQueue",
                         "CmDLinkedList", "CmHashTable",    "CmBTree"};
  for (const char* name : kinds) {
    for (uint16_t mode : {kCmNotOwned, kCmOwned, kCmShared}) {
      for (Kind kind : {Kind::object, Kind::classed}) {
        SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode) +
                     (kind == Kind::object ? " object" : " class") + " archive");
        const ClassInfo* info = ClassRegistry::find(name);
        ASSERT_NE(info, nullptr);
        CmRef<CmContainer> original(static_cast<CmContainer*>(info->create()));
        original->setOwnership(mode);
        std::vector<CmRef<CmString>> elements;
        for (const char* t : {"delta", "alpha", "charlie", "bravo"}) {
          elements.emplace_back(new CmString(t));
          ASSERT_TRUE(original->add(elements.back().get()));
          if (mode == kCmOwned) elements.back().get()->addRef();  // the container keeps one
        }
        const Bytes bytes = store(original.get(), big, kind);
        Loaded back = load(bytes, big, kind);
        ASSERT_TRUE(back.object);
        ASSERT_TRUE(back.object->isClass(name));
        auto* loaded = static_cast<CmContainer*>(back.object.get());
        EXPECT_EQ(loaded->getOwnership(), mode);
        EXPECT_EQ(loaded->count(), 4);
        EXPECT_EQ(textsOf(*loaded), textsOf(*original));
        EXPECT_EQ(store(loaded, big, kind), bytes);
        if (mode == kCmNotOwned) releaseElements(*loaded);
      }
    }
  }
}

TEST_P(ArchiveForms, DictionariesRoundTripWithNullValues) {
  const bool big = GetParam();
  for (const char* name : {"CmDictionary", "CmHashDictionary", "CmBTreeDictionary"}) {
    SCOPED_TRACE(name);
    CmRef<CmObject> made(ClassRegistry::find(name)->create());
    auto* original = static_cast<CmContainer*>(made.get());
    original->setOwnership(kCmOwned);
    auto addPair = [&](const char* key, const char* value) {
      auto* association = new CmAssociation(new CmString(key), value ? new CmString(value) : nullptr);
      ASSERT_TRUE(original->add(association));
    };
    addPair("b", "2");
    addPair("a", nullptr);
    addPair("c", "3");

    const Bytes bytes = store(original, big);
    Loaded back = load(bytes, big);
    ASSERT_TRUE(back.object) << back.error;
    auto* loaded = static_cast<CmContainer*>(back.object.get());
    EXPECT_EQ(loaded->getOwnership(), kCmOwned);
    EXPECT_EQ(textsOf(*loaded), textsOf(*original));
    EXPECT_EQ(store(loaded, big), bytes);
    CmString probe("c");
    EXPECT_TRUE(loaded->containsEqual(&probe));
  }
}

// The elements' references: each slot of the loaded graph holds exactly one, and an element
// shared by nested containers is one object.
TEST_P(ArchiveForms, NestedContainersShareElementsAndGiveBackEveryReference) {
  const bool big = GetParam();
  ASSERT_EQ(ArchivedItem::live, 0);
  {
    CmRef<CmLinkedList> outer(new CmLinkedList);
    outer->setOwnership(kCmOwned);
    auto* inner = new CmArray(0, 2);
    inner->setOwnership(kCmShared);
    auto* shared = new ArchivedItem(5);
    ASSERT_TRUE(inner->add(shared));  // the inner array adds its own reference
    ASSERT_TRUE(inner->add(new ArchivedItem(6)));
    inner->at(1)->release();
    ASSERT_TRUE(outer->add(shared));
    ASSERT_TRUE(outer->add(inner));
    ASSERT_TRUE(outer->add(nullptr) == false);

    const Bytes bytes = store(outer.get(), big);
    Loaded back = load(bytes, big);
    ASSERT_TRUE(back.object);
    auto* list = static_cast<CmLinkedList*>(back.object.get());
    ASSERT_EQ(list->count(), 2);
    auto* array = dynamic_cast<CmArray*>(list->at(1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getOwnership(), kCmShared);
    EXPECT_EQ(array->getGrowBy(), 2);
    EXPECT_EQ(array->at(0), list->at(0));
    EXPECT_EQ(static_cast<ArchivedItem*>(array->at(1))->value, 6);
    EXPECT_EQ(ArchivedItem::live, 4);
  }
  EXPECT_EQ(ArchivedItem::live, 0);
}

// An element freed once written is no earlier element: every one is stored whole, though the
// next may be made where the last one was.
TEST_P(ArchiveForms, AWriterThatFreesEachElementAfterWritingItStoresEveryOne) {
  const bool big = GetParam();
  for (const Kind kind : {Kind::object, Kind::classed}) {
    for (const bool onStack : {false, true}) {
      SCOPED_TRACE(testing::Message() << (kind == Kind::object ? "object" : "class") << " archive, "
                                      << (onStack ? "stack" : "heap"));
      CmRef<FreeingWriter> writer(new FreeingWriter);
      writer->values = {1, 2, 3, 4};
      writer->onStack = onStack;
      Loaded back = load(store(writer.get(), big, kind), big, kind);
      EXPECT_EQ(back.error, 0);
      ASSERT_TRUE(back.object);
      EXPECT_EQ(static_cast<FreeingWriter*>(back.object.get())->values, (std::vector<int32_t>{1, 2, 3, 4}));
    }
  }
  EXPECT_EQ(ArchivedItem::live, 0);
}

TEST_P(ArchiveForms, StoredCountZeroSetsModeAndReadsNothing) {
  const bool big = GetParam();
  ByteBuilder b(big);
  newClass(b, "CmLinkedList").i16(kCmShared).i32(0);
  newClass(b, "ArchivedItem").i32(1);  // a following object the list must leave alone
  VectorStream stream(b.out);
  stream.byteOrder = big;
  FObjectArchive archive(&stream, false);
  CmRef<CmObject> list(archive.readObject(nullptr));
  ASSERT_TRUE(list);
  EXPECT_EQ(static_cast<CmLinkedList*>(list.get())->getOwnership(), kCmShared);
  EXPECT_EQ(static_cast<CmLinkedList*>(list.get())->count(), 0);
  CmRef<CmObject> next(archive.readObject(nullptr));
  EXPECT_TRUE(next && next->isClass("ArchivedItem"));
}

TEST_P(ArchiveForms, OwnershipAloneIsSixteenBits) {
  const bool big = GetParam();
  VectorStream stream;
  stream.byteOrder = big;
  FObjectArchive writer(&stream, true);
  CmLinkedList list;
  list.setOwnership(kCmShared);
  ASSERT_TRUE(list.writeOwnership(writer));
  EXPECT_EQ(stream.bytes, ByteBuilder(big).i16(kCmShared).out);

  stream.bytes = ByteBuilder(big).i16(kCmOwned).i16(7).out;
  stream.rewind();
  FObjectArchive reader(&stream, false);
  CmLinkedList target;
  EXPECT_TRUE(target.readOwnership(reader));
  EXPECT_EQ(target.getOwnership(), kCmOwned);
  EXPECT_FALSE(target.readOwnership(reader));  // not a mode
  EXPECT_FALSE(target.readOwnership(reader));  // nothing left
  EXPECT_EQ(target.getOwnership(), kCmOwned);
}

// Damaged container parts fail the object cleanly: no huge allocation, no leaked element.
TEST_P(ArchiveForms, DamagedContainerPartsFailCleanly) {
  const bool big = GetParam();
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"count beyond the stream", [&] {
         ByteBuilder b(big);
         return newClass(b, "CmArray").i32(10).i16(kCmOwned).i32(0x7FFFFFFF).out;
       }()},
      {"list count beyond the stream", [&] {
         ByteBuilder b(big);
         return newClass(b, "CmLinkedList").i16(kCmOwned).i32(0x40000000).i32(0).out;
       }()},
      {"unknown mode", [&] {
         ByteBuilder b(big);
         newClass(b, "CmLinkedList").i16(5).i32(1);
         return newClass(b, "ArchivedItem").i32(1).out;
       }()},
      {"null element", [&] {
         ByteBuilder b(big);
         newClass(b, "CmLinkedList").i16(kCmOwned).i32(2);
         return newClass(b, "ArchivedItem").i32(1).i32(0).out;
       }()},
      {"list holding itself", [&] {
         ByteBuilder b(big);
         return newClass(b, "CmLinkedList").i16(kCmOwned).i32(1).i32(2).out;
       }()},
      {"link in two intrusive lists", [&] {
         ByteBuilder b(big);
         newClass(b, "CmLinkedList").i16(kCmOwned).i32(2);
         newClass(b, "CmILinkedList").i16(kCmOwned).i32(1);
         newClass(b, "CmILink");
         return b.i32(0x80000003u).i16(kCmOwned).i32(1).i32(6).out;  // item 6: the link
       }()},
      {"association without key", [&] {
         ByteBuilder b(big);
         newClass(b, "CmDictionary").i16(kCmOwned).i32(1);
         newClass(b, "CmAssociation").i32(0);
         return newClass(b, "ArchivedItem").i32(1).out;
       }()},
  };
  for (const Case& c : cases) {
    Loaded back = load(c.bytes, big);
    EXPECT_FALSE(back.object) << c.name;
    EXPECT_NE(back.error, 0) << c.name;
    EXPECT_EQ(ArchivedItem::live, 0) << c.name;
  }
}

// An array stored with a fixed capacity (grow step 0) reads back, and a huge stored grow step
// is kept without sizing anything.
TEST_P(ArchiveForms, ArrayGrowStepNeverBlocksOrSizesTheLoad) {
  const bool big = GetParam();
  for (int32_t step : {0, 0x7FFFFFFF}) {
    ByteBuilder b(big);
    newClass(b, "CmArray").i32(static_cast<uint32_t>(step)).i16(kCmOwned).i32(2);
    newClass(b, "ArchivedItem").i32(1).i32(0x80000003u).i32(2);
    Loaded back = load(b.out, big);
    ASSERT_TRUE(back.object) << step;
    auto* array = static_cast<CmArray*>(back.object.get());
    EXPECT_EQ(array->getGrowBy(), step);
    EXPECT_EQ(array->count(), 2);
    EXPECT_EQ(static_cast<ArchivedItem*>(array->at(1))->value, 2);
  }
  EXPECT_EQ(ArchivedItem::live, 0);
}

// Every cut of a nested archive fails cleanly and gives back what it had read.
TEST_P(ArchiveForms, TruncatedArchivesFailAtEveryCutPoint) {
  const bool big = GetParam();
  CmRef<CmHashDictionary> dictionary(new CmHashDictionary);
  dictionary->setOwnership(kCmOwned);
  dictionary->add(new CmString("k"), new ArchivedItem(1));
  auto* list = new CmDLinkedList;
  list->setOwnership(kCmOwned);
  list->add(new ArchivedItem(2));
  list->add(new CmString("t"));
  dictionary->add(new CmString("list"), list);
  for (Kind kind : {Kind::object, Kind::classed}) {
    const Bytes bytes = store(dictionary.get(), big, kind);
    const int liveBefore = ArchivedItem::live;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      Loaded back = load(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), big, kind);
      EXPECT_FALSE(back.object) << "cut at " << cut;
      EXPECT_NE(back.error, 0) << "cut at " << cut;
      EXPECT_EQ(ArchivedItem::live, liveBefore) << "cut at " << cut;
    }
    Loaded whole = load(bytes, big, kind);
    EXPECT_TRUE(whole.object);
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ArchiveForms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "BigEndian" : "LittleEndian";
                         });

// An association is held by one container only: an owning dictionary releases its key and
// value, so a second holder read from a back-reference would point at freed objects. Such an
// archive (hostile, or written from an odd graph) fails cleanly and gives back every reference.
TEST_P(ArchiveForms, SharedAssociationIsRefusedOnLoad) {
  const bool big = GetParam();
  ASSERT_EQ(ArchivedItem::live, 0);
  for (Kind kind : {Kind::object, Kind::classed}) {
    Bytes bytes;
    {
      // Non-owning dictionaries take one reference of their associations and none of keys or values.
      CmRef<ArchivedItem> key(new ArchivedItem(1)), value(new ArchivedItem(2));
      auto* pair = new CmAssociation(key.get(), value.get());
      pair->addRef();
      CmRef<CmDictionary> first(new CmDictionary), second(new CmDictionary);
      ASSERT_TRUE(first->add(pair));
      ASSERT_TRUE(second->add(pair));
      CmLinkedList outer;
      ASSERT_TRUE(outer.add(first.get()));
      ASSERT_TRUE(outer.add(second.get()));
      // Stored as owning dictionaries, which is what a hostile file can claim; in memory the
      // two stay non-owning so this graph can be torn down.
      first->setOwnership(kCmOwned);
      second->setOwnership(kCmOwned);
      bytes = store(&outer, big, kind);
      first->setOwnership(kCmNotOwned);
      second->setOwnership(kCmNotOwned);
    }
    ASSERT_EQ(ArchivedItem::live, 0);
    Loaded back = load(bytes, big, kind);
    EXPECT_FALSE(back.object);
    EXPECT_NE(back.error, 0);
    EXPECT_EQ(ArchivedItem::live, 0);
  }
}
