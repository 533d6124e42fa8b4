// Named messages and the messenger: merging, cancelling, suspending, nested passes, foreign handlers.
#include "framework/core/FMessenger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FLock.h"
#include "framework/core/FMessage.h"
#include "framework/core/FNotifiyInThread.h"

namespace {

// Live `Tracked` messages: the constructor adds one and the destructor takes one away, so the
// tests can tell when the messenger lets go of a message. Atomic because some tests create
// messages on several threads at once.
std::atomic<int> trackedAlive{0};

// A message whose death the tests can see.
class Tracked : public FMessage {
 public:
  explicit Tracked(const char* id, int64_t seq = 0) : FMessage(id) {
    ++trackedAlive;
    // Stored as an attribute so that it travels with the message and `Inbox` can read it back on
    // delivery.
    setInt("seq", seq);
  }
  ~Tracked() override { --trackedAlive; }
};

// Records the identifier, sequence number and thread of each delivery, then runs an optional hook
// through which a test can post, cancel or dispatch from inside a delivery. The fixed return value
// of 7 lets a test recognise that a direct send reached this receiver.
class Inbox : public FReceiver {
 public:
  int32_t handleMessage(FMessage& message) override {
    {
      // The guard's block closes before the hook runs. `std::mutex` is not recursive, so a nested
      // pass that came back here with it held would deadlock.
      std::lock_guard<std::mutex> hold(mutex);
      // A null text is recorded as empty, because building a `std::string` from a null pointer is
      // undefined.
      ids.push_back(message.getId().text() ? message.getId().text() : "");
      seqs.push_back(message.getInt("seq"));
      threads.push_back(std::this_thread::get_id());
    }
    if (onMessage) onMessage(message);  // may run a nested pass that comes back here
    return 7;
  }
  std::vector<std::string> received() {
    // Returns a copy made under the lock, so the caller can compare it while deliveries go on.
    std::lock_guard<std::mutex> hold(mutex);
    return ids;
  }
  std::mutex mutex;
  std::vector<std::string> ids;
  std::vector<int64_t> seqs;
  std::vector<std::thread::id> threads;
  std::function<void(FMessage&)> onMessage;
};

// Dereferences the instance unchecked; the fixture's `SetUp` asserts that it exists before a test
// body gets here.
FMessenger& messenger() { return *FMessenger::instance; }

// Gives each messenger test an empty queue and a zero count, and fails any test that leaves
// something pending. The messenger is shared by all of them, so leftovers would otherwise reach
// the next test.
class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FMessenger::instance, nullptr);
    // Flushes before the count is zeroed: a `Tracked` left from earlier and destroyed afterwards
    // would push the count below zero.
    messenger().dispatchPending();
    trackedAlive = 0;
  }
  // Runs after the test body's locals are gone, so messages cancelled by a receiver's destructor
  // no longer count as pending.
  void TearDown() override { EXPECT_FALSE(messenger().hasPending(nullptr)); }
};

