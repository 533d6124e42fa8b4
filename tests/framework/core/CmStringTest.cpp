// String object: class information, creation by name, text equality, order
// and hash, and splitting a text into a list of string objects.
#include "framework/core/CmString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"

namespace {

class CmStringTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = CmStr::isDefaultCaseSensitive(); }
  void TearDown() override { CmStr::setDefaultCaseSensitive(saved); }
  bool saved = true;
};

TEST_F(CmStringTest, ClassInformationAndCreationByName) {
  // The new object arrives with a count of 1 and the reference takes it over without adding
  // another, as the count checked below shows. An extra release elsewhere would destroy the object
  // early.
  CmRef<CmObject> made(ClassRegistry::createByName("CmString"));
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->getClassName(), "CmString");
  EXPECT_TRUE(made->isClass("CmString"));
  // isClass() matches the exact class only, while isKindOf() also accepts base classes. Class
  // names are case-sensitive in both lookups of this test.
  EXPECT_FALSE(made->isClass("CmObject"));
  EXPECT_TRUE(made->isKindOf("CmObject"));
  EXPECT_FALSE(made->isKindOf("cmstring"));
  EXPECT_EQ(made->getClassInfo(), &CmString::classInfo);
  EXPECT_EQ(made->getRefCount(), 1);
  EXPECT_STREQ(static_cast<CmString*>(made.get())->text(), "");

  const CmString original("abc");
  CmRef<CmObject> copy(original.clone());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->isClass("CmString"));
  EXPECT_STREQ(static_cast<CmString*>(copy.get())->text(), "abc");
  // The addresses are compared, not the contents: a clone has its own buffer, so editing one
  // object cannot change the other.
  EXPECT_NE(static_cast<CmString*>(copy.get())->fText.text(), original.fText.text());
}

TEST_F(CmStringTest, ConstructorsAndAssignment) {
  EXPECT_STREQ(CmString("abcdef", 3).text(), "abc");
  EXPECT_STREQ(CmString(3, 'z').text(), "zzz");
  EXPECT_STREQ(CmString(CmStr("abcdef"), 2).text(), "ab");
  const CmStr source("abcdef");
  EXPECT_STREQ(CmString(source.subRange(2, 3)).text(), "cde");

  CmString s("old");
  s.assign(nullptr);
  EXPECT_STREQ(s.text(), "");
  const CmString other("new");
  s = other;
  EXPECT_STREQ(s.text(), "new");
  EXPECT_EQ(s.getRefCount(), 1);  // the count is never copied
  // Only two characters follow position 4, so the count of 9 is cut and the text becomes "ef".
  s.assignRange(source.subRange(4, 9));
  EXPECT_STREQ(s.text(), "ef");
  s = CmStr("value");
  EXPECT_STREQ(s.text(), "value");
  EXPECT_TRUE(s.equalsText("value"));
}

TEST_F(CmStringTest, EqualityAndOrderFollowTheDefaultMode) {
  const CmString a("abc"), b("abc"), upper("ABC"), d("abd");
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_EQ(a.compare(&b), 0);
  EXPECT_LT(a.compare(&d), 0);
  EXPECT_GT(d.compare(&a), 0);

  CmStr::setDefaultCaseSensitive(true);
  EXPECT_FALSE(upper.isEqual(&a));
  EXPECT_NE(upper.compare(&a), 0);
  CmStr::setDefaultCaseSensitive(false);
  // Equality and order have to change together with the flag; otherwise two strings could be equal
  // and still sort apart.
  EXPECT_TRUE(upper.isEqual(&a));
  EXPECT_EQ(upper.compare(&a), 0);
}

// A kind of CmString by name, without class information of its own record.
class NamedString : public CmString {
 public:
  CM_DECLARE_CLASS_NAME(NamedString, CmString)
  using CmString::CmString;
};

TEST_F(CmStringTest, OtherClassesFallBackToIdentity) {
  const CmString a("abc");
  const NamedString kind("abc");
  EXPECT_TRUE(a.isEqual(&kind));
  EXPECT_TRUE(kind.isEqual(&a));

  const CmObject plain;
  EXPECT_FALSE(a.isEqual(&plain));
  // The qualified call bypasses the override and gives the base class order, which is the expected
  // answer when the other object is not a string.
  EXPECT_EQ(a.compare(&plain), static_cast<const CmObject&>(a).CmObject::compare(&plain));
  // Swapping the operands has to reverse the sign, or a sorted container could place the same two
  // objects either way.
  EXPECT_EQ(a.compare(&plain), -plain.compare(&a));
  EXPECT_TRUE(a.isEqual(&a));
  EXPECT_FALSE(a.isEqual(nullptr));
}

