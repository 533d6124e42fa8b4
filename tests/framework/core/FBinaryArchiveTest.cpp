// Binary object archives: exact written forms in both byte orders, back-references, errors,
// skipping of unknown classes and refusal of damaged data.
#include <gtest/gtest.h>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "tests/common/framework/VectorStream.h"

using Bytes = std::vector<uint8_t>;

namespace {
// Its body is a single int32, so expected streams can be written by hand. Loading also notes the
// version the archive reports, which lets a test tell the stored class version from the untouched
// default of -1.
class ArcLeaf : public CmObject {
 public:
  CM_DECLARE_CLASS(ArcLeaf, CmObject)
  ArcLeaf() = default;
  explicit ArcLeaf(int32_t v) : value(v) {}
  bool storeToArchive(FBinaryArchive& a) const override { return a.getStream()->writeInt32(value); }
  bool loadFromArchive(FBinaryArchive& a) override {
    seenVersion = a.getVersion();
    return a.getStream()->readInt32(value);
  }
  int32_t value = 0;
  int32_t seenVersion = -1;
};

// Holds one shared child object.
class ArcHolder : public CmObject {
 public:
  CM_DECLARE_CLASS(ArcHolder, CmObject)
  ArcHolder() = default;
  ArcHolder(const ArcHolder& other) : CmObject(other), child(other.child) {}
  // The child goes through the archive rather than straight to the stream, so it gets its own tag,
  // and a child already written becomes a back-reference.
  bool storeToArchive(FBinaryArchive& a) const override { return a.writeObject(child.get()); }
  bool loadFromArchive(FBinaryArchive& a) override {
    // The reference returned by readObject passes to the CmRef, so no release is needed here.
    child = CmRef<CmObject>(a.readObject(nullptr));
    // A null child is a valid stored value, so the outcome is taken from the archive's error code
    // and not from the pointer.
    return a.getError() == 0;
  }
  CmRef<CmObject> child;
};

class ArcParent : public CmObject {
 public:
  CM_DECLARE_CLASS(ArcParent, CmObject)
  bool storeToArchive(FBinaryArchive& a) const override { return a.getStream()->writeInt32(value); }
  bool loadFromArchive(FBinaryArchive& a) override { return a.getStream()->readInt32(value); }
  int32_t value = 0;
};

// Storage is inherited, so a child's body is the same four bytes as a parent's; the two differ in
// the stream by class descriptor and version alone.
class ArcChild : public ArcParent {
 public:
  CM_DECLARE_CLASS(ArcChild, ArcParent)
};

// Writes two values but reads only the first.
class ArcShort : public CmObject {
 public:
  CM_DECLARE_CLASS(ArcShort, CmObject)
  bool storeToArchive(FBinaryArchive& a) const override {
    return a.getStream()->writeInt32(1) && a.getStream()->writeInt32(2);
  }
  // Four of the eight stored bytes stay unread. An archive that records body lengths can still
  // find the next object; ClassArchiveSkipsUnknownClassesAndShortReaders relies on this.
  bool loadFromArchive(FBinaryArchive& a) override {
    int32_t first = 0;
    return a.getStream()->readInt32(first);
  }
};

class ArcFailing : public CmObject {
 public:
  CM_DECLARE_CLASS(ArcFailing, CmObject)
  bool storeToArchive(FBinaryArchive& a) const override { return a.getStream()->writeInt32(0); }
  // Fails before touching the stream, so the four stored bytes remain unread and a test can see
  // whether the archive itself moves past them.
  bool loadFromArchive(FBinaryArchive&) override { return false; }
};
}  // namespace

// The nonzero versions differ from each other (3, 2 and 7), so a version attached to the wrong
// class shows up in the byte comparisons.
CM_DEFINE_CLASS_VERSION(ArcLeaf, CmObject, 3)
CM_DEFINE_CLASS(ArcHolder, CmObject)
CM_DEFINE_CLASS_VERSION(ArcParent, CmObject, 2)
CM_DEFINE_CLASS_VERSION(ArcChild, ArcParent, 7)
CM_DEFINE_CLASS(ArcShort, CmObject)
CM_DEFINE_CLASS(ArcFailing, CmObject)