TEST(Message, AttributesAndTheirReadings) {
  FMessage message;
  EXPECT_STREQ(message.getMessageID(), "");
  EXPECT_TRUE(message.isMessageID(""));
  message.setString("n", "42");
  // Text is converted when read as an integer. The other direction is not: once "n" holds an
  // integer its string reading is null, and a float read as an integer gives 0.
  EXPECT_EQ(message.getInt("n"), 42);
  int64_t viaFace = -1;
  IMessage* face = &message;
  EXPECT_EQ(face->getInt("n", &viaFace), S_OK);
  EXPECT_EQ(viaFace, 42);
  // A missing attribute is reported as S_FALSE and the output is overwritten with 0, so the 42
  // from the call before does not survive.
  EXPECT_EQ(face->getInt("missing", &viaFace), S_FALSE);
  EXPECT_EQ(viaFace, 0);
  message.setInt("n", 5);  // same name: replaced, also its kind
  EXPECT_EQ(message.attributeCount(), 1);
  EXPECT_EQ(message.getString("n"), nullptr);
  message.setFloat("f", 1.5);
  EXPECT_DOUBLE_EQ(message.getFloat("f"), 1.5);
  EXPECT_EQ(message.getInt("f"), 0);
  // Setting a null object succeeds but stores no attribute.
  EXPECT_TRUE(message.setObject("none", nullptr, false));
  EXPECT_FALSE(message.hasAttribute("none"));
  int marker = 0;
  message.setPointer("p", &marker);
  EXPECT_EQ(message.getPointer("p"), &marker);
  EXPECT_EQ(message.getPointer("n"), nullptr);
  EXPECT_TRUE(message.removeAttribute("p"));
  EXPECT_FALSE(message.removeAttribute("p"));

  auto* owned = new CmObject;
  owned->addRef();  // one reference for the test, one handed to the message
  // With `true` the message takes over the reference it is given. The count stays at 2, and
  // removing the attribute later brings it to 1, the test's own.
  message.setObject("o", owned, true);
  EXPECT_EQ(message.getObject("o"), owned);
  {
    // The scope destroys the copy before the count is checked; its clone must not have touched the
    // original's references.
    FMessage copy(message);
    EXPECT_EQ(copy.getInt("n"), 5);
    EXPECT_NE(copy.getObject("o"), owned);  // an owned object is cloned
  }
  message.removeAttribute("o");
  EXPECT_EQ(owned->getRefCount(), 1);
  owned->release();

  void* asMessage = nullptr;
  EXPECT_EQ(message.queryInterface(IID_IMessage, &asMessage), S_OK);
  EXPECT_EQ(asMessage, static_cast<IMessage*>(&message));
  // The successful query added a reference. The message lives on the stack, so the release that
  // follows only takes the count from 2 back to 1.
  EXPECT_EQ(message.getRefCount(), 2);
  message.CmObject::release();
}

TEST(Message, ReceiverIdsAreLowestFreeFromAThousand) {
  int32_t first;
  {
    // The inner scope matters: its receivers give their ids back when it ends, and the next
    // receiver created gets the same lowest id again.
    FReceiver a;
    first = a.getReceiverId();
    EXPECT_GE(first, FReceiver::kFirstId);
    FReceiver b;
    EXPECT_GT(b.getReceiverId(), first);
    // Receivers order by id, so the earlier one compares as lower, while a copy compares equal to
    // its source.
    EXPECT_EQ(a.compare(&b), -1);
    FReceiver copy(a);
    EXPECT_EQ(copy.compare(&a), 0);
  }
  FReceiver again;
  EXPECT_EQ(again.getReceiverId(), first);
}

using ConcurrentMessenger = MessengerTest;

TEST_F(MessengerTest, UniquePostsMergeOnlyInThePendingQueue) {
  Inbox inbox;
  messenger().post(&inbox, new Tracked("Tick"), true);
  messenger().post(&inbox, new Tracked("Tick"), true);
  EXPECT_EQ(trackedAlive.load(), 1);  // the duplicate was released at once
  messenger().post(&inbox, new Tracked("Tock"), true);
  // Limits the hook to one extra post, made during the first "Tick".
  int32_t nested = 0;
  inbox.onMessage = [&](FMessage& m) {
    // While "Tick" is being delivered, "Tock" waits in the delivery queue, not the pending one.
    if (m.isMessage("Tick") && nested++ == 0) messenger().post(&inbox, new Tracked("Tock"), true);
  };
  messenger().dispatchPending();
  EXPECT_EQ(inbox.received(), (std::vector<std::string>{"Tick", "Tock"}));
  messenger().dispatchPending();
  // The "Tock" posted during delivery found no pending twin to merge with, so it was kept and
  // arrives only in this second pass.
  EXPECT_EQ(inbox.received(), (std::vector<std::string>{"Tick", "Tock", "Tock"}));
  EXPECT_EQ(trackedAlive.load(), 0);
}

