// Typed values: the conversion table, the equality and order tables across
// kinds, ownership of copies and wrapped interfaces, and VariantValue records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "framework/core/CmDate.h"
#include "framework/core/CmString.h"
#include "framework/core/CmVariant.h"
#include "tests/common/ForeignUnknown.h"
#include "tests/framework/core/CountedObject.h"

namespace {

using testing_support::Counted;

// Sets values into CmVariant and VariantValue, reads them back in other forms and compares the
// results with tables. Ownership is observed from outside: the live count of Counted, reference
// counts and buffer addresses tell a duplicate from a borrowed pointer. The zone variable and the
// interface wrapper are process-wide, so the tests that change them put them back or clear them
// before ending.
CmVariant textVariant(const char* text) {
  CmVariant v;
  v.setText(text, true);
  return v;
}

// Reading a variant converts it without changing it. Floats lose their fraction toward zero as
// integers (-2.5 gives -2) but round to two decimals as text, so 2.999 reads as 2 and as "3.00".
// Texts give their leading number, after any blanks: "12abc" is 12 and "abc" is 0.
TEST(CmVariant, ConversionTable) {
  struct Case {
    CmVariant value;
    int64_t asInt;
    double asFloat;
    bool hasText;
    const char* text;
  };
  // 1e30 lies beyond the 64-bit range, so the integer read must stop at INT64_MAX. The long text
  // in its row is the exact value of the nearest double.
  CmVariant big;
  big.setFloat(1e30);
  // This number does not fit in 32 bits, so a conversion that narrows on the way would show here.
  CmVariant wide;
  wide.setInt64(-9000000000LL);
  const Case cases[] = {
      {CmVariant(5), 5, 5.0, true, "5"},
      {CmVariant(-3), -3, -3.0, true, "-3"},
      {wide, -9000000000LL, -9e9, true, "-9000000000"},
      {CmVariant(2.5), 2, 2.5, true, "2.50"},
      {CmVariant(-2.5), -2, -2.5, true, "-2.50"},
      {CmVariant(2.999), 2, 2.999, true, "3.00"},
      {big, INT64_MAX, 1e30, true, "1000000000000000019884624838656.00"},
      {textVariant("12abc"), 12, 12.0, true, "12abc"},
      {textVariant("abc"), 0, 0.0, true, "abc"},
      {textVariant("  -7.25x"), -7, -7.25, true, "  -7.25x"},
      {CmVariant(), 0, 0.0, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.getInt64(), c.asInt) << c.text;
    EXPECT_DOUBLE_EQ(c.value.getFloat(), c.asFloat) << c.text;
    CmStr out("unchanged");
    EXPECT_EQ(c.value.toText(out), c.hasText) << c.text;
    // The text is compared where toText returned true; for the empty variant the false return is
    // the contract.
    if (c.hasText) {
      EXPECT_STREQ(out.text(), c.text);
    }
  }
}

TEST(CmVariant, ObjectTextForms) {
  CmVariant v;
  // Passing true hands the new object's reference to the variant, which gives it back when the
  // next setObject replaces it.
  v.setObject(new CmString("inside"), true);
  CmStr out;
  ASSERT_TRUE(v.toText(out));
  EXPECT_STREQ(out.text(), "inside");
  EXPECT_EQ(v.getInt64(), 0);

  const char* oldZone = std::getenv("TZ");
  // Copied into a string because setenv may invalidate the pointer that getenv returned;
  // afterwards oldZone serves just as a set or unset flag.
  const std::string savedZone = oldZone ? oldZone : "";
  setenv("TZ", "UTC", 1);
  // Called after each change of TZ, here and after the restore, so that CmTime follows the zone
  // now in force.
  CmTime::refreshZone();
  // The date is given as day, month, year, while the text puts the month first, shortens the year
  // to two digits and drops the seconds.
  v.setObject(new CmTime(CmTime::constructFromDateAndTime(CmDate(31, 1, 2007), 13, 45, 0)), true);
  ASSERT_TRUE(v.toText(out));
  EXPECT_STREQ(out.text(), "01/31/07 13:45");
  // A variable that was not set is removed again, since an empty TZ is not the same as none.
  if (oldZone) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  CmTime::refreshZone();

  // An object without a text form makes toText fail, and so does a null object below.
  v.setObject(new Counted(1), true);
  EXPECT_FALSE(v.toText(out));
  v.setObject(nullptr, false);
  EXPECT_FALSE(v.toText(out));
}

// Equality and order are separate questions: an order of 0 does not imply equality. The integer 0
// and the empty variant order as 0 because both read as the number 0, yet they are unequal because
// their kinds differ.
TEST(CmVariant, EqualityAndOrderTable) {
  struct Case {
    CmVariant a, b;
    bool equal;
    int order;
  };
  // A variant of text kind with no characters behind it. It equals the empty text, and it orders
  // as 0 even against "x", which it does not equal.
  CmVariant absent;
  absent.setText(nullptr, false);
  const Case cases[] = {
      {CmVariant(), CmVariant(), true, 0},
      {CmVariant(0), CmVariant(), false, 0},  // order reads both as numbers
      {CmVariant(), CmVariant(0), false, 0},
      {CmVariant(2), textVariant("2.0"), true, 0},
      {CmVariant(2), CmVariant(1), false, 1},
      {CmVariant(1), CmVariant(2.5), false, -1},
      {CmVariant(2.5), CmVariant(2.5), true, 0},
      {textVariant("abc"), textVariant("abd"), false, -1},
      {textVariant("abd"), textVariant("abc"), false, 1},
      {textVariant("b"), textVariant("\xC3\xA9"), false, -1},  // unsigned byte order
      {textVariant("10"), textVariant("9"), false, -1},        // texts order as texts
      {textVariant("10"), CmVariant(9), false, 1},             // a text and a number as numbers
      {textVariant(""), absent, true, 0},
      {textVariant("x"), absent, false, 0},
  };
  for (const auto& c : cases) {
    // These texts serve the failure messages; an empty variant has none, so the results of toText
    // are ignored.
    CmStr ta, tb;
    c.a.toText(ta);
    c.b.toText(tb);
    EXPECT_EQ(c.a.equals(c.b), c.equal) << ta.text() << " vs " << tb.text();
    EXPECT_EQ(c.a.compareValue(c.b), c.order) << ta.text() << " vs " << tb.text();
    EXPECT_EQ(c.a.isEqual(&c.b), c.equal);
  }

  CmVariant x, y;
  // Two distinct objects with the same value are equal, so the comparison goes through the
  // objects' own isEqual and compare, not their addresses.
  x.setObject(new Counted(4), true);
  y.setObject(new Counted(4), true);
  EXPECT_TRUE(x.equals(y));
  y.setObject(new Counted(9), true);
  EXPECT_FALSE(x.equals(y));
  EXPECT_EQ(x.compareValue(y), -1);
  EXPECT_TRUE(x.equals(CmVariant(0)));  // an object reads as the number 0
  // isEqual accepts any CmObject, but one that is not a variant is unequal, whatever its text.
  CmString other("4");
  EXPECT_FALSE(x.isEqual(&other));
}

TEST(CmVariant, CopiesOwnClonesAndTexts) {
  // The count is shared by the whole process, so the test measures against its starting value
  // instead of zero.
  const int before = Counted::live;
  {
    auto* original = new Counted(1);
    CmVariant source;
    source.setObject(original, true);
    CmVariant copy(source);
    ASSERT_NE(copy.getObject(), original);
    EXPECT_TRUE(copy.isOwned());
    // Writing through the copy proves that the two variants hold separate objects: the original
    // keeps 1.
    static_cast<Counted*>(copy.getObject())->value = 2;
    EXPECT_EQ(original->value, 1);
    EXPECT_EQ(Counted::live, before + 2);
    copy.clear();
    EXPECT_EQ(Counted::live, before + 1);
    EXPECT_EQ(original->getRefCount(), 1);

    CmVariant assigned;
    assigned = source;
    // Releasing the held clone before copying from it would read a destroyed object; the value 1
    // below shows that it survives.
    assigned = std::as_const(assigned);  // self-assignment, through a second name
    EXPECT_EQ(static_cast<Counted*>(assigned.getObject())->value, 1);
    // clone returns a reference that the caller must release, or the count after the block stays
    // one too high.
    CmObject* cloned = source.clone();
    EXPECT_TRUE(cloned->isEqual(&source));
    cloned->release();
  }
  EXPECT_EQ(Counted::live, before);

  char buffer[] = "lent";
  // A variant built from a char pointer borrows it, so its type lacks the owned bit; copying it
  // makes a duplicate and sets that bit.
  CmVariant lent(buffer);
  EXPECT_EQ(lent.getType(), CmVariant::kText);
  CmVariant copy(lent);
  EXPECT_EQ(copy.getType(), CmVariant::kText | CmVariant::kOwned);
  EXPECT_NE(copy.getText(), buffer);
  // The duplicate must be made before the buffer changes: the buffer then reads "bent" while the
  // variant still reads "lent".
  lent.makeTextOwned();
  EXPECT_EQ(lent.getType(), 0x18);
  buffer[0] = 'b';
  EXPECT_STREQ(lent.getText(), "lent");
  CmVariant unowned;
  unowned.setText(buffer, false);
  EXPECT_EQ(unowned.getText(), buffer);
}

// Holds one reference to the wrapped object and gives it back on destruction. The pointer must not
// be null, because copying and destruction call through it unchecked.
class TestWrapper : public CmObject {
  CM_DECLARE_CLASS_NAME(TestWrapper, CmObject)