class ArchiveOrder : public ::testing::TestWithParam<int16_t> {
 protected:
  // The parameter doubles as the stream's byteOrder value and as this flag for ByteBuilder, so
  // expected bytes and stream must both come from it to agree.
  bool big() const { return GetParam() != 0; }
  VectorStream stream() const {
    VectorStream s;
    s.byteOrder = GetParam();
    return s;
  }
  VectorStream stream(Bytes bytes) const {
    VectorStream s(std::move(bytes));
    s.byteOrder = GetParam();
    return s;
  }
};

INSTANTIATE_TEST_SUITE_P(BothByteOrders, ArchiveOrder, ::testing::Values(int16_t{0}, int16_t{1}));

// --- FObjectArchive --------------------------------------------------------------------------

TEST_P(ArchiveOrder, ObjectArchiveWrittenForm) {
  VectorStream s = stream();
  CmRef<ArcLeaf> a(new ArcLeaf(5)), b(new ArcLeaf(6));
  {
    // The inner scope ends the writer before the bytes are compared and before a reader is opened
    // on the same stream.
    FObjectArchive w(&s, true);
    EXPECT_TRUE(w.writeObject(a.get()));
    EXPECT_TRUE(w.writeObject(b.get()));
    EXPECT_TRUE(w.writeObject(a.get()));  // already item 2
    EXPECT_TRUE(w.writeObject(nullptr));
    EXPECT_TRUE(w.writeObject(a.get(), false));  // unshared: written again, takes no number
  }
  ByteBuilder e{big()};
  // Classes and shared objects draw numbers from one sequence starting at 1: the ArcLeaf class is
  // item 1, a is 2 and b is 3. 0xFFFFFFFF introduces a new class by name and version.
  e.i32(0xFFFFFFFF).str("ArcLeaf").i16(3).i32(5);
  // The high bit marks a class reference, so 0x80000001 means "a new object of class item 1".
  e.i32(0x80000001).i32(6);
  // A plain positive tag is a back-reference, here to a as item 2, and a zero tag is the null
  // object.
  e.i32(2).i32(0);
  e.i32(0x80000001).i32(5);
  EXPECT_EQ(s.bytes, e.out);

  s.rewind();
  FObjectArchive r(&s, false);
  CmRef<CmObject> first(r.readObject(nullptr));
  CmRef<CmObject> second(r.readObject("ArcLeaf"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(static_cast<ArcLeaf*>(first.get())->value, 5);
  EXPECT_EQ(static_cast<ArcLeaf*>(first.get())->seenVersion, 3);
  EXPECT_EQ(static_cast<ArcLeaf*>(second.get())->value, 6);
  // The count is taken first because the archive may hold references of its own; what matters is
  // that a back-reference hands the caller exactly one more.
  const int32_t before = first->getRefCount();
  CmRef<CmObject> again(r.readObject(nullptr));
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(first->getRefCount(), before + 1);
  EXPECT_EQ(r.readObject(nullptr), nullptr);
  EXPECT_EQ(r.getError(), 0);
  CmRef<CmObject> unshared(r.readObject(nullptr, false));
  ASSERT_TRUE(unshared);
  EXPECT_NE(unshared.get(), first.get());
  // The version applies while an object is loading: ArcLeaf saw 3 inside loadFromArchive, and
  // between objects it reads 0 again.
  EXPECT_EQ(r.getVersion(), 0);
}

TEST_P(ArchiveOrder, ObjectArchiveNestedAndWrongClass) {
  VectorStream s = stream();
  CmRef<ArcHolder> holder(new ArcHolder);
  holder->child = CmRef<CmObject>(new ArcLeaf(9));
  {
    FObjectArchive w(&s, true);
    w.writeObject(holder.get());
    // The leaf was already stored as the holder's child, so this second write yields a tag and no
    // second body.
    w.writeObject(holder->child.get());
  }
  s.rewind();
  FObjectArchive r(&s, false);
  CmRef<CmObject> back(r.readObject("ArcHolder"));
  ASSERT_TRUE(back);
  CmObject* child = static_cast<ArcHolder*>(back.get())->child.get();
  ASSERT_TRUE(child && child->isClass("ArcLeaf"));
  // The requested class is checked for back-references too, not just for newly loaded objects.
  EXPECT_EQ(r.readObject("ArcHolder"), nullptr);  // a back-reference to the leaf
  EXPECT_EQ(r.getError(), FBinaryArchive::kErrorWrongClass);
  EXPECT_EQ(r.readObject(nullptr), nullptr);  // once set, reads answer null
}

TEST_P(ArchiveOrder, ObjectArchiveRefusesDamagedTags) {
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t error;
  };
  auto b = [&] { return ByteBuilder(big()); };
  // Two bytes cannot fill a four-byte tag. Numbering starts at 1, so index 0 is refused as well as
  // index 5 in an empty table. In the class back-reference case the holder's child tag is 1, which
  // is the ArcHolder class itself and not an object; the result stays kErrorFormat, so the inner
  // error is not replaced by kErrorObjectLoad when the holder's load then fails.
  const Case cases[] = {
      {"no tag", {1, 2}, FBinaryArchive::kErrorFormat},
      {"unknown class", b().i32(0xFFFFFFFF).str("NoSuchClass").i16(0).out, FBinaryArchive::kErrorFormat},
      {"class index out of range", b().i32(0x80000005).out, FBinaryArchive::kErrorFormat},
      {"negative index zero", b().i32(0x80000000).out, FBinaryArchive::kErrorFormat},
      {"back-reference out of range", b().i32(7).out, FBinaryArchive::kErrorFormat},
      {"back-reference to a class", b().i32(0xFFFFFFFF).str("ArcHolder").i16(0).i32(1).out,
       FBinaryArchive::kErrorFormat},
      {"object load fails", b().i32(0xFFFFFFFF).str("ArcFailing").i16(0).out, FBinaryArchive::kErrorObjectLoad},
      {"huge class name length", b().i32(0xFFFFFFFF).i32(0x7FFFFFF0).out, FBinaryArchive::kErrorFormat},
  };
  for (const Case& c : cases) {
    VectorStream s = stream(c.bytes);
    FObjectArchive r(&s, false);
    EXPECT_EQ(r.readObject(nullptr), nullptr) << c.what;
    EXPECT_EQ(r.getError(), c.error) << c.what;
  }
}

TEST_P(ArchiveOrder, DeepNestingIsRefused) {
  ByteBuilder e{big()};
  e.i32(0xFFFFFFFF).str("ArcHolder").i16(0);
  // Each 0x80000001 starts another ArcHolder as the child of the one before it, so a few bytes per
  // level drive readObject and loadFromArchive into each other thousands of levels deep.
  for (int i = 0; i < 5000; ++i) e.i32(0x80000001);
  VectorStream s = stream(e.out);
  FObjectArchive r(&s, false);
  EXPECT_EQ(r.readObject(nullptr), nullptr);
  EXPECT_NE(r.getError(), 0);
}

// --- FClassArchive ---------------------------------------------------------------------------

TEST_P(ArchiveOrder, ClassArchiveWritesAncestorChain) {
  VectorStream s = stream();
  CmRef<ArcChild> x(new ArcChild);
  x->value = 11;
  CmRef<ArcParent> y(new ArcParent);
  y->value = 22;
  {
    FClassArchive w(&s, true);
    // Writing x also stores descriptors for its ancestors, so ArcParent is already known when y is
    // written and needs just a class reference.
    EXPECT_TRUE(w.writeObject(x.get()));
    EXPECT_TRUE(w.writeObject(y.get()));
    EXPECT_TRUE(w.writeObject(x.get()));
  }
  ByteBuilder e{big()};
  // Ancestors carry the tag 0xFFFFFFFE and come nearest first; the object's own class follows with
  // 0xFFFFFFFF.
  e.i32(0xFFFFFFFE).str("ArcParent").i16(2);  // offset 0
  const auto cmObjectOffset = static_cast<uint32_t>(e.out.size());
  e.i32(0xFFFFFFFE).str("CmObject").i16(0);
  e.i32(0xFFFFFFFF).str("ArcChild").i16(7);
  // Objects are identified by the offset of their length field, so this position is what a later
  // back-reference to x must contain.
  const auto xLength = static_cast<uint32_t>(e.out.size());
  e.i32(4).i32(11);
  // A class reference is the high bit plus the descriptor's offset. ArcParent sits at offset 0, so
  // the tag is 0x80000000, followed by length 4 and value 22.
  e.i32(0x80000000u + 0).i32(4).i32(22);
  e.i32(xLength);
  EXPECT_EQ(s.bytes, e.out);
  EXPECT_GT(cmObjectOffset, 0u);

  s.rewind();
  FClassArchive r(&s, false);
  // Asking for an ancestor accepts a derived object: the stored ArcChild satisfies a request for
  // ArcParent.
  CmRef<CmObject> a(r.readObject("ArcParent"));
  CmRef<CmObject> b(r.readObject(nullptr));
  CmRef<CmObject> c(r.readObject("ArcChild"));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->isClass("ArcChild"));
  EXPECT_TRUE(b->isClass("ArcParent"));
  EXPECT_EQ(static_cast<ArcParent*>(b.get())->value, 22);
  EXPECT_EQ(c.get(), a.get());
  EXPECT_EQ(r.getError(), 0);
  // Versions read from descriptors stay available by class name after loading, including those of
  // ancestors; a name not met in the stream gives 0.
  EXPECT_EQ(r.getClassVersion("ArcChild"), 7);
  EXPECT_EQ(r.getClassVersion("ArcParent"), 2);
  EXPECT_EQ(r.getClassVersion("Elsewhere"), 0);
}

