// Archive form of named messages: what is written, what is left out, and how loading treats
// the attributes a message already has.
#include <gtest/gtest.h>

#include "framework/core/CmString.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMessage.h"
#include "tests/common/framework/VectorStream.h"

namespace {

std::vector<uint8_t> store(const FMessage& message) {
  VectorStream stream;
  FObjectArchive archive(&stream, true);
  EXPECT_TRUE(archive.writeObject(&message));
  return stream.bytes;
}

CmRef<FMessage> load(const std::vector<uint8_t>& bytes) {
  VectorStream stream(bytes);
  FObjectArchive archive(&stream, false);
  return CmRef<FMessage>(static_cast<FMessage*>(archive.readObject("FMessage")));
}

TEST(FMessageArchive, RoundTripsEveryArchivedKind) {
  FMessage message("Ping");
  message.setInt("count", -42);
  message.setFloat("level", 0.25);
  message.setString("name", "Kick");
  message.setObject("item", new CmString("inside"), true);
  int local = 0;
  message.setPointer("raw", &local);

  CmRef<FMessage> back = load(store(message));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isMessage("Ping"));
  EXPECT_EQ(back->attributeCount(), 4);  // the plain pointer is never written
  EXPECT_EQ(back->getInt("count"), -42);
  EXPECT_EQ(back->getFloat("level"), 0.25);
  EXPECT_STREQ(back->getString("name"), "Kick");
  auto* item = dynamic_cast<CmString*>(back->getObject("item"));
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->fText.text(), "inside");
  EXPECT_FALSE(back->hasAttribute("raw"));
}

TEST(FMessageArchive, OnlyPointersWriteACountOfZeroAndLoadingKeepsWhatIsThere) {
  FMessage message("Solo");
  int local = 0;
  message.setPointer("raw", &local);
  const std::vector<uint8_t> bytes = store(message);
  // After the class tag: the counted identifier "Solo" and a zero count end the record.
  const std::vector<uint8_t> tail = {5, 0, 0, 0, 'S', 'o', 'l', 'o', 0, 0, 0, 0, 0};
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - tail.size()));

  FMessage target("Old");
  target.setInt("kept", 7);
  VectorStream stream(std::vector<uint8_t>(bytes.end() - tail.size(), bytes.end()));
  FObjectArchive archive(&stream, false);
  ASSERT_TRUE(target.loadFromArchive(archive));
  EXPECT_TRUE(target.isMessage("Solo"));
  EXPECT_EQ(target.getInt("kept"), 7);
}

// An entry whose record or object cannot be read costs only that entry; anything else ends
// the load. Either way nothing leaks and no cut yields the whole message.
TEST(FMessageArchive, CutDataLosesEntriesNeverMore) {
  FMessage message("Cut");
  message.setString("name", "Snare");
  message.setObject("item", new CmString("x"), true);
  const std::vector<uint8_t> bytes = store(message);
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    CmRef<FMessage> back = load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    if (back) {
      EXPECT_LT(back->attributeCount(), 2);
    }
  }
}

}  // namespace
