// What the document application tests share: a small document class read and written through
// the class archive, an application that keeps the documents it opens and counts what it is
// asked, and a fixture over the headless window layer with scripted file dialogs and alerts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/workbench/GApplication.h"
#include "framework/workbench/GRecentDocumentPaths.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "platform/ui/Headless.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace doc_test {

namespace hl = plat::ui::headless;

// One number as its whole content; how often any was read is counted.
class NoteDocument : public GDocument {
  CM_DECLARE_CLASS(NoteDocument, GDocument)

 public:
  NoteDocument() = default;
  explicit NoteDocument(int32_t number) : number(number) {}
  NoteDocument(const NoteDocument& other) = default;

  bool storeToArchive(FBinaryArchive& archive) const override { return !refusesToWrite && archive.getStream()->writeInt32(number); }
  void saved() override { ++saves; }
  bool loadFromArchive(FBinaryArchive& archive) override {
    ++reads;
    return archive.getStream()->readInt32(number);
  }
  bool openDocument() override { return number >= 0; }  // a negative number refuses to open
  void closeDocument() override {
    ++closes;
    GDocument::closeDocument();
  }

  int32_t number = 0;
  bool refusesToWrite = false;
  int32_t saves = 0;
  inline static int32_t reads = 0;
  inline static int32_t closes = 0;
};

class NoteApplication : public GApplication {
 public:
  using GApplication::GApplication;

  const FFileType& getDocumentFileType() override {
    static const FFileType type("Note", "NOTE", "note", "note", "application/x-note", nullptr);
    return type;
  }
  GDocument* newDocument(CmObject* templateObject) override {
    (void)templateObject;
    ++created;
    auto* document = new NoteDocument(0);
    addDocument(document);
    document->release();
    return document;
  }
  GDocument* getCurrentDocument() override { return current; }
  void knobModeChanged(int32_t mode) override { knobModes.push_back(mode); }
  bool isControlHeld() override { return ctrlHeld; }
  bool sendUsageProfile() override {
    ++sends;
    return true;
  }
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("StartupAction")) {
      startupTypes.push_back(static_cast<int32_t>(message.getInt("Type")));
      // Mode 1 shows the options dialog again on type 2; the tests look at one showing.
      if (message.getInt("Type") == 2) return 1;
    }
    return GApplication::handleMessage(message);
  }

  GDocument* current = nullptr;
  bool ctrlHeld = false;
  int32_t created = 0;
  int32_t sends = 0;
  std::vector<int32_t> knobModes;
  std::vector<int32_t> startupTypes;
};

// The next file dialog's answer: the path, or cancel.
inline void chooseFile(const std::string& path) { hl::answerFileDialog({true, {path}, -1, {}}); }
inline void cancelFile() { hl::answerFileDialog({false, {}, -1, {}}); }

class Documents : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    hl::setFailureReporter([](const std::string& failure) { ADD_FAILURE() << failure; });
    previousMessenger = std::exchange(FMessenger::instance, &messenger);
    GCommandManager::instance().reset();
    GApplication::registerApplicationCommands();
    GApplication::getRecentPaths().removeAll();
    folder = testing_support::makeTempFolder("docs");
    NoteDocument::reads = NoteDocument::closes = 0;
    app = std::make_unique<NoteApplication>(UController::kApplicationMode, "Notes");
  }
  void TearDown() override {
    app.reset();
    GApplication::getRecentPaths().removeAll();
    GCommandManager::instance().reset();
    messenger.discardPending();
    FMessenger::instance = previousMessenger;
    EXPECT_TRUE(hl::checkAnswersUsed());
    NativeWindowTest::TearDown();
  }

  std::string pathText(const std::string& name) const { return folder + "/" + name; }
  FNPath path(const std::string& name) const { return FNPath(pathText(name).c_str(), FPath::kFile); }
  // A document file holding the number, saved to its own path as the application saves (which
  // remembers it).
  FNPath writeNote(const std::string& name, int32_t number) {
    const FNPath where = path(name);
    CmRef<NoteDocument> note(new NoteDocument(number));
    note->setPath(where);
    EXPECT_TRUE(app->saveDocument(note.get(), nullptr));
    return where;
  }
  NoteDocument* documentAt(int32_t index) const {
    return static_cast<NoteDocument*>(app->getDocuments().at(index));
  }

  FMessenger messenger;
  FMessenger* previousMessenger = nullptr;
  std::string folder;
  std::unique_ptr<NoteApplication> app;
};

}  // namespace doc_test