TEST_P(ArchiveOrder, ClassArchiveOffsetsAreRelativeToItsStart) {
  VectorStream s = stream();
  const Bytes prefix(1000, 0xEE);
  s.write(prefix.data(), 1000);
  CmRef<ArcLeaf> leaf(new ArcLeaf(3));
  {
    FClassArchive w(&s, true);
    w.writeObject(leaf.get());
    w.writeObject(leaf.get());
  }
  ByteBuilder e{big()};
  e.out = prefix;
  e.i32(0xFFFFFFFE).str("CmObject").i16(0).i32(0xFFFFFFFF).str("ArcLeaf").i16(3);
  // The stream position includes the 1000 prefix bytes, while the archive counts from where it was
  // opened, so they are subtracted.
  const auto lengthOffset = static_cast<uint32_t>(e.out.size() - 1000);
  e.i32(4).i32(3).i32(lengthOffset);
  EXPECT_EQ(s.bytes, e.out);

  // The reader must be opened at the position where the writer started, since that position
  // becomes the zero point for its offsets.
  s.seek(1000, 0);
  FClassArchive r(&s, false);
  CmRef<CmObject> a(r.readObject(nullptr));
  CmRef<CmObject> b(r.readObject(nullptr));
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(static_cast<ArcLeaf*>(a.get())->seenVersion, 3);
}