 public:
  // Takes over a reference already counted for it; an addRef here would leave one too many, and
  // the foreign object would never be released.
  explicit TestWrapper(IUnknown* adopted) : wrapped(adopted) {}
  // The copy has its own release to pay for, so it adds its own reference.
  TestWrapper(const TestWrapper& other) : CmObject(other), wrapped(other.wrapped) { wrapped->addRef(); }
  ~TestWrapper() override { wrapped->release(); }
  IUnknown* wrapped;
};

TEST(CmVariant, InterfacesAreReferencedOrWrapped) {
  CmString framework("mine");
  CmVariant v;
  // An interface that belongs to a framework object is resolved to that object and borrowed: no
  // reference is taken, so the object must outlive the variant.
  v.setInterface(static_cast<IUnknown*>(&framework));
  EXPECT_EQ(v.getObject(), &framework);
  EXPECT_FALSE(v.isOwned());
  EXPECT_EQ(framework.getRefCount(), 1);

  testing_support::ForeignUnknown foreign;
  // With no wrapper installed a foreign interface cannot be held: the kind still becomes object,
  // but the pointer is null and no reference is kept.
  CmVariant::setInterfaceWrapper(nullptr);
  v.setInterface(&foreign);
  EXPECT_EQ(v.getKind(), CmVariant::kObject);
  EXPECT_EQ(v.getObject(), nullptr);
  EXPECT_EQ(foreign.count, 1);

  // The wrapper function receives a reference already added for it, which takes the count from 1
  // to 2.
  CmVariant::setInterfaceWrapper([](IUnknown* adopted) -> CmObject* { return new TestWrapper(adopted); });
  v.setInterface(&foreign);
  ASSERT_NE(v.getObject(), nullptr);
  EXPECT_TRUE(v.isOwned());
  EXPECT_EQ(foreign.count, 2);
  {
    CmVariant copy(v);  // the clone of the wrapper shares the foreign object
    EXPECT_EQ(foreign.count, 3);
  }
  v.clear();
  EXPECT_EQ(foreign.count, 1);

  // The record itself borrows the interface, so the count of 2 below comes from the variant's
  // wrapper alone.
  VariantValue record(static_cast<IUnknown*>(&foreign));
  v.fromVariantValue(record);
  EXPECT_EQ(foreign.count, 2);
  v.setInterface(nullptr);
  EXPECT_EQ(v.getKind(), CmVariant::kObject);
  EXPECT_EQ(foreign.count, 1);
  CmVariant::setInterfaceWrapper(nullptr);
}

TEST(CmVariant, FromVariantValueTable) {
  char text[] = "from record";
  struct Case {
    VariantValue record;
    uint16_t type;
  };
  // A type that matches no known kind must turn into an empty variant.
  VariantValue odd;
  odd.type = 0x40;
  const Case cases[] = {
      {VariantValue(int64_t{-42}), CmVariant::kInteger},
      {VariantValue(0.75), CmVariant::kFloat},
      {VariantValue(text), CmVariant::kText | CmVariant::kOwned},
      {VariantValue(), CmVariant::kEmpty},
      {odd, CmVariant::kEmpty},
  };
  for (const auto& c : cases) {
    // Starting from an integer shows that the empty rows really replace the old value.
    CmVariant v(1);
    v.fromVariantValue(c.record);
    EXPECT_EQ(v.getType(), c.type);
  }
  CmVariant v;
  v.fromVariantValue(cases[0].record);
  EXPECT_EQ(v.getInt64(), -42);
  v.fromVariantValue(cases[1].record);
  EXPECT_DOUBLE_EQ(v.getFloat(), 0.75);
  v.fromVariantValue(cases[2].record);
  // The row's record is built in place and still borrows the array, so a different address means
  // that fromVariantValue made the duplicate.
  EXPECT_NE(v.getText(), text);
  EXPECT_STREQ(v.getText(), "from record");
}

TEST(VariantValue, OwnershipOfTextsAndInterfaces) {
  char text[] = "borrowed";
  VariantValue lent(text);
  // Clearing a borrowed text resets the type but must not free it: this one is an array on the
  // stack.
  lent.clear();
  EXPECT_EQ(lent.type, VariantValue::kEmpty);
  EXPECT_STREQ(text, "borrowed");  // not owned: left alone

  lent.setText(text);
  VariantValue copy(lent);
  EXPECT_EQ(copy.type, VariantValue::kText | VariantValue::kOwned);
  EXPECT_NE(copy.value.text, text);
  EXPECT_STREQ(copy.value.text, "borrowed");
  copy = std::as_const(copy);  // self-assignment, through a second name
  copy = lent;
  EXPECT_STREQ(copy.value.text, "borrowed");
  copy.setInt64(7);  // frees the owned duplicate first
  EXPECT_EQ(copy.type, VariantValue::kInt64);
  EXPECT_EQ(copy.value.integer, 7);

  testing_support::ForeignUnknown foreign;
  {
    // Building from a pointer takes no reference, copying takes one. At the end of the block held
    // gives its one back and plain gives none, so the count returns to 1.
    VariantValue plain(static_cast<IUnknown*>(&foreign));
    VariantValue held(plain);
    EXPECT_EQ(held.type, VariantValue::kInterface | VariantValue::kOwned);
    EXPECT_EQ(foreign.count, 2);
  }
  EXPECT_EQ(foreign.count, 1);

  VariantValue number(2.5);
  VariantValue numberCopy(number);
  EXPECT_EQ(numberCopy.type, VariantValue::kDouble);
  EXPECT_DOUBLE_EQ(numberCopy.value.real, 2.5);
}

}  // namespace

