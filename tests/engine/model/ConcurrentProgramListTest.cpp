// The program list stepped on an audio thread while the user-interface thread rebuilds it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/model/ProgramList.h"
#include "engine/model/ProgramNode.h"
#include "support/VstMemoryStream.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

TEST(ConcurrentProgramList, StepsSeeWholeEntryTablesWhileTheListIsRebuilt) {
  ProgramList list;
  list.setEnabled(true);
  list.addEntry("first", 40);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> foreign{0};
  std::atomic<int32_t> steps{0};
  std::thread audio([&] {
    int32_t time = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const int32_t key = 48 + (time % 24);
      if (!list.handleSwitchKey(key, time)) {
        const int32_t value = list.nextValue(key);
        // Only values the editor ever stored, or none while the list is empty.
        if (value != -1 && (value < 40 || value > 47)) foreign.fetch_add(1);
      }
      list.selectByValue(44);
      time += 3;
      steps.fetch_add(1, std::memory_order_relaxed);
    }
  });
  VstMemoryStream stored;
  {
    ProgramList source;
    for (int32_t v = 40; v < 48; ++v) source.addEntry("stored", v);
    source.write(stored);
  }
  for (int32_t round = 0; round < 300; ++round) {
    list.addEntry("added", 41 + round % 7);
    if (round % 5 == 0) list.removeEntry(0);
    if (round % 11 == 0) list.clearEntries();
    if (round % 13 == 0) {
      stored.rewind();
      list.read(stored);
    }
    list.setOrder(round % 3);
    list.setPerKey(round % 2 == 0);
  }
  while (steps.load() < 1000) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_EQ(foreign.load(), 0);
}

// The engine's note-on reads the program's list through the node while the editor clears the
// program (which drops the list) and a new list is made.
TEST(ConcurrentProgramList, ANoteOnKeepsTheListAliveWhileTheProgramDropsIt) {
  model_fixtures::Tree tree;
  ProgramNode* program = tree.addProgram();
  std::atomic<bool> stop{false};
  std::atomic<int32_t> seen{0};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const SwappedTable<ProgramList>::Reader reader(program->programListTable());
      if (ProgramList* list = reader.get(); list != nullptr && list->isEnabled()) {
        if (!list->handleSwitchKey(60, 0)) list->nextValue(60);
        seen.fetch_add(1, std::memory_order_relaxed);
      }
    }
  });
  for (int32_t round = 0; round < 500 || seen.load() < 50; ++round) {
    ProgramList* list = program->getProgramList(true);
    ASSERT_NE(list, nullptr);
    list->addEntry("one", 36);
    list->addEntry("two", 38);
    list->setEnabled(true);
    std::this_thread::yield();
    program->clear(false);
    if (round > 100000) break;
  }
  stop = true;
  audio.join();
  EXPECT_GT(seen.load(), 0);
}

}  // namespace