TEST_F(CmStringTest, HashOverTheTextBytes) {
  // Each byte is added after multiplying by 64: 65 * 64 + 66 is 4226, and modulo 1000 that leaves
  // 226.
  EXPECT_EQ(CmString("AB").hash(1000), (65u * 64 + 66) % 1000);
  EXPECT_EQ(CmString("AB").hash(1000), 226u);
  EXPECT_EQ(CmString().hash(17), 0u);
  EXPECT_EQ(CmString("").hash(17), 0u);
  EXPECT_EQ(CmString("anything").hash(1), 0u);

  // Bytes count as unsigned, and large bucket counts do not overflow.
  const char* text = "\xC3\xA9t\xC3\xA9 long enough to wrap";
  for (uint32_t buckets : {7u, 65535u, 4000000000u}) {
    uint64_t h = 0;
    // The remainder is taken at each step in 64 bits. With 4000000000 buckets, h * 64 can exceed
    // 32 bits, and a wrapped product would give another bucket. The cast makes 0xC3 count as 195,
    // not as a negative number.
    for (const char* p = text; *p; ++p) h = (h * 64 + static_cast<unsigned char>(*p)) % buckets;
    EXPECT_EQ(CmString(text).hash(buckets), h) << buckets;
    EXPECT_LT(CmString(text).hash(buckets), buckets);
  }
  EXPECT_EQ(CmString("same").hash(101), CmString("same").hash(101));
}

std::vector<std::string> listTexts(const CmContainer& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) {
    const CmObject* element = list.at(i);
    EXPECT_TRUE(element && element->isClass("CmString"));
    // The expectation above does not stop the function, so a null element has to be skipped here.
    if (element) out.emplace_back(static_cast<const CmString*>(element)->text());
  }
  return out;
}

// Trimming comes before the test for emptiness: in " a , ,b " the middle part is a blank, which
// stays as " " without trimming and disappears with it.
TEST_F(CmStringTest, SplitDropsEmptyParts) {
  struct {
    const char* text;
    bool trim;
    std::vector<std::string> parts;
  } cases[] = {
      {"a,,b", false, {"a", "b"}},
      {",x,", false, {"x"}},
      {"", false, {}},
      {",,,", false, {}},
      {"one", false, {"one"}},
      {" a , ,b ", false, {" a ", " ", "b "}},
      {" a , ,b ", true, {"a", "b"}},
  };
  for (const auto& c : cases) {
    CmRef<CmLinkedList> list(new CmLinkedList);
    EXPECT_EQ(splitStringToList(c.text, list.get(), ',', c.trim), static_cast<int32_t>(c.parts.size())) << c.text;
    // The list is in owned mode after the split, also when no part was added, so it is responsible
    // for the string objects in it.
    EXPECT_EQ(list->getOwnership(), kCmOwned);
    EXPECT_EQ(listTexts(*list), c.parts) << c.text;
  }
  EXPECT_EQ(splitStringToList("a,b", nullptr, ',', false), 0);
}

TEST_F(CmStringTest, SplitAddsToExistingElementsAndFollowsTheDefaultMode) {
  CmRef<CmLinkedList> list(new CmLinkedList);
  list->setOwnership(kCmOwned);
  list->add(new CmString("first"));
  // The result is the size of the whole list, not the number of parts added: "first" plus "A" and
  // "BXc" makes 3. The upper-case X stays in the text because the separator is compared
  // case-sensitively here.
  EXPECT_EQ(splitStringToList("AxBXc", list.get(), 'x', false), 3);
  EXPECT_EQ(listTexts(*list), (std::vector<std::string>{"first", "A", "BXc"}));

  CmStr::setDefaultCaseSensitive(false);
  CmRef<CmLinkedList> folded(new CmLinkedList);
  EXPECT_EQ(splitStringToList("AxBXc", folded.get(), 'x', false), 3);
  // With the flag off, 'x' also splits at "X", which gives three parts.
  EXPECT_EQ(listTexts(*folded), (std::vector<std::string>{"A", "B", "c"}));
}

}  // namespace
