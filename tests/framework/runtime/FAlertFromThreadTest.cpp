// Alerts and modal runs asked from worker threads and answered on the delivering thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers by message text and records where and what it was asked.
class RecordingPresenter : public IAlertPresenter {
 public:
  int32_t showAlert(int32_t kind, const char* message, const char* title1, const char* title2, const char* title3,
                    uint8_t* checkState) override {
    std::lock_guard<std::mutex> hold(lock);
    // Null texts are stored as empty strings. For the second and third titles and the check flag
    // only their presence is recorded.
    Call call{kind, message ? message : "", title1 ? title1 : "", title2 != nullptr, title3 != nullptr,
              checkState != nullptr, std::this_thread::get_id()};
    calls.push_back(call);
    // The tests start their flag at 7, so a 1 shows that this write reached the asking thread.
    if (checkState) *checkState = 1;
    // The answer depends on the text: "one" gives 1, "two" gives 3 and anything else 2. This lets
    // a test see whether each thread got the reply to its own question.
    if (call.message == "one") return 1;
    if (call.message == "two") return 3;
    return 2;
  }
  void runModal(CmObject* dialog) override {
    std::lock_guard<std::mutex> hold(lock);
    // The bare pointer is stored without taking a reference, since a test checks the dialog's
    // reference count afterwards.
    dialogs.push_back(dialog);
    dialogThread = std::this_thread::get_id();
  }

  struct Call {
    int32_t kind;
    std::string message;
    std::string title1;
    bool hasTitle2;
    bool hasTitle3;
    bool hasCheck;
    std::thread::id thread;
  };
  // Guards the records below, which are written on whichever thread delivers the request.
  std::mutex lock;
  std::vector<Call> calls;
  std::vector<CmObject*> dialogs;
  std::thread::id dialogThread;
};

class ConcurrentAlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FMessenger::instance, nullptr);
    // The presenter is in place before this thread is attached, so a request accepted from then on
    // meets the recording one.
    previous = FAlertFromThread::setPresenter(&presenter);
    FAlertFromThread::attachUserInterfaceThread();
    FAlertFromThread::setWaitLimit(FAlertFromThread::kDefaultWaitLimit);
    // Nothing of an earlier test may reach this one's presenter.
    FMessenger::instance->dispatchPending();
  }
  void TearDown() override {
    // Detaching first ends the waits of threads still asking. The old presenter is back before the
    // last dispatch, because the recording one is a member of this fixture and goes away with it.
    FAlertFromThread::detachUserInterfaceThread();
    FAlertFromThread::setPresenter(previous);
    FAlertFromThread::setWaitLimit(FAlertFromThread::kDefaultWaitLimit);
    FMessenger::instance->dispatchPending();
  }

  // Runs the messenger's delivery on this thread until `done` holds or ten seconds pass.
  static bool deliverUntil(const std::atomic<int>& done, int expected) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The counter is compared with a number and not a flag, so that a test with two workers can
    // wait for both.
    while (done.load() < expected) {
      if (Clock::now() > deadline) return false;
      FMessenger::instance->dispatchPending();
      std::this_thread::yield();
    }
    return true;
  }

  // Waits, without delivering, until `done` holds or ten seconds pass.
  static bool waitUntil(const std::atomic<int>& done, int expected) {
    // Leaving the queue alone is the point: the tests using this need the request to stay
    // undelivered while the worker gives up.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (done.load() < expected) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  RecordingPresenter presenter;
  IAlertPresenter* previous = nullptr;
};

TEST_F(ConcurrentAlertTest, WorkerGetsTheAnswerGivenOnTheDeliveringThread) {
  std::atomic<int> done{0};
  int32_t answer = -1;
  uint8_t check = 7;
  std::thread worker([&] {
    answer = FAlertFromThread::askFromThread("Replace it?", "Replace", "Cancel", nullptr, &check);
    done = 1;
  });
  const bool finished = deliverUntil(done, 1);
  // The join comes before any ASSERT, since a failed one returns from the test while the worker
  // would still be using its local variables.
  worker.join();
  ASSERT_TRUE(finished);
  // "Replace it?" is neither "one" nor "two", so the presenter answers 2.
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(check, 1);
  ASSERT_EQ(presenter.calls.size(), 1u);
  const auto& call = presenter.calls[0];
  EXPECT_EQ(call.kind, FAlertFromThread::kQuestion);
  EXPECT_EQ(call.message, "Replace it?");
  EXPECT_EQ(call.title1, "Replace");
  EXPECT_TRUE(call.hasTitle2);
  EXPECT_FALSE(call.hasTitle3);
  EXPECT_TRUE(call.hasCheck);
  EXPECT_EQ(call.thread, std::this_thread::get_id());
}