TEST_P(ArchiveOrder, ClassArchiveSkipsUnknownClassesAndShortReaders) {
  ByteBuilder e{big()};
  e.i32(0xFFFFFFFE).str("GoneAncestor").i16(1);
  // The stored length of 6 is what lets a reader step over a body whose class it cannot create.
  e.i32(0xFFFFFFFF).str("GoneClass").i16(4).i32(6).raw({1, 2, 3, 4, 5, 6});
  VectorStream s = stream(e.out);
  // Moves to the end so that the writer appends instead of overwriting the hand-built object.
  s.seek(0, 2);
  {
    FClassArchive w(&s, true);  // appends after the foreign objects, offsets from there
    CmRef<ArcShort> shortReader(new ArcShort);
    w.writeObject(shortReader.get());
    CmRef<ArcLeaf> leaf(new ArcLeaf(42));
    w.writeObject(leaf.get());
  }
  s.rewind();
  FClassArchive r(&s, false);
  // An unknown class gives null without setting an error, so callers must check getError to tell
  // it from damage.
  EXPECT_EQ(r.readObject(nullptr), nullptr);
  EXPECT_EQ(r.getError(), 0);
  // ArcShort stops after 4 of its 8 bytes; the archive then continues from the recorded end of the
  // body, otherwise the leftover 2 would be taken for the next tag.
  CmRef<CmObject> shortOne(r.readObject(nullptr));
  ASSERT_TRUE(shortOne);
  CmRef<CmObject> leaf(r.readObject("ArcLeaf"));
  ASSERT_TRUE(leaf);
  EXPECT_EQ(static_cast<ArcLeaf*>(leaf.get())->value, 42);
  EXPECT_EQ(r.getError(), 0);
}

