// What the skin makes of the view layer and the editor's controls: "CFrame" and "delegate" from
// control elements, a delegate's notices reaching its controller, and "patterntext".
#include "editor/views/CFrame.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "editor/EditorScheme.h"
#include "framework/core/FMessage.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"

namespace {

using Pairs = std::initializer_list<std::pair<const char*, const char*>>;

std::unique_ptr<UIControlNode> controlNode(Pairs pairs) {
  UIAttributes attributes;
  // The pairs are gathered as attributes and then read by the node, which takes from "size" the
  // rectangle the tests compare the made views with.
  for (const auto& [name, value] : pairs) attributes.set(name, value);
  auto node = std::make_unique<UIControlNode>();
  node->readAttributes(attributes);
  return node;
}

// A controller that answers every message with 7 and keeps what it heard.
class Receiver : public FValueTable {
 public:
  int32_t handleMessage(FMessage& message) override {
    // The message is the caller's, so its id is copied into a string; the sender is kept as a bare
    // pointer, compared by address and not owned.
    heard = message.getId().text();
    sender = message.getObject("Sender");
    // Not the 0 that a delegate without a receiver answers, so the two results can be told apart.
    return 7;
  }
  std::string heard;
  CmObject* sender = nullptr;
};

TEST(CDelegateView, TheSkinMakesFramesAndDelegatesThatTellTheirController) {
  // Comes before the lookups by class name, which need the creators in place.
  registerCViewClasses();
  Receiver receiver;
  const auto frameNode = controlNode({{"class", "CFrame"}, {"size", "5,6,100,50"}});
  UIClassCreator makeFrame = UControlClass::find("CFrame");
  ASSERT_NE(makeFrame, nullptr);
  CmRef<UView> frame(makeFrame(*frameNode, &receiver));
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->isKindOf("CFrame"));
  EXPECT_TRUE(frame->isKindOf("CView"));
  EXPECT_TRUE(frame->getFrame().isEqual(frameNode->getRect()));

  const auto delegateNode = controlNode({{"class", "delegate"}, {"size", "1,2,30,40"}});
  UIClassCreator makeDelegate = UControlClass::find("delegate");
  ASSERT_NE(makeDelegate, nullptr);
  CmRef<UView> made(makeDelegate(*delegateNode, &receiver));
  auto* delegate = dynamic_cast<CDelegateView*>(made.get());
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->getReceiver(), &receiver);
  EXPECT_TRUE(delegate->getViewRect().isEqual(delegateNode->getRect()));

  CView sender(URectCoords{0, 0, 10, 10});
  // The notice's name becomes the message's id and the view its "Sender"; the receiver's 7 comes
  // back through the delegate as the result.
  EXPECT_EQ(delegate->notifyView(&sender, "zoneClicked"), 7);
  EXPECT_EQ(receiver.heard, "zoneClicked");
  EXPECT_EQ(receiver.sender, &sender);
  // Without a receiver nobody answers.
  CDelegateView alone(URectCoords{0, 0, 10, 10}, nullptr);
  EXPECT_EQ(alone.notifyView(&sender, "zoneClicked"), 0);
}

TEST(CDelegateView, PatternTextShowsItsPatternOverTheControllersValues) {
  FValueTable values;
  // The pattern finds this value by its name: "%programName" is replaced by its text "Bass", and
  // the words around it stay.
  UValue* name = values.addStringValue(nullptr, 0, "programName");
  name->editText("Bass");
  struct Case {
    Pairs attributes;
    const char* shown;
  };
  const Case cases[] = {
      {{{"class", "patterntext"}, {"text", "Program %programName"}, {"size", "0,0,120,16"}}, "Program Bass"},
      // Without a text the pattern is empty.
      {{{"class", "patterntext"}, {"size", "0,0,120,16"}}, ""},
  };
  for (const Case& c : cases) {
    const auto node = controlNode(c.attributes);
    // Called directly and not looked up by class name, so this test does no registration.
    CmRef<UView> made(createPatternText(*node, &values));
    auto* display = dynamic_cast<UTextDisplay*>(made.get());
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->getValue(), nullptr);
    EXPECT_TRUE(display->getValue()->isKindOf("UPatternValue"));
    CmStr text;
    display->getValue()->toString(text);
    // An empty text may come as a null pointer, which EXPECT_STREQ holds to be different from "",
    // so null is turned into "" first.
    EXPECT_STREQ(text.text() ? text.text() : "", c.shown);
    EXPECT_TRUE(display->getFrame().isEqual(node->getRect()));
  }
}

}  // namespace
