// FAlertFromThread: alerts and modal dialog runs asked for on other threads, carried to the
// user-interface thread as named messages through the process messenger while the asking
// thread waits; IAlertPresenter, the hook through which the window layer shows them.
//
// The asking thread waits with a time-out, and never waits when it can tell that no answer
// can come: when it is the user-interface thread itself, when no user-interface thread is
// attached (nothing delivers the messenger's messages) or when there is no messenger. It then
// answers kNoAnswer, which every caller treats as "not confirmed". Inside an audio block nothing
// is asked at all: the block must not wait for a user, so the request is logged and answered
// kNoAnswer at once.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class FMessage;

// Implemented by the window layer; called on the user-interface thread only.
class IAlertPresenter {
 public:
  // kind is FAlertFromThread::kQuestion or kNotice. Titles may be null (no button; a notice
  // without titles shows OK). checkState is null without a check box, else it receives the
  // box's state (0 or 1). Answers the pressed button 1-3, or 0 when the box was closed otherwise.
  virtual int32_t showAlert(int32_t kind, const char* message, const char* title1, const char* title2,
                            const char* title3, uint8_t* checkState) = 0;
  // Runs the dialog modally; returns when it has ended.
  virtual void runModal(CmObject* dialog) = 0;

 protected:
  ~IAlertPresenter() = default;
};

class FAlertFromThread {
 public:
  static constexpr int32_t kQuestion = 0;
  static constexpr int32_t kNotice = 1;
  static constexpr int32_t kNoAnswer = 0;
  static constexpr int32_t kDefaultWaitLimit = 5 * 60 * 1000;  // milliseconds

  FAlertFromThread() = delete;

  // The pressed button as the alert box answers it, or kNoAnswer (see the file comment). The
  // texts are copied; the check flag, when given, is written only when an answer came in time.
  static int32_t askFromThread(const char* message, const char* title1, const char* title2, const char* title3,
                               uint8_t* checkFlag);
  static int32_t notifyFromThread(const char* message, const char* title1, const char* title2,
                                  const char* title3, uint8_t* checkFlag);
  // Nothing for a null dialog. The queued message holds a reference to the dialog, so a caller
  // that gave up waiting may let go of it.
  static void runModalFromThread(CmObject* dialog);
  // Hands the message to the receiver's handleMessage on the user-interface thread while the
  // calling thread waits, under the same rules as alerts. True when the receiver handled it in
  // time; the caller may then read what the receiver wrote into the message. When the answer did
  // not come in time the receiver is not called any more. Both are held until then.
  static bool deliverFromThread(CmObject* receiver, FMessage* message);

  // Called on the thread that runs the messenger's delivery passes, when they start and before
  // they stop. Detaching wakes every waiting thread, which then answers kNoAnswer.
  static void attachUserInterfaceThread();
  static void detachUserInterfaceThread();
  static bool isUserInterfaceThread();
  static bool hasUserInterfaceThread();
  // On the user-interface thread while it waits for another thread that may ask it something:
  // shows the alerts, deliveries and dialogs asked for and not yet answered, waiting up to the
  // time given for one to be asked. True when one was served; false at once on other threads.
  static bool serveWaitingRequests(int32_t waitMilliseconds);

  // Null removes the presenter; without one alerts answer kNoAnswer and dialogs do not run.
  // Answers the previous one. The presenter must outlive its installation.
  static IAlertPresenter* setPresenter(IAlertPresenter* presenter);
  // The installed presenter, or null; layers below the alert box show their notices through it
  // on the user-interface thread.
  static IAlertPresenter* getPresenter();

  // Negative: no limit.
  static void setWaitLimit(int32_t milliseconds);
  static int32_t getWaitLimit();

  // Every alert window is placed topmost while this is set; false at start.
  static void setTopmost(bool topmost);
  static bool isTopmost();

  // From any thread: shown through the presenter at once on the user-interface thread (or where
  // no user-interface thread is attached), else asked of it as askFromThread or notifyFromThread.
  static int32_t show(int32_t kind, const char* message, const char* title1, const char* title2,
                      const char* title3, uint8_t* checkFlag);
  // True inside an audio block, after logging the refused message; the caller answers kNoAnswer.
  static bool refusedInAudioBlock(const char* message);

  // Shows an alert through the presenter at once; on the user-interface thread only.
  static int32_t present(int32_t kind, const char* message, const char* title1, const char* title2,
                         const char* title3, uint8_t* checkState);
};
