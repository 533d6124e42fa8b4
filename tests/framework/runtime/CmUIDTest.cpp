// CmUID's two text forms and the delegating wrapper's hold on its foreign object and module.
#include "framework/runtime/CmUID.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CmString.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FModuleBase.h"
#include "tests/common/ForeignUnknown.h"

namespace {

// Takes the 16 bytes as they lie in memory, so comparisons do not depend on either text form.
std::vector<uint8_t> bytesOf(const CmUID& id) { return {id.bytes(), id.bytes() + 16}; }

TEST(CmUID, MemoryOrderTextForm) {
  struct Case {
    const char* text;
    std::vector<uint8_t> expected;
  };
  // In memory order each digit pair is one byte, from left to right, with no swapping of groups.
  const std::vector<uint8_t> ramp = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  std::vector<uint8_t> shortText(16, 0x5A);
  shortText[0] = 0x0F;
  shortText[1] = 0x00;  // "0G": a non-hex digit counts as 0
  const Case cases[] = {
      {"00112233445566778899AABBCCDDEEFF", ramp},
      {"00112233445566778899aabbccddeeff", ramp},
      {"00112233445566778899AABBCCDDEEFF0102", ramp},  // only 32 digits are read
      {"0F0G", shortText},                             // the other bytes keep their value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CmUID id;
    // A known filler shows which bytes the parser leaves alone. "0F0G" sets the first two bytes,
    // and the other fourteen must still be 0x5A.
    std::memset(const_cast<uint8_t*>(id.bytes()), 0x5A, 16);
    id.parseMemoryOrder(c.text);
    EXPECT_EQ(bytesOf(id), c.expected);
  }
}

TEST(CmUID, ArchiveAndAttributeFormsDifferAndEachReadsBack) {
  const CmUID id(0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF);
  // Memory order shows the leading groups as stored, low byte first: 00112233 becomes 33221100,
  // 4455 becomes 5544 and 6677 becomes 7766. The last eight bytes are the same in both forms.
  EXPECT_STREQ(id.toMemoryOrderText().text(), "33221100554477668899AABBCCDDEEFF");
  EXPECT_STREQ(id.toText().text(), "00112233445566778899AABBCCDDEEFF");

  FMemoryStream stream;
  {
    // The inner block ends the writer before the stream is rewound and read.
    FObjectArchive writer(&stream, true);
    ASSERT_TRUE(id.storeToArchive(writer));
  }
  stream.seek(0, 0);
  FObjectArchive reader(&stream, false);
  CmUID back;
  ASSERT_TRUE(back.loadFromArchive(reader));
  EXPECT_EQ(bytesOf(back), bytesOf(id));
  EXPECT_TRUE(back.isEqual(&id));

  CmUID fromText;
  fromText.fromBase32(id.toBase32().text());
  EXPECT_EQ(bytesOf(fromText), bytesOf(id));
  // 128 bits at 5 bits a digit need 25.6 digits, so 26.
  EXPECT_EQ(std::strlen(id.toBase32().text()), 26u);
}

TEST(CmUID, EqualOnlyToIdsWithTheSameBytes) {
  const CmUID a(1, 2, 3, 4), b(1, 2, 3, 4), c(1, 2, 3, 5);
  // Holds the same text but is another class, so it must not equal the id.
  CmString sameText(a.toText().text());
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(a.isEqual(&c));
  EXPECT_FALSE(a.isEqual(&sameText));
  EXPECT_FALSE(a.isEqual(nullptr));
  CmRef<CmObject> copy(a.clone());
  EXPECT_TRUE(copy->isEqual(&a));
  CmRef<CmObject> made(ClassRegistry::createByName("CmUID"));
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->getClassName(), "CmUID");
  // An id made by name has no value yet and reports itself as not valid.
  EXPECT_FALSE(static_cast<CmUID*>(made.get())->isValid());
}

TEST(CmDelegatingUnknown, KeepsItsModuleInUseAndForwardsQueries) {
  testing_support::ForeignUnknown foreign(testing_support::ForeignUnknown::Answers::everyId);
  FModuleBase module;
  {
    // The wrapper takes over the foreign object's first reference, so the count stays at 1, while
    // the module gains one use.
    CmRef<CmDelegatingUnknown> wrapper(new CmDelegatingUnknown(&foreign, &module));  // takes the reference
    EXPECT_EQ(module.getUseCount(), 1);
    EXPECT_EQ(foreign.count, 1);

    void* out = nullptr;
    // The query adds a reference for the caller, which is given back below so that the later
    // counts come out even.
    ASSERT_EQ(wrapper->queryInterface(GUID{}, &out), S_OK);
    EXPECT_EQ(out, &foreign);  // even the all-zero id reaches the foreign object
    foreign.release();

    CmRef<CmObject> copy(wrapper->clone());
    // The copy shares the foreign object and holds a second reference to it.
    EXPECT_EQ(foreign.count, 2);
    EXPECT_EQ(module.getUseCount(), 1);  // the copy has no owner
    EXPECT_TRUE(copy->isEqual(wrapper.get()));
    // Dropping the copy gives back just its own reference; the module's use count does not move,
    // because the copy never raised it.
    copy = CmRef<CmObject>();
    EXPECT_EQ(foreign.count, 1);
    EXPECT_EQ(module.getUseCount(), 1);
  }
  // The end of the wrapper gives back the foreign object and the module together.
  EXPECT_EQ(foreign.count, 0);
  EXPECT_EQ(module.getUseCount(), 0);
}

TEST(CmDelegatingUnknown, EmptyWrapperAnswersNoInterface) {
  CmRef<CmObject> empty(ClassRegistry::createByName("CmDelegatingUnknown"));
  ASSERT_TRUE(empty);
  // Starts as a non-null pointer, so the check below can see that a failed query clears it.
  void* out = &out;
  EXPECT_EQ(empty->queryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