TEST_P(ArchiveOrder, ClassArchiveFailuresAndDamage) {
  auto b = [&] { return ByteBuilder(big()); };
  {
    // A failed load is skipped by its length; the error stays.
    VectorStream s = stream(b().i32(0xFFFFFFFF).str("ArcFailing").i16(0).i32(4).i32(0).i32(0).out);
    FClassArchive r(&s, false);
    EXPECT_EQ(r.readObject(nullptr), nullptr);
    EXPECT_EQ(r.getError(), FBinaryArchive::kErrorObjectLoad);
    // The four body bytes are passed and the final zero is left, which puts the position 4 before
    // the end.
    EXPECT_EQ(s.tell(), static_cast<int64_t>(s.bytes.size()) - 4);
  }
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t error;
  };
  // 0xFFFFFFF0 is -16 as a signed length. The class reference 0x80000010 points to offset 16 while
  // the tag itself is at 0, and 12 matches no object read so far. A name that breaks off reports
  // kErrorWrongClass here, unlike the format error FObjectArchive gives for a huge name length.
  const Case cases[] = {
      {"length beyond the data", b().i32(0xFFFFFFFF).str("ArcLeaf").i16(0).i32(0x7FFFFFF0).i32(1).out,
       FBinaryArchive::kErrorFormat},
      {"negative length", b().i32(0xFFFFFFFF).str("ArcLeaf").i16(0).i32(0xFFFFFFF0).i32(1).out,
       FBinaryArchive::kErrorFormat},
      {"class offset ahead of the reference", b().i32(0x80000010).i32(0).out, FBinaryArchive::kErrorFormat},
      {"unknown back-reference", b().i32(12).out, FBinaryArchive::kErrorFormat},
      {"unreadable class name", b().i32(0xFFFFFFFE).i32(50).out, FBinaryArchive::kErrorWrongClass},
      {"wrong class", b().i32(0xFFFFFFFF).str("ArcLeaf").i16(0).i32(4).i32(1).out, FBinaryArchive::kErrorWrongClass},
  };
  for (const Case& c : cases) {
    VectorStream s = stream(c.bytes);
    FClassArchive r(&s, false);
    EXPECT_EQ(r.readObject(std::string(c.what) == "wrong class" ? "ArcHolder" : nullptr), nullptr) << c.what;
    EXPECT_EQ(r.getError(), c.error) << c.what;
  }
  {
    // A class reference to a descriptor not read in sequence is read at its offset.
    ByteBuilder e = b();
    e.i32(0xFFFFFFFF).str("ArcLeaf").i16(5).i32(4).i32(1);
    const size_t second = e.out.size();
    e.i32(0x80000000).i32(4).i32(77);
    VectorStream s = stream(e.out);
    FClassArchive r(&s, false);
    // The archive is opened first, so its offsets count from 0; the seek then skips the first
    // object, leaving the descriptor at offset 0 unread until the class reference needs it. The
    // reader must afterwards return to the length and the value 77.
    s.seek(static_cast<int64_t>(second), 0);
    CmRef<CmObject> leaf(r.readObject(nullptr));
    ASSERT_TRUE(leaf) << r.getError();
    EXPECT_EQ(static_cast<ArcLeaf*>(leaf.get())->value, 77);
  }
}

TEST(FClassArchiveTest, HoldObjectKeepsAReferenceUntilTheArchiveDies) {
  VectorStream s;
  CmRef<ArcLeaf> leaf(new ArcLeaf(1));
  {
    FClassArchive w(&s, true);
    w.writeObject(leaf.get());
    EXPECT_EQ(w.readObject(nullptr), nullptr);  // a writing archive reads nothing
  }
  s.rewind();
  CmObject* read = nullptr;
  {
    FClassArchive r(&s, false);
    read = r.readObject(nullptr);
    ASSERT_TRUE(read);
    // holdObject takes over a reference instead of adding one, so the caller makes an extra one to
    // give away. The count goes from 2 to 3 here and is still 3 after the call.
    read->addRef();
    EXPECT_TRUE(r.holdObject(read));
    // An object the archive did not read is refused; this one lives on the stack and must not be
    // released by the archive.
    ArcLeaf stranger;
    EXPECT_FALSE(r.holdObject(&stranger));
    EXPECT_EQ(read->getRefCount(), 3);  // caller, archive, held
  }
  // The archive's destruction drops both its own reference and the held one, leaving the caller's,
  // which has to be released by hand because read is a raw pointer.
  EXPECT_EQ(read->getRefCount(), 1);
  read->release();
}
