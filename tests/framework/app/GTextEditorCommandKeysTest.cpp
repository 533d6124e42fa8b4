// The text editor's command keys are the command manager's: the keys it has for a command, and a
// pressed key performed by it.
#include "framework/app/GTextEditorCommandKeys.h"

#include <vector>

#include "framework/ui/widgets/UTextEditor.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// Checks that the text editor's key lookup and key presses end in the command manager. The test
// installs the manager's keys, then asks the installed object for a command's keys and lets it
// dispatch a press, which the recorder hears.
class TextEditorKeys : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    manager().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
    manager().addCommandHandler(&recorder);
  }
  void TearDown() override {
    // The installed keys are static state, so they are cleared for the next test.
    UTextEditorView::installCommandKeys(nullptr);
    manager().removeCommandHandler(&recorder);
    Layer::TearDown();
  }
  static GCommandManager& manager() { return GCommandManager::instance(); }
  Recorder recorder;
};

TEST_F(TextEditorKeys, TheStartInstallsTheManagersKeysAndTheManagerPerformsThem) {
  ASSERT_TRUE(installCommandManagerKeys());
  // Installing returns the object installed before, which is how the test gets hold of it.
  ITextEditorCommandKeys* installed = UTextEditorView::installCommandKeys(nullptr);
  ASSERT_EQ(installed, &commandManagerKeys());

  const UKeyCode save('S', 0, UKeyCode::kCtrl);
  std::vector<UKeyCode> keys;
  installed->collectKeys("File", "Save", keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys[0].equals(save));
  // Emptied so that a leftover Ctrl+S cannot hide the answer for an unknown command.
  keys.clear();
  installed->collectKeys("Nobody", "Has This", keys);
  EXPECT_TRUE(keys.empty());

  EXPECT_TRUE(installed->dispatchKey(save));
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(recorder.log[0], "Interpret File/Save");
  EXPECT_FALSE(installed->dispatchKey(UKeyCode('q', 0, 0)));
  EXPECT_EQ(recorder.log.size(), 1u);
}

}  // namespace
