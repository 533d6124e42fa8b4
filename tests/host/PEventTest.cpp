// Timed events, their queues, the MIDI event kinds, sysex persistence and the event pool.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttributes.h"
#include "framework/runtime/FBlockPool.h"
#include "host/PEvent.h"
#include "host/PMidiEvent.h"

namespace {

// The caller receives the only reference and has to release it, also after putting the event in a
// queue.
PEvent* eventAt(double start) {
  auto* event = new PEvent;
  event->setStart(start);
  return event;
}

TEST(PEventTest, QueueOrdersByStartAndKeepsArrivalOrderOfEqualStarts) {
  PEventQueue queue;
  PEvent* first = eventAt(2.0);
  PEvent* early = eventAt(1.0);
  PEvent* second = eventAt(2.0);
  // The early event goes in between the two with start 2.0. It must move to the front, while
  // second must land behind first and not before it.
  for (PEvent* event : {first, early, second}) {
    ASSERT_TRUE(queue.insertByTime(event));
    event->release();  // the queue holds its own reference
  }
  ASSERT_EQ(queue.count(), 3);
  EXPECT_EQ(queue.at(0), early);
  EXPECT_EQ(queue.at(1), first);
  EXPECT_EQ(queue.at(2), second);
  EXPECT_FALSE(queue.insertByTime(nullptr));
  PEvent probe;
  // The plain add is refused, because an event appended without regard to its time would break the
  // order that insertByTime relies on.
  EXPECT_FALSE(queue.add(&probe));
  // The queue does not search by equality: it answers null even for an event that it holds.
  EXPECT_EQ(queue.findEqual(first), nullptr);
}

TEST(PEventTest, TimesFollowTheirRules) {
  PEvent event;
  // A new event has the start -1.0, the mark for an event without a set time. Its end is the start
  // plus the length, so -1.0 as well.
  EXPECT_EQ(event.getStart(), -1.0);
  EXPECT_EQ(event.getLength(), 0.0);
  EXPECT_EQ(event.getEnd(), -1.0);

  event.setStart(1.0);
  event.setEnd(0.5);
  // An end before the start gives a length of zero, not -0.5.
  EXPECT_EQ(event.getLength(), 0.0);

  event.setLength(2.0);
  // The argument is a distance and the end stays put: the start goes from 1.0 to 1.5, the length
  // shrinks from 2.0 to 1.5, and the end remains 3.0.
  event.moveStart(0.5);
  EXPECT_EQ(event.getStart(), 1.5);
  EXPECT_EQ(event.getLength(), 1.5);
  EXPECT_EQ(event.getEnd(), 3.0);

  event.shorten(5.0);
  // Shortening by more than the 1.5 that is left stops at zero.
  EXPECT_EQ(event.getLength(), 0.0);

  event.setFlags(0x0801);
  event.clearTakenFlag();
  // Only the taken flag, 0x0800, is removed; the other bits stay.
  EXPECT_EQ(event.getFlags(), 0x0001);
}

TEST(PEventTest, CopyHoldsItsOwnSourceReferenceAndNoQueueLink) {
  auto* source = new CmObject;
  PEvent* original = new PEvent;
  original->setSource(source);
  original->setQueueLink(7);
  original->context1 = 3;
  auto* copy = static_cast<PEvent*>(original->clone());
  EXPECT_EQ(copy->getSource(), source);
  // The link describes the original's place in a queue. The copy is in no queue, so it starts with
  // 0, while ordinary fields such as context1 are carried over.
  EXPECT_EQ(copy->getQueueLink(), 0u);
  EXPECT_EQ(copy->context1, 3u);
  original->release();
  // The copy's reference keeps the source alive.
  EXPECT_EQ(source->addRef(), 3u);
  source->release();
  copy->release();
  // After the copy is gone only the test's first reference is left, so this release must be the
  // last. A higher number would mean that an event kept its reference.
  EXPECT_EQ(source->release(), 0u);
}

TEST(PEventTest, MetaEventHasNoDuration) {
  PSmfEvent meta;
  meta.setStart(1.0);
  meta.setLength(4.0);
  // The end ignores the stored length: 1.0 and not 5.0.
  EXPECT_EQ(meta.getEnd(), 1.0);
  EXPECT_EQ(meta.getMetaType(), 0x2F);
  const uint8_t tempo[] = {0x07, 0xA1, 0x20};
  ASSERT_TRUE(meta.setMetaData(tempo, 3));
  auto* copy = static_cast<PSmfEvent*>(meta.clone());
  // The copy has a buffer of its own, so neither event depends on the other's lifetime.
  ASSERT_NE(copy->getMetaData(), meta.getMetaData());
  EXPECT_EQ(copy->getMetaData()[1], 0xA1);
  copy->release();
}

TEST(PEventTest, EveryKindIsCreatedByName) {
  for (const char* name : {"PEvent", "PMidiEvent", "PMidiString", "PSysexEvent", "PSysexChunk", "PSmfEvent",
                           "PCrescendo", "PEventQueueLocked"}) {
    // Looks the class up by its text name, so a class that is renamed or no longer registered
    // fails here, with its name in the message.
    const ClassInfo* info = ClassRegistry::find(name);
    ASSERT_NE(info, nullptr) << name;
    CmObject* object = info->create();
    ASSERT_NE(object, nullptr) << name;
    EXPECT_TRUE(object->isClass(name));
    object->release();
  }
  auto* crescendo = static_cast<PCrescendo*>(ClassRegistry::find("PCrescendo")->create());
  EXPECT_EQ(crescendo->level1, 100);
  EXPECT_EQ(crescendo->level2, 100);
  EXPECT_TRUE(crescendo->isKindOf("PMidiEvent"));
  EXPECT_TRUE(crescendo->isKindOf("CmIDLink"));
  crescendo->release();
}

TEST(PMidiEventTest, StatusAndChannel) {
  PMidiEvent clock(0xF8, 0, 0);
  clock.setChannel(5);
  EXPECT_EQ(clock.getStatusByte(), 0xF8);
  // In a system message the low four bits belong to the status, so setChannel leaves the byte
  // alone and getChannel simply reads them: 8 from F8.
  EXPECT_EQ(clock.getChannel(), 8);
  EXPECT_EQ(clock.getStatus(), 0xF8);

  PMidiEvent off(0x83, 60, 0);
  EXPECT_EQ(off.getStatus(), 0x80);
  off.setStatus(0x90);
  // The channel survives a change of status: 0x83 becomes 0x93.
  EXPECT_EQ(off.getStatusByte(), 0x93);
  off.setChannel(0x1C);
  // Only the low four bits of the channel are used, so 0x1C counts as 0x0C.
  EXPECT_EQ(off.getStatusByte(), 0x9C);
  off.setStatus(0xF8);
  // A system status replaces the whole byte, and the old channel is lost.
  EXPECT_EQ(off.getStatusByte(), 0xF8);
  EXPECT_TRUE(off.hasFlag(PMidiFlags::kMidi));
}

TEST(PMidiEventTest, EmptySysexAndSharedChunk) {
  auto* sysex = new PSysexEvent;
  EXPECT_EQ(sysex->getSize(), 0);
  EXPECT_EQ(sysex->getByte(0), 0);
  EXPECT_FALSE(sysex->isComplete());
  // Even an empty message returns a pointer that can be read, so callers need no null check before
  // looking at the first byte.
  ASSERT_NE(sysex->getData(), nullptr);
  EXPECT_EQ(sysex->getData()[0], 0);
  EXPECT_EQ(sysex->getStatus(), 0xF0);

  const uint8_t bytes[] = {0xF0, 0x43, 0x10};
  ASSERT_TRUE(sysex->append(bytes, 3));
  auto* clone = static_cast<PSysexEvent*>(sysex->clone());
  // A clone shares the chunk of bytes instead of copying it. Appending to the clone therefore
  // lengthens the original as well, from 3 to 4 bytes, and completes it with the F7.
  EXPECT_EQ(clone->getChunk(), sysex->getChunk());
  ASSERT_TRUE(clone->appendByte(0xF7));
  EXPECT_EQ(sysex->getSize(), 4);
  EXPECT_TRUE(sysex->isComplete());
  sysex->release();
  EXPECT_EQ(clone->getByte(1), 0x43);  // the chunk lives on with the clone
  clone->release();
}

TEST(PMidiEventTest, StringCloneHoldsClones) {
  auto* string = new PMidiString;
  // The string takes over the new event's reference, so the test does not release it.
  ASSERT_TRUE(string->append(new PMidiEvent(0x90, 60, 100)));
  ASSERT_TRUE(string->append(new PMidiEvent(0x80, 60, 0)));
  auto* copy = static_cast<PMidiString*>(string->clone());
  ASSERT_EQ(copy->count(), 2);
  EXPECT_NE(copy->at(0), string->at(0));
  EXPECT_EQ(static_cast<PMidiEvent*>(copy->at(1))->getStatus(), 0x80);
  // The original goes first, to show that the copied events do not depend on it.
  string->release();
  EXPECT_EQ(static_cast<PMidiEvent*>(copy->at(0))->getData2(), 100);
  copy->release();
}

// One stored form and the bytes it should restore. The sizes in claimed are written beside the
// blocks and may differ from their true lengths, to test what happens then.
struct ChunkCase {
  const char* name;
  int counter;  // -1: no "ChunkCounter"
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<int> claimed;
  std::vector<uint8_t> expected;
};

TEST(PMidiEventTest, SysexChunkRestoresFromAttributes) {
  const ChunkCase cases[] = {
      {"no counter reads chunk 0 only", -1, {{1, 2}, {3}}, {2, 1}, {1, 2}},
      {"three chunks in order", 3, {{1}, {2, 3}, {4}}, {1, 2, 1}, {1, 2, 3, 4}},
      {"counter 0 restores nothing", 0, {{1}}, {1}, {}},
      {"a size beyond the block copies the block", -1, {{9, 8}}, {5000}, {9, 8}},
  };
  for (const ChunkCase& c : cases) {
    FAttributes attributes;
    if (c.counter >= 0) attributes.setInt64("ChunkCounter", c.counter);
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      // The number in the attribute name is a single digit made from the index, which suits the
      // few chunks of these cases: the second block is "Chunk1" with "ChunkSize1".
      const std::string suffix(1, static_cast<char>('0' + i));
      attributes.setInt64(("ChunkSize" + suffix).c_str(), c.claimed[i]);
      attributes.setBinary(("Chunk" + suffix).c_str(), c.chunks[i].data(), static_cast<int32_t>(c.chunks[i].size()),
                           true);
    }
    PSysexChunk chunk;
    // Loading succeeds in all four cases, even when nothing is restored. For the claimed size of
    // 5000 only the two bytes that exist are copied.
    EXPECT_TRUE(chunk.loadAttributes(attributes)) << c.name;
    std::vector<uint8_t> got(chunk.getData(), chunk.getData() + chunk.getSize());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(PMidiEventTest, SysexChunkStoresOneChunk) {
  PSysexChunk chunk;
  const uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
  chunk.append(bytes, 3);
  FAttributes attributes;
  ASSERT_TRUE(chunk.storeAttributes(attributes));
  EXPECT_EQ(attributes.getInt64("ChunkSize0"), 3);
  PSysexChunk back;
  ASSERT_TRUE(back.loadAttributes(attributes));
  ASSERT_EQ(back.getSize(), 3);
  EXPECT_EQ(back.getByte(1), 0x7E);
  // Reading past the end yields 0, not an error.
  EXPECT_EQ(back.getByte(3), 0);
}

TEST(PMidiEventTest, PoolKeepsAtMost2000FreeBlocks) {
  std::vector<PMidiEvent*> events;
  for (int i = 0; i < 2001; ++i) events.push_back(new PMidiEvent(0x90, 60, 1));
  // However many free blocks earlier tests left, there were at most 2000, so 2001 live events have
  // used them all up.
  EXPECT_EQ(PMidiEvent::getPool().countFree(), 0);
  for (PMidiEvent* event : events) event->release();
  // One of the 2001 blocks exceeds the limit and is not kept by the pool.
  EXPECT_EQ(PMidiEvent::getPool().countFree(), 2000);
  // A freed block is taken again first.
  auto* again = new PSysexEvent;
  // A system-exclusive event draws from the same pool as the plain MIDI events, so the count of
  // free blocks drops by one.
  EXPECT_EQ(PMidiEvent::getPool().countFree(), 1999);
  again->release();
}

TEST(ConcurrentPEventTest, LockedQueueRemoveAllFromSeveralThreads) {
  // Filled by one thread and then emptied by four at once. Each event must be taken out and
  // released exactly once, although most calls find the queue already empty.
  PEventQueueLocked queue;
  for (int i = 0; i < 1000; ++i) {
    PEvent* event = eventAt(i * 0.001);
    queue.insertByTime(event);
    event->release();
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&queue] {
      for (int i = 0; i < 2000; ++i) queue.removeAll();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(queue.count(), 0);
}

}  // namespace