// Unlike CmVariant, a record does not convert: getFloat on an integer gives 0. getNumber is the
// read that accepts both numeric kinds, and it gives 0 for a text.
TEST(VariantValueReads, EachReadAnswersOnlyItsOwnKind) {
  VariantValue integer(int64_t{-7});
  VariantValue real(2.5);
  VariantValue text("t");
  const struct {
    const VariantValue* value;
    int64_t asInt;
    double asFloat, asNumber;
    bool hasText;
    uint16_t kind;
  } cases[] = {
      {&integer, -7, 0.0, -7.0, false, VariantValue::kInt64},
      {&real, 0, 2.5, 2.5, false, VariantValue::kDouble},
      {&text, 0, 0.0, 0.0, true, VariantValue::kText},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value->getInt64(), c.asInt) << c.kind;
    EXPECT_EQ(c.value->getFloat(), c.asFloat) << c.kind;
    EXPECT_EQ(c.value->getNumber(), c.asNumber) << c.kind;
    EXPECT_EQ(c.value->getText() != nullptr, c.hasText) << c.kind;
    EXPECT_EQ(c.value->getObject(), nullptr) << c.kind;
    EXPECT_EQ(c.value->getKind(), c.kind);
    EXPECT_EQ(c.value->isOwner(), 0);
  }
  VariantValue owned;
  owned.type = VariantValue::kText | VariantValue::kOwned;
  // The record takes this block over and frees it, hence malloc. The checks look just at the type
  // bits, so the bytes stay unset.
  owned.value.text = static_cast<char*>(std::malloc(4));
  // The owned bit is stripped from the kind. The text bit here is 4, which is not among the bits
  // 0x18 of an owned CmVariant text, so the two sets of flags must not be mixed.
  EXPECT_EQ(owned.getKind(), 4);
  EXPECT_EQ(owned.isOwner(), 1);

  // setObject frees the owned text first (ASan reports a leak otherwise) and takes no reference.
  testing_support::ForeignUnknown object;
  owned.setObject(&object);
  EXPECT_EQ(owned.type, VariantValue::kInterface);
  EXPECT_EQ(owned.isOwner(), 0);
  EXPECT_EQ(owned.getObject(), &object);
  EXPECT_EQ(object.count, 1);
  owned.clear();
  EXPECT_EQ(object.count, 1) << "nor gives one back";
}

TEST(VariantValueReads, APointerComesBackWhole) {
  VariantValue record;
  EXPECT_EQ(record.getPointer(), nullptr);
  // The value needs more than 32 bits; a pointer cut to 32 bits would come back as 0x1234.
  const uintptr_t high = (uintptr_t{1} << 40) + 0x1234;
  record.type = VariantValue::kPointer;
  record.value.raw = high;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(record.getPointer()), high);
  // The stored bits are unchanged, so the null result shows that the type decides whether they may
  // be read as a pointer.
  record.type = VariantValue::kInt64;
  EXPECT_EQ(record.getPointer(), nullptr);
}