TEST_F(MessengerTest, CancelByIdentifierInBothQueues) {
  Inbox inbox, other;
  messenger().post(&inbox, new Tracked("A"), false);
  messenger().post(&inbox, new Tracked("B"), false);
  messenger().post(&other, new Tracked("A"), false);
  inbox.onMessage = [&](FMessage& m) {
    // Only "A" triggers the cancelling below; "B" is there to show that other identifiers survive
    // it.
    if (m.isMessage("B")) return;
    messenger().post(&inbox, new Tracked("A"), false);  // pending
    FMessage probe("A");
    messenger().cancel(&inbox, &probe);  // also reaches the delivery queue's entries
    // The probe serves for comparison only; the messenger keeps no reference to it, which matters
    // as it lives on the stack.
    EXPECT_EQ(probe.getRefCount(), 1);
  };
  // This second "A" is in the delivery queue when the first one's handler cancels. It goes along
  // with the one just posted, leaving "A", "B" for this inbox and the other inbox's "A" untouched.
  messenger().post(&inbox, new Tracked("A"), false);
  messenger().dispatchPending();
  EXPECT_EQ(inbox.received(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(other.received(), std::vector<std::string>{"A"});
  EXPECT_EQ(trackedAlive.load(), 0);
}

TEST_F(MessengerTest, HasPendingSkipAndSuspend) {
  Inbox inbox;
  // Starts as true so that the false expected at the end proves that the handler ran and saw an
  // empty pending queue during its pass.
  bool seenDuringPass = true;
  inbox.onMessage = [&](FMessage&) { seenDuringPass = messenger().hasPending(nullptr); };
  messenger().post(&inbox, new Tracked("X"), false);
  EXPECT_TRUE(messenger().hasPending(&inbox));
  // Makes one pass deliver nothing; the message stays queued.
  messenger().skipNextDelivery();
  messenger().dispatchPending();
  EXPECT_TRUE(inbox.received().empty());
  // Returns the previous state: false here, true when delivery is resumed below.
  EXPECT_FALSE(messenger().setDeliverySuspended(true));
  messenger().dispatchPending();
  EXPECT_TRUE(inbox.received().empty());
  EXPECT_TRUE(messenger().setDeliverySuspended(false));
  messenger().dispatchPending();
  EXPECT_EQ(inbox.received().size(), 1u);
  EXPECT_FALSE(seenDuringPass);
  EXPECT_FALSE(messenger().hasPending(&inbox));
}

TEST_F(MessengerTest, NestedPassDeliversTheRestThenTheNew) {
  Inbox inbox;
  inbox.onMessage = [&](FMessage& m) {
    if (m.isMessage("1")) {
      messenger().post(&inbox, new Tracked("new"), false);
      // The nested pass first finishes what the outer one had left, "2" and "3", and then takes
      // the pending "new". The outer pass finds nothing more to deliver when it resumes.
      messenger().dispatchPending();
    }
  };
  for (const char* id : {"1", "2", "3"}) messenger().post(&inbox, new Tracked(id), false);
  messenger().dispatchPending();
  EXPECT_EQ(inbox.received(), (std::vector<std::string>{"1", "2", "3", "new"}));
}

TEST_F(MessengerTest, ADestroyedReceiverGetsNothing) {
  // On the heap so that its last reference can be dropped while a message still waits for it.
  auto* gone = new Inbox;
  Inbox stays;
  messenger().post(gone, new Tracked("late"), false);
  messenger().post(&stays, new Tracked("late"), false);
  gone->release();  // its destructor cancels what waits for it
  // The one still alive is addressed to `stays`; both carry the same identifier, so the cancelling
  // goes by receiver.
  EXPECT_EQ(trackedAlive.load(), 1);
  messenger().dispatchPending();
  EXPECT_EQ(stays.received().size(), 1u);
}

// Implements the handler interface directly, without `FReceiver`, to show that the messenger can
// serve such handlers. It counts references but never deletes itself, since the test keeps it on
// the stack.
class ForeignHandler : public IMessageHandler {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (isEqualGUID(iid, IID_IMessageHandler)) {
      *object = static_cast<IMessageHandler*>(this);
      // A successful query hands out a reference, which the caller must release.
      ++refs;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
  uint32_t release() override { return static_cast<uint32_t>(--refs); }
  int32_t handleMessage(IMessage* message) override {
    last = message->getMessageID();
    return 3;
  }
  int refs = 1;
  std::string last;
};

TEST_F(MessengerTest, ForeignHandlersThroughTheInterfaceFace) {
  ForeignHandler handler;
  IMessenger* face = nullptr;
  ASSERT_EQ(messenger().queryInterface(IID_IMessenger, reinterpret_cast<void**>(&face)), S_OK);
  // Both sends leave the message with the caller, so one object serves for all three calls. After
  // the post it belongs to the messenger and must not be used here again.
  auto* message = new Tracked("Foreign");
  EXPECT_EQ(face->send(&handler, message), 3);
  EXPECT_EQ(face->send(nullptr, message), 1);
  face->post(&handler, message);  // hands over the reference
  messenger().dispatchPending();
  EXPECT_EQ(handler.last, "Foreign");
  // Back at the starting count: every reference the messenger took on the handler has been
  // returned.
  EXPECT_EQ(handler.refs, 1);
  EXPECT_EQ(trackedAlive.load(), 0);
}

TEST_F(MessengerTest, NamedReceivers) {
  Inbox inbox;
  ASSERT_TRUE(messenger().registerNamedReceiver("Name Server", &inbox));
  EXPECT_FALSE(messenger().registerNamedReceiver("Name Server", &inbox));
  FMessage direct("Direct");
  // Passes on the receiver's own result, 7; an unknown name gives 0.
  EXPECT_EQ(messenger().sendToNamed("Name Server", direct, false), 7);
  EXPECT_EQ(messenger().sendToNamed("Nobody", direct, false), 0);
  // Posting hands the message over even when the name is unknown, so it must be released and not
  // leak.
  messenger().postToNamed("Nobody", new Tracked("Lost"), false);
  EXPECT_EQ(trackedAlive.load(), 0);
  messenger().postToNamed("Name Server", new Tracked("Posted"), false);
  EXPECT_TRUE(messenger().unregisterNamedReceiver("Name Server"));  // cancels what waits
  EXPECT_FALSE(messenger().unregisterNamedReceiver("Name Server"));
  EXPECT_EQ(trackedAlive.load(), 0);
  messenger().dispatchPending();
  EXPECT_EQ(inbox.received(), std::vector<std::string>{"Direct"});
}

TEST_F(MessengerTest, GroupsRenumberAndReleaseMessagesToMissingGroups) {
  Inbox a, b, c;
  const int32_t g1 = messenger().newReceiverGroup();
  const int32_t g2 = messenger().newReceiverGroup();
  const int32_t g3 = messenger().newReceiverGroup();
  EXPECT_EQ(g2, g1 + 1);
  EXPECT_EQ(g3, g1 + 2);
  messenger().addToGroup(g2, &a);
  messenger().addToGroup(g2, &b);
  messenger().addToGroup(g3, &c);
  // Deleting a group moves the later ones down by one: `g1` now names the group of `a` and `b`,
  // `g2` the one of `c`, and `g3` none.
  EXPECT_TRUE(messenger().deleteGroup(g1));
  messenger().postToGroup(g1, new Tracked("ToFormer2"));  // the former group 2
  // The clones still wait for the pass below, yet the count is 0: they are plain messages and not
  // `Tracked` ones.
  EXPECT_EQ(trackedAlive.load(), 0);  // members get clones; the original is released
  messenger().postToGroup(g3 + 5, new Tracked("Nowhere"));
  EXPECT_EQ(trackedAlive.load(), 0);
  messenger().dispatchPending();
  EXPECT_EQ(a.received(), std::vector<std::string>{"ToFormer2"});
  EXPECT_EQ(b.received(), std::vector<std::string>{"ToFormer2"});
  EXPECT_TRUE(c.received().empty());
  FMessage direct("Direct");
  EXPECT_TRUE(messenger().sendToGroup(g2, direct));  // the former group 3
  EXPECT_EQ(c.received(), std::vector<std::string>{"Direct"});
  EXPECT_TRUE(messenger().removeFromGroup(g1, &a));
  EXPECT_FALSE(messenger().removeFromGroup(g1, &a));
  // Highest number first; deleting `g1` before it would renumber the group that `g2` names.
  messenger().deleteGroup(g2);
  messenger().deleteGroup(g1);
}

TEST_F(ConcurrentMessenger, PostsArriveInOrderOnTheDeliveringThread) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  Inbox inbox;
  std::vector<std::thread> posters;
  std::atomic<int> finished{0};
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      // The number carries both sender and position: post 37 of thread 2 is 200037, which the
      // check below splits into 2 and 37. This holds while `kEach` stays below 100000.
      for (int i = 0; i < kEach; ++i) messenger().post(&inbox, new Tracked("P", t * 100000 + i), false);
      finished.fetch_add(1);
    });
  // This thread stands for the user-interface thread and runs passes while posts arrive.
  while (finished.load() < kThreads) messenger().dispatchPending();
  for (auto& p : posters) p.join();
  // The last posts may have come after the loop's final pass, so one more is needed once the
  // posters have ended.
  messenger().dispatchPending();
  // Starts at -1 so that each thread's first post, number 0, counts as an increase.
  std::vector<int64_t> last(kThreads, -1);
  // Reads the lists without the mutex: the posters have ended and deliveries happen only on this
  // thread.
  ASSERT_EQ(inbox.seqs.size(), static_cast<size_t>(kThreads * kEach));
  for (size_t i = 0; i < inbox.seqs.size(); ++i) {
    const auto thread = static_cast<size_t>(inbox.seqs[i] / 100000);
    // Order is required within each posting thread only; how the four interleave is left open.
    EXPECT_GT(inbox.seqs[i] % 100000, last[thread]);
    last[thread] = inbox.seqs[i] % 100000;
    EXPECT_EQ(inbox.threads[i], std::this_thread::get_id());
  }
  EXPECT_EQ(trackedAlive.load(), 0);
}

