// Dependents and deferred changes of framework objects and of objects known by interface only.
#include "framework/runtime/FDependencies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/runtime/FPlugDependencies.h"
#include "tests/common/ForeignUnknown.h"

namespace {

using Calls = std::vector<std::string>;

// An observed object that records its `updated` hook.
class Model : public CmObject {
 public:
  // Without a log the model only counts its updates, which suits tests that look at dependents
  // alone or notify from several threads.
  explicit Model(Calls* log = nullptr, std::string name = "m") : log(log), name(std::move(name)) {}
  void updated() override {
    ++updates;
    if (log) log->push_back(name + ".updated");
  }
  Calls* log;
  std::string name;
  int updates = 0;
};

class View : public CmObject {
 public:
  View(Calls& log, std::string name) : log(log), name(std::move(name)) {}
  void update(CmObject* changedObject, int32_t code) override {
    log.push_back(name + ":" + std::to_string(code));
    ++calls;
    last = changedObject;
    // The hook runs last, after the call is logged, so whatever it triggers appears in the log
    // behind the update that caused it.
    if (onUpdate) onUpdate();
  }
  Calls& log;
  std::string name;
  std::function<void()> onUpdate;
  std::atomic<int> calls{0};
  CmObject* last = nullptr;
};

// All tests share this one manager, so each test removes its dependents and leaves no pending
// change for the next.
FDependencies& manager() { return *FDependencies::instance; }

TEST(Dependencies, StaticManagerIsInstalledAsTheHub) {
  ASSERT_NE(FDependencies::instance, nullptr);
  FDependencies* installed = FDependencies::instance;
  {
    // Neither the construction nor the destruction of a second manager may change the installed
    // pointer, which is compared after this scope ends.
    FDependencies spare;  // made by name or by hand: never installed
  }
  EXPECT_EQ(FDependencies::instance, installed);
  EXPECT_NE(getDependencyHub(), nullptr);
  Calls log;
  Model m;
  View a(log, "a");
  m.addDependent(&a);
  m.changed(3);
  EXPECT_EQ(log, Calls{"a:3"});
  EXPECT_EQ(a.last, &m);
  EXPECT_EQ(m.updates, 1);
  m.removeDependent(&a);
}

TEST(Dependencies, DependentsAreToldInOrderAndTwiceWhenAddedTwice) {
  Calls log;
  Model m;
  View a(log, "a"), b(log, "b");
  m.addDependent(&a);
  m.addDependent(&b);
  m.addDependent(&a);
  // The result tells whether anybody was called: true here, and false below once the list is
  // empty.
  EXPECT_TRUE(manager().changed(&m, 1));
  EXPECT_EQ(log, (Calls{"a:1", "b:1", "a:1"}));
  // Null means different things in the two calls: it can't be added as a dependent, but as the
  // argument of a removal it stands for all dependents of the object.
  EXPECT_FALSE(manager().addDependent(&m, nullptr));
  manager().removeDependent(&m, nullptr);
  log.clear();
  EXPECT_FALSE(manager().changed(&m, 1));
  EXPECT_TRUE(log.empty());
}

TEST(Dependencies, ObjectsSharingABucketAreKeptApart) {
  // Two addresses 4096 * 256 apart land in the same bucket.
  alignas(64) static char block[(1 << 20) + 4096];
  // Placement new fixes both addresses. They lie 1 << 20 = 4096 * 256 bytes apart, and the 4096
  // bytes beyond that offset leave room for the second object.
  auto* first = new (block) Model;
  auto* second = new (block + (1 << 20)) Model;
  Calls log;
  View a(log, "a"), b(log, "b");
  first->addDependent(&a);
  second->addDependent(&b);
  first->changed(1);
  second->changed(2);
  EXPECT_EQ(log, (Calls{"a:1", "b:2"}));
  first->removeDependent(&a);
  second->removeDependent(&b);
  // Objects made by placement new are not destroyed automatically, so the destructors are called
  // by hand once the dependents are gone.
  first->~Model();
  second->~Model();
}

TEST(Dependencies, ManyDependentsAreAllCalled) {
  Calls log;
  Model m;
  std::vector<std::unique_ptr<View>> views;
  for (int i = 0; i < 6000; ++i) {
    // The views are held by pointer because the manager keeps their addresses, which must not move
    // when the vector grows.
    views.push_back(std::make_unique<View>(log, "v"));
    m.addDependent(views.back().get());
  }
  m.changed(1);
  EXPECT_EQ(log.size(), 6000u);
  manager().removeDependent(&m, nullptr);
}

TEST(Dependencies, RemovalDuringANotification) {
  Calls log;
  Model m;
  View a(log, "a"), b(log, "b"), c(log, "c");
  m.addDependent(&a);
  m.addDependent(&b);
  m.addDependent(&c);
  a.onUpdate = [&] { m.removeDependent(&b); };
  m.changed(1);
  EXPECT_EQ(log, (Calls{"a:1", "c:1"}));  // b removed before its turn

  log.clear();
  // Added again, b goes to the end of the list, which is why the next round runs a, c, b.
  m.addDependent(&b);
  a.onUpdate = [&] { manager().removeDependent(&m, nullptr); };
  m.changed(2);  // a null dependent does not stop the calls in progress
  EXPECT_EQ(log, (Calls{"a:2", "c:2", "b:2"}));
  log.clear();
  m.changed(3);
  EXPECT_TRUE(log.empty());
}

TEST(Dependencies, DeferredChangesCoalescePerObjectAndCode) {
  Calls log;
  Model m(&log, "x");
  View a(log, "a");
  m.addDependent(&a);
  m.deferChanged(1);
  m.deferChanged(1);
  m.deferChanged(2);
  // Three deferrals make two entries, since the same object with the same code is queued once.
  EXPECT_EQ(manager().pendingCount(), 2);
  EXPECT_TRUE(log.empty());
  manager().flushDeferredChanges();  // the idle pass
  // The updated hook follows the dependents once per queue entry, so the repeated code 1 causes
  // one hook call and not two.
  EXPECT_EQ(log, (Calls{"a:1", "x.updated", "a:2", "x.updated"}));
  EXPECT_EQ(manager().pendingCount(), 0);
  m.removeDependent(&a);
}

// A follower linked to hear at once gets each deferred change as it is made and not again from
// the queue; the object's other dependents still get it coalesced at the flush.
TEST(Dependencies, AnImmediateDependentHearsDeferredChangesAtOnceAndOnlyOnce) {
  Calls log;
  Model m(&log, "x");
  View queued(log, "q"), atOnce(log, "i");
  m.addDependent(&queued);
  FDependencies::followAtOnce(&m, &atOnce);
  m.deferChanged(1);
  m.deferChanged(1);
  // Nothing is merged for the immediate follower, so two deferrals give two calls. The missing
  // x.updated shows that the hook waits for the queued entry.
  EXPECT_EQ(log, (Calls{"i:1", "i:1"}));
  EXPECT_EQ(manager().pendingCount(), 1);
  manager().flushDeferredChanges();
  EXPECT_EQ(log, (Calls{"i:1", "i:1", "q:1", "x.updated"}));
  // With only the follower left nothing waits in the queue, and the hook runs at once.
  m.deferChanged(3);
  m.removeDependent(&queued);
  // Code 3 was queued only for the ordinary dependent. Its removal drops the entry even though the
  // immediate follower is still linked.
  EXPECT_EQ(manager().pendingCount(), 0);
  log.clear();
  m.deferChanged(2);
  EXPECT_EQ(log, (Calls{"i:2", "x.updated"}));
  EXPECT_EQ(manager().pendingCount(), 0);
  // A direct change reaches it as any dependent; removed, it hears nothing more.
  m.changed(4);
  m.removeDependent(&atOnce);
  m.deferChanged(5);
  // The trace ends with two hook calls: one closes the direct change 4, the other comes from
  // deferral 5, which finds no dependents left and runs the hook at once.
  EXPECT_EQ(log, (Calls{"i:2", "x.updated", "i:4", "x.updated", "x.updated"}));
}

TEST(Dependencies, UnobservedObjectIsUpdatedAtOnceAndTheManagerDefersNothing) {
  Model lonely;
  lonely.deferChanged(5);
  EXPECT_EQ(lonely.updates, 1);
  EXPECT_EQ(manager().pendingCount(), 0);
  // The manager is an observable object itself, but a deferred change of its own is not queued.
  manager().deferChanged(5);
  EXPECT_EQ(manager().pendingCount(), 0);
}

TEST(Dependencies, LastDependentGoingDropsPendingChanges) {
  Calls log;
  Model m;
  View a(log, "a"), b(log, "b");
  m.addDependent(&a);
  m.addDependent(&b);
  m.deferChanged(1);
  m.removeDependent(&a);
  // The entry belongs to the object and not to one dependent, so it stays while b is still there
  // to hear it.
  EXPECT_EQ(manager().pendingCount(), 1);
  m.removeDependent(&b);
  EXPECT_EQ(manager().pendingCount(), 0);
  manager().flushDeferredChanges();
  EXPECT_TRUE(log.empty());
}

TEST(Dependencies, ChangeOfAnObjectBeingNotifiedWaitsForTheNextFlush) {
  Calls log;
  Model m(&log, "x");
  View a(log, "a");
  m.addDependent(&a);
  int flushes = 0;
  a.onUpdate = [&] {
    // Only the first update defers and flushes. Without the counter, every later delivery would
    // queue code 7 again.
    if (flushes++ == 0) {
      m.deferChanged(7);
      manager().flushDeferredChanges(&m);  // one object
      manager().flushDeferredChanges();    // whole queue
    }
  };
  m.changed(1);
  // Both flushes ran inside the update of m and had to pass it over, so code 7 is still queued and
  // the log shows only the outer change.
  EXPECT_EQ(manager().pendingCount(), 1);
  EXPECT_EQ(log, (Calls{"a:1", "x.updated"}));
  a.onUpdate = nullptr;
  manager().flushDeferredChanges();
  EXPECT_EQ(log, (Calls{"a:1", "x.updated", "a:7", "x.updated"}));
  m.removeDependent(&a);
}

class PlugObserver : public IPlugDependent {
 public:
  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The observer lives on the test's stack, so its references are not counted and a release can't
  // destroy it.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  void update(IUnknown* sender, int32_t code) override { seen.emplace_back(sender, code); }
  std::vector<std::pair<IUnknown*, int32_t>> seen;
};

TEST(PlugDependencies, FrameworkObjectChangesReachInterfaceDependents) {
  FPlugDependencies* plug = FPlugDependencies::getInstance();
  Model m;
  PlugObserver observer;
  EXPECT_EQ(plug->addDependent(&m, &observer), S_OK);
  m.changed(4);
  ASSERT_EQ(observer.seen.size(), 1u);
  EXPECT_EQ(observer.seen[0].second, 4);
  m.deferChanged(9);  // observed through the service only: still queued
  // The one update comes from changed(4). An object without observers would have run its hook at
  // once and made this 2, so interface dependents count as observers.
  EXPECT_EQ(m.updates, 1);
  manager().flushDeferredChanges();
  EXPECT_EQ(observer.seen.size(), 2u);
  EXPECT_EQ(plug->removeDependent(&m, &observer), S_OK);
}

TEST(PlugDependencies, ForeignDeferredChangesHoldOneReferencePerEntry) {
  FPlugDependencies* plug = FPlugDependencies::getInstance();
  testing_support::ForeignUnknown foreign;  // answers IUnknown only, not the all-zero id
  PlugObserver a, b;
  EXPECT_EQ(plug->deferChanged(&foreign, 1), S_OK);  // nobody observes: nothing queued
  EXPECT_EQ(plug->pendingCount(), 0);
  plug->addDependent(&foreign, &a);
  plug->addDependent(&foreign, &b);
  plug->deferChanged(&foreign, 1);
  plug->deferChanged(&foreign, 1);
  EXPECT_EQ(plug->pendingCount(), 1);
  // One reference is the object's own and one belongs to the queue entry. The repeated deferral
  // merged into that entry and took no further reference.
  EXPECT_EQ(foreign.count, 2);
  manager().flushDeferredChanges();
  EXPECT_EQ(a.seen.size(), 1u);
  EXPECT_EQ(b.seen.size(), 1u);
  EXPECT_EQ(foreign.count, 1);

  plug->deferChanged(&foreign, 2);
  // Codes 2 and 3 make two entries with a reference each, so dropping both when the last observer
  // leaves has to bring the count from 3 back to 1.
  plug->deferChanged(&foreign, 3);
  plug->removeDependent(&foreign, &a);
  EXPECT_EQ(plug->pendingCount(), 2);  // b still observes
  plug->removeDependent(&foreign, &b);
  EXPECT_EQ(plug->pendingCount(), 0);
  EXPECT_EQ(foreign.count, 1);  // released once per dropped entry
}

TEST(PlugDependencies, UnkeyablePointersAreRefused) {
  FPlugDependencies* plug = FPlugDependencies::getInstance();
  testing_support::ForeignUnknown mute(testing_support::ForeignUnknown::Answers::nothing);
  PlugObserver observer;
  // S_FALSE is a success code in COM, so a caller that tests only for failure would miss the
  // refusal. The object does not even answer for IUnknown, which leaves no identity to file it
  // under.
  EXPECT_EQ(plug->addDependent(&mute, &observer), S_FALSE);
  EXPECT_EQ(plug->removeDependent(&mute, &observer), S_FALSE);
  EXPECT_EQ(plug->changed(&mute, 1), S_FALSE);
  EXPECT_EQ(plug->deferChanged(&mute, 1), S_FALSE);
  void* face = nullptr;
  EXPECT_EQ(plug->queryInterface(IID_IPlugDependencies, &face), S_OK);
  EXPECT_EQ(face, static_cast<IPlugDependencies*>(plug));
  EXPECT_EQ(plug->addRef(), 1u);
}

// A dependent is destroyed right after its removal; an update already running on another
// thread must have returned by then, or it runs on a dead object.
TEST(ConcurrentDependencies, RemovalWaitsForAnUpdateRunningOnAnotherThread) {
  Model m;
  class Slow : public CmObject {
   public:
    void update(CmObject*, int32_t) override {
      entered.store(true);
      // The wait is limited to about two seconds, so a test that goes wrong ends with a failure
      // and does not hang.
      for (int i = 0; i < 2000 && !release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The extra pause keeps the update running a little after its release, so a removal that
      // returns too early would still read finished as false.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      finished.store(true);
    }
    std::atomic<bool> entered{false}, release{false}, finished{false};
  } slow;
  m.addDependent(&slow);
  std::thread notifier([&] { m.changed(1); });
  while (!slow.entered.load()) std::this_thread::yield();
  std::atomic<bool> removed{false};
  bool finishedWhenRemoved = false;
  std::thread remover([&] {
    m.removeDependent(&slow);
    // Read on the removing thread directly after the removal returns, so it records whether the
    // update had ended at that moment.
    finishedWhenRemoved = slow.finished.load();
    removed.store(true);
  });
  for (int i = 0; i < 100 && !removed.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // This has to be an EXPECT: an ASSERT would leave the function with both threads still joinable,
  // and destroying them in that state ends the process.
  EXPECT_FALSE(removed.load()) << "the removal returned while the update was still running";
  slow.release.store(true);
  remover.join();
  notifier.join();
  EXPECT_TRUE(finishedWhenRemoved);
}

TEST(ConcurrentDependencies, NotifyWhileOtherThreadsAddAndRemove) {
  Model m;
  class Counter : public CmObject {
   public:
    void update(CmObject*, int32_t) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
  } counter;
  m.addDependent(&counter);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      // Each thread adds and removes its own dependent, which dies when the thread's function
      // ends, so no call to it may still be running after the last removal.
      Counter local;
      for (int i = 0; i < 300; ++i) {
        m.addDependent(&local);
        m.removeDependent(&local);
      }
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 300; ++i) m.changed(1);
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 300; ++i) m.deferChanged(2);
  });
  for (auto& t : threads) t.join();
  manager().flushDeferredChanges();
  // The 300 direct changes each arrive. The 300 deferred ones share a code and may merge into a
  // single entry, so 301 is the lowest count that is certain.
  EXPECT_GE(counter.calls.load(), 301);
  m.removeDependent(&counter);
  EXPECT_EQ(manager().pendingCount(), 0);
}

}  // namespace