TEST_F(ConcurrentAlertTest, TwoAskingThreadsEachGetTheirOwnAnswer) {
  std::atomic<int> done{0};
  int32_t first = -1;
  int32_t second = -1;
  std::thread a([&] {
    first = FAlertFromThread::notifyFromThread("one", nullptr, nullptr, nullptr, nullptr);
    ++done;
  });
  std::thread b([&] {
    second = FAlertFromThread::askFromThread("two", "A", "B", "C", nullptr);
    ++done;
  });
  const bool finished = deliverUntil(done, 2);
  a.join();
  b.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
  ASSERT_EQ(presenter.calls.size(), 2u);
  // Either thread may be served first, so each kind is checked against its message text and not
  // against its position.
  for (const auto& call : presenter.calls)
    EXPECT_EQ(call.kind, call.message == "one" ? FAlertFromThread::kNotice : FAlertFromThread::kQuestion);
}

TEST_F(ConcurrentAlertTest, ModalRunHappensOnTheDeliveringThread) {
  FAlertFromThread::runModalFromThread(nullptr);  // nothing to run: returns at once
  EXPECT_FALSE(FMessenger::instance->hasPending(nullptr));

  CmRef<CmObject> dialog(new CmObject);
  std::atomic<int> done{0};
  std::thread worker([&] {
    FAlertFromThread::runModalFromThread(dialog.get());
    done = 1;
  });
  const bool finished = deliverUntil(done, 1);
  worker.join();
  ASSERT_TRUE(finished);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0], dialog.get());
  EXPECT_EQ(presenter.dialogThread, std::this_thread::get_id());
  EXPECT_EQ(dialog->getRefCount(), 1);  // the message gave its reference back
}

// On the user-interface thread itself the request could only wait for its own delivery.
TEST_F(ConcurrentAlertTest, AskingOnTheUserInterfaceThreadAnswersAtOnce) {
  uint8_t check = 7;
  EXPECT_TRUE(FAlertFromThread::isUserInterfaceThread());
  EXPECT_EQ(FAlertFromThread::askFromThread("q", "Yes", "No", nullptr, &check), FAlertFromThread::kNoAnswer);
  // The flag keeps its 7 because no presenter was asked.
  EXPECT_EQ(check, 7);
  // The refused request must not be left in the queue either, where the dispatch below would show
  // it.
  EXPECT_FALSE(FMessenger::instance->hasPending(nullptr));
  FMessenger::instance->dispatchPending();
  EXPECT_TRUE(presenter.calls.empty());
}

TEST_F(ConcurrentAlertTest, WithoutDeliveryTheWorkerDoesNotWait) {
  // Undoes the attachment made by SetUp, so that no thread counts as delivering.
  FAlertFromThread::detachUserInterfaceThread();
  std::atomic<int> done{0};
  int32_t answer = -1;
  std::thread worker([&] {
    answer = FAlertFromThread::askFromThread("q", "Yes", nullptr, nullptr, nullptr);
    done = 1;
  });
  // The wait limit is minutes: only an answer given without waiting arrives within the bound.
  const bool finished = waitUntil(done, 1);
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, FAlertFromThread::kNoAnswer);
  EXPECT_FALSE(FMessenger::instance->hasPending(nullptr));
}

TEST_F(ConcurrentAlertTest, DetachingWakesWaitingThreads) {
  std::atomic<int> done{0};
  int32_t answer = -1;
  std::thread worker([&] {
    answer = FAlertFromThread::askFromThread("q", "Yes", nullptr, nullptr, nullptr);
    done = 1;
  });
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!FMessenger::instance->hasPending(nullptr) && Clock::now() < deadline) std::this_thread::yield();
  // The request is in the queue by now and nobody has delivered it, so the worker can be released
  // by the detach but not by an answer.
  FAlertFromThread::detachUserInterfaceThread();
  const bool finished = waitUntil(done, 1);
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, FAlertFromThread::kNoAnswer);
  // The abandoned request, delivered late, asks nobody.
  FMessenger::instance->dispatchPending();
  EXPECT_TRUE(presenter.calls.empty());
}

TEST_F(ConcurrentAlertTest, TimedOutRequestIsDroppedWhenDeliveredLate) {
  // A short limit lets the request expire within the test; TearDown restores the default.
  FAlertFromThread::setWaitLimit(20);
  std::atomic<int> done{0};
  int32_t answer = -1;
  uint8_t check = 7;
  std::thread worker([&] {
    answer = FAlertFromThread::askFromThread("late", "Yes", nullptr, nullptr, &check);
    done = 1;
  });
  // Waits without dispatching, so that the time limit is what ends the worker's call.
  const bool finished = waitUntil(done, 1);
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, FAlertFromThread::kNoAnswer);
  EXPECT_EQ(check, 7);  // the caller's flag is not written after it stopped waiting
  // Timing out does not take the request out of the queue. Its later delivery has to find that the
  // asker is gone and leave the presenter alone.
  ASSERT_TRUE(FMessenger::instance->hasPending(nullptr));
  FMessenger::instance->dispatchPending();
  EXPECT_TRUE(presenter.calls.empty());
}

}  // namespace