TEST_F(ConcurrentMessenger, CancelWhilePosting) {
  Inbox inbox;
  std::thread poster([&] {
    for (int i = 0; i < 500; ++i) messenger().post(&inbox, new Tracked("C", i), true);
  });
  for (int i = 0; i < 200; ++i) {
    // A null message cancels whatever waits for this receiver, whatever its identifier. How many
    // posts are delivered depends on timing, so the test checks only that none is left alive.
    messenger().cancel(&inbox, static_cast<FMessage*>(nullptr));
    messenger().dispatchPending();
  }
  poster.join();
  // With the poster ended, this removes whatever it posted after the loop's last round.
  messenger().cancel(&inbox, static_cast<FMessage*>(nullptr));
  EXPECT_EQ(trackedAlive.load(), 0);
}

// Receives "threadEntry" on the new thread and "threadFinished" through the messenger.
class ThreadTarget : public FReceiver {
 public:
  int32_t handleMessage(FMessage& message) override {
    std::lock_guard<std::mutex> hold(mutex);
    seen.push_back(message.getId().text());
    ids.push_back(message.getInt("id"));
    onThread.push_back(std::this_thread::get_id());
    if (message.isMessage("threadEntry")) {
      if (dropSelf) release();  // the creator's reference: this was the last other one
      // Set after the entry is recorded, so a test that waits for it knows that the first element
      // is there.
      entered.set();
    }
    return 0;
  }
  std::mutex mutex;
  std::vector<std::string> seen;
  std::vector<int64_t> ids;
  std::vector<std::thread::id> onThread;
  FEvent entered{nullptr, true};
  bool dropSelf = false;
};

