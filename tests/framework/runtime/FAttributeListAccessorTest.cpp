// The attribute-list accessor's table of operations.
#include "framework/runtime/FAttributeListAccessor.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/CmString.h"
#include "framework/runtime/CmUID.h"
#include "framework/core/InterfaceIds.h"
#include "framework/core/FAttributeTable.h"
#include "tests/common/ForeignUnknown.h"

namespace {

// Checks an attribute list through its interface: values set under a name, read back with or
// without conversion, enumerated, and removed. The recorder turns an enumeration into one string,
// so a single comparison covers names, kinds, values and order. The fixture's accessor works
// without a table being passed in, while the last test hands it one that must outlive it.
struct AccessRecorder : IAttributeVisitor {
  void visitInt(const char* name, int64_t value) override { seen += std::string(name) + "=i" + std::to_string(value) + ";"; }
  void visitFloat(const char* name, double value) override { seen += std::string(name) + "=f" + std::to_string(value) + ";"; }
  void visitString(const char* name, const char* value) override { seen += std::string(name) + "=s" + value + ";"; }
  std::string seen;
};

class Accessor : public ::testing::Test {
 protected:
  CmRef<FAttributeListAccessor> accessor{new FAttributeListAccessor};
  // Declared after accessor because its initialiser calls it; the pointer is good only while
  // accessor lives.
  IAttributeList* list = accessor->face();
};

TEST_F(Accessor, ValuesReadBackAndConvertLikeTheirEntries) {
  EXPECT_TRUE(list->isEmpty());
  ASSERT_TRUE(list->setInt("count", 12));
  ASSERT_TRUE(list->setFloat("gain", 0.5));
  ASSERT_TRUE(list->setString("label", "42abc"));
  EXPECT_FALSE(list->isEmpty());

  // Both start at -1 to tell a written result from an untouched one: queryFloat on the integer
  // entry succeeds and overwrites real with 0.0.
  int64_t number = -1;
  double real = -1;
  EXPECT_TRUE(list->queryInt("count", &number));
  EXPECT_EQ(number, 12);
  EXPECT_TRUE(list->queryFloat("count", &real));
  EXPECT_EQ(real, 0.0);  // an integer entry does not read as a double
  EXPECT_EQ(list->getInt("gain"), 0);
  // Text converts by its leading digits: "42abc" reads as 42.
  EXPECT_EQ(list->getInt("label"), 42);
  EXPECT_STREQ(list->getString("label"), "42abc");
  EXPECT_FALSE(list->queryInt("missing", &number));
  EXPECT_EQ(list->getFloat("missing"), 0.0);
  EXPECT_EQ(list->getString("missing"), nullptr);

  ASSERT_TRUE(list->setString("count", "replaced"));  // a set replaces the old value
  EXPECT_STREQ(list->getString("count"), "replaced");
  EXPECT_TRUE(list->contains("gain"));
  EXPECT_TRUE(list->remove("gain"));
  EXPECT_FALSE(list->remove("gain"));
  EXPECT_FALSE(list->contains("gain"));
}

TEST_F(Accessor, EnumerateVisitsPlainKindsInNameOrder) {
  list->setString("b", "two");
  list->setInt("a", 1);
  list->setFloat("c", 1.5);
  const uint8_t bytes[] = {1, 2, 3};
  list->setBinary("d", bytes, 3);  // an object entry: not visited
  AccessRecorder recorder;
  list->enumerate(&recorder);
  // Set as b, a, c, visited as a, b, c. std::to_string prints six decimals, hence 1.500000.
  EXPECT_EQ(recorder.seen, "a=i1;b=stwo;c=f1.500000;");
}

TEST_F(Accessor, BinaryEntriesCopyTheirBytes) {
  uint8_t bytes[] = {9, 8, 7, 6};
  // A zero size or a null pointer is refused, and the refusal leaves no entry behind.
  EXPECT_FALSE(list->setBinary("blob", bytes, 0));
  EXPECT_FALSE(list->setBinary("blob", nullptr, 4));
  EXPECT_FALSE(list->contains("blob"));
  ASSERT_TRUE(list->setBinary("blob", bytes, 4));
  // Changing the source after the set must not reach the stored bytes, so the first one still
  // reads 9.
  bytes[0] = 0;
  const auto* stored = static_cast<const uint8_t*>(list->getBinaryData("blob", 4));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored[0], 9);
  // The second argument is the size the caller needs: 5 bytes out of a 4-byte entry give null.
  EXPECT_EQ(list->getBinaryData("blob", 5), nullptr);
  const void* data = nullptr;
  int32_t size = 0;
  EXPECT_TRUE(list->queryBinary("blob", &data, &size));
  EXPECT_EQ(size, 4);
  EXPECT_FALSE(list->queryBinary("blob", nullptr, &size));
  list->setInt("number", 3);
  EXPECT_FALSE(list->queryBinary("number", &data, &size));
}

TEST_F(Accessor, InterfacesAreStoredAsObjectsOrThroughAWrapper) {
  CmString framework("mine");
  ASSERT_TRUE(list->setInterface("own", &framework));
  EXPECT_EQ(list->getObject("own"), &framework);
  EXPECT_EQ(framework.getRefCount(), 1);  // stored, not owned

  testing_support::ForeignUnknown foreign;
  ASSERT_TRUE(list->setInterface("foreign", &foreign));
  EXPECT_EQ(foreign.count, 2);  // the wrapper holds a reference of its own
  CmObject* wrapper = list->getObject("foreign");
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(wrapper->isKindOf("CmDelegatingUnknown"));
  // Dropping the entry also drops the wrapper and the reference it held, so the count goes from 2
  // back to 1.
  list->remove("foreign");
  EXPECT_EQ(foreign.count, 1);
}

TEST(AccessorFaces, BothIdsAnswerTheListFaceAndABorrowedTableSurvives) {
  // Lives outside the inner scope, so it is still readable after the accessor has gone.
  FAttributeTable table;
  {
    CmRef<FAttributeListAccessor> accessor(new FAttributeListAccessor(&table));
    void* face = nullptr;
    ASSERT_EQ(accessor->queryInterface(guidFromWords(0xEDBE024B, 0x94EB4191, 0x9A0CE1E3, 0x9E98018F), &face), S_OK);
    CmRef<IAttributeList> first(static_cast<IAttributeList*>(face));
    ASSERT_EQ(accessor->queryInterface(guidFromWords(0x7EB175D7, 0x6C6D43B4, 0xAD946475, 0x746484DC), &face), S_OK);
    CmRef<IAttributeList> second(static_cast<IAttributeList*>(face));
    EXPECT_EQ(first.get(), second.get());
    // Written through the list face, yet it lands in the table passed to the constructor, where
    // the checks below find it.
    first->setInt("kept", 5);
  }
  ASSERT_NE(table.find("kept"), nullptr);
  EXPECT_EQ(table.find("kept")->getInt64(), 5);
}

}  // namespace