TEST_F(ConcurrentMessenger, NotifyInThreadSendsEntryThenFinished) {
  ThreadTarget target;
  // The 12 comes back as the "id" attribute of both messages. "threadEntry" is handled on the new
  // thread itself, while "threadFinished" waits in the messenger for a pass.
  new FNotifiyInThread(&target, "Important Message", 12);
  ASSERT_TRUE(target.entered.waitFor(10000));
  // The post follows the entry call on the same thread; wait for it without sleeping.
  for (int i = 0; i < 10000 && !messenger().hasPending(&target); ++i) std::this_thread::yield();
  // The loop above gives up after 10000 yields; this turns a post that never came into a failure
  // instead of a hang.
  ASSERT_TRUE(messenger().hasPending(&target));
  messenger().dispatchPending();
  std::lock_guard<std::mutex> hold(target.mutex);
  EXPECT_EQ(target.seen, (std::vector<std::string>{"threadEntry", "threadFinished"}));
  EXPECT_EQ(target.ids, (std::vector<int64_t>{12, 12}));
  // The entry ran on another thread, the finish on the one that dispatched.
  EXPECT_NE(target.onThread[0], std::this_thread::get_id());
  EXPECT_EQ(target.onThread[1], std::this_thread::get_id());
}

}  // namespace
