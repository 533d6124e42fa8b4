// Drag packs: internal drags through the layer's drag loop on the input timeline, drops from
// other programs, what a pack offers, the format enumerator, auto-scrolling and the feedback.
#include "framework/editing/UDragPack.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/UConverter.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

// What a view heard of a drag, and what it answers.
class DropRecorder final : public UView {
 public:
  explicit DropRecorder(const URectCoords& frame) : UView(frame) {}
  bool dragEnter(const UPointCoords&, CmObject*) override {
    events.push_back("enter");
    return enters;
  }
  bool dragLeave(const UPointCoords&, CmObject*) override {
    events.push_back("leave");
    return true;
  }
  // The points are in this view's own coordinates and are kept even when the answer is a refusal.
  // feedbackShown holds the state at the latest call, not whether feedback was shown at some
  // earlier one.
  bool dragOver(const UPointCoords& where, CmObject* data) override {
    overs.push_back(where);
    if (auto* pack = dynamic_cast<UDragPack*>(data)) feedbackShown = pack->getFlags() & UDragPack::kFeedbackShown;
    return accepts;
  }
  // Anything but a drag pack is answered with 0 after the event and the point have been noted.
  // Items that are neither a path nor a CmString are skipped, so items can be shorter than the
  // pack.
  int32_t drop(const UPointCoords& where, CmObject* data) override {
    events.push_back("drop");
    dropPoint = where;
    auto* pack = dynamic_cast<UDragPack*>(data);
    if (!pack) return 0;
    copied = pack->getFlags() & UDragPack::kLastWasCopy;
    for (int32_t i = 0; i < pack->count(); ++i) {
      CmObject* item = pack->at(i);
      if (auto* path = dynamic_cast<FNPath*>(item)) {
        char text[FNPath::kMaxPath];
        path->getNativePath(text, FNPath::kMaxPath);
        items.push_back(std::string(path->isFolder() ? "folder:" : "file:") + text);
      } else if (item->isClass("CmString")) {
        items.push_back(std::string("text:") + static_cast<CmString*>(item)->text());
      }
    }
    // A negative answer lets the pack's own copy flag choose the result, which is how the modifier
    // tests see a key's effect come back from doDragDrop. Other values are returned unchanged,
    // whatever the pack says.
    if (answer < 0) return copied ? UDragPack::kCopied : UDragPack::kMoved;
    return answer;
  }
  bool enters = true;
  bool accepts = true;
  int32_t answer = -1;  // -1: moved, or copied when the pack says so
  bool copied = false;
  bool feedbackShown = false;
  UPointCoords dropPoint;
  std::vector<std::string> events;
  std::vector<UPointCoords> overs;
  std::vector<std::string> items;
};

class UDragPackTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // The converter has to be up before the window opens, because a window opened without it gets
    // no native drop target.
    ASSERT_TRUE(UConverter::startUp());
    window = new UDocWindow(URectCoords{100, 100, 500, 400}, 0, "Drops");
    source = new DropRecorder({10, 10, 110, 110});
    // The target starts 90 pixels right of the source's edge, so a drag between them crosses a
    // strip of window that belongs to neither recorder.
    target = new DropRecorder({200, 10, 380, 280});
    window->addSubview(source);
    window->addSubview(target);
    window->open();
    drain();
  }
  void TearDown() override {
    // The window goes first, while the converter and the native layer it was opened with are still
    // up.
    window->close();
    drain();
    UConverter::shutDown();
    NativeWindowTest::TearDown();
  }
  // The point is taken by value because localToScreen converts it in place; the caller's view
  // coordinates stay usable.
  static ui::Point screenOf(const UView& view, UPointCoords p) {
    view.localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  // Presses in the source at the point, makes the pack there and lets the loop meet `script`.
  int32_t dragFrom(ui::Point start, int32_t options, const std::function<void()>& script, UDragPack** made = nullptr) {
    hl::moveTo(start);
    hl::press();
    drain();
    auto* pack = new UDragPack(new CmString("dragged"), source, options);
    pack->at(0)->release();  // the pack's own reference is the only one
    // The script runs before the loop does: its moves, keys and release are laid on the input
    // timeline and played back while doDragDrop is running. It therefore can't look at the state
    // of the drag.
    script();
    const int32_t result = pack->doDragDrop();
    // With `made` the pack's one reference passes to the caller, who can read the pack after the
    // drag and must release it. Otherwise it is released here.
    if (made) {
      *made = pack;
      return result;
    }
    pack->release();
    return result;
  }
  UDocWindow* window = nullptr;
  DropRecorder* source = nullptr;
  DropRecorder* target = nullptr;
};

TEST_F(UDragPackTest, EveryWindowButAPopupRegistersTheDropTarget) {
  EXPECT_NE(window->getNativeDropTarget(), nullptr);
  // With the converter down, a new window comes up without a drop target. It is started again at
  // the end because TearDown shuts it down once more.
  UConverter::shutDown();
  auto* later = new UDocWindow(URectCoords{600, 100, 700, 200}, 0, "Later");
  EXPECT_EQ(later->getNativeDropTarget(), nullptr);
  later->close();
  ASSERT_TRUE(UConverter::startUp());
}

TEST_F(UDragPackTest, AnInternalDragMovesUnlessItMayCopyAndAltIsHeld) {
  struct Case {
    int32_t options;
    bool alt;
    int32_t result;
  };
  // Copying takes both the option and the key, so the four rows run through each combination of
  // the two, and just one of them gives kCopied.
  const Case cases[] = {
      {0, false, UDragPack::kMoved},
      {UDragPack::kModifiersMayCopy, true, UDragPack::kCopied},
      {0, true, UDragPack::kMoved},  // neither option 8 nor a decider
      {UDragPack::kModifiersMayCopy, false, UDragPack::kMoved},
  };
  for (const Case& c : cases) {
    target->events.clear();
    target->items.clear();
    const ui::Point over = screenOf(*target, {50, 50});
    const int32_t result = dragFrom(screenOf(*source, {20, 20}), c.options, [&] {
      hl::moveTo(ui::Point{over.x - 10, over.y});
      // Alt goes down after the first move and comes up after the button's release, so it is held
      // both for the last move and at the moment of the drop.
      if (c.alt) hl::keyDown(ui::VK_MENU);
      hl::moveTo(over);
      hl::release();
      if (c.alt) hl::keyUp(ui::VK_MENU);
    });
    drain();
    EXPECT_EQ(result, c.result) << c.options << " alt " << c.alt;
    EXPECT_EQ(target->items, std::vector<std::string>{"text:dragged"});
    ASSERT_FALSE(target->events.empty());
    EXPECT_EQ(target->events.front(), "enter");
    EXPECT_EQ(target->events.back(), "leave");  // the drop ends the tracking
    EXPECT_EQ(UDragPack::getActive(), nullptr);
  }
}

TEST_F(UDragPackTest, AlwaysConstrainedHoldsTheOtherCoordinateAtTheStart) {
  const ui::Point start = screenOf(*source, {20, 20});
  UDragPack* pack = nullptr;
  dragFrom(start, UDragPack::kAlwaysConstrain, [&] {
    // The pointer goes 30 right and 5 down. The larger step makes the drag horizontal, so the view
    // hears (20 + 30, 20) = (50, 20) and not (50, 25). The point is still inside the source, which
    // therefore gets the drop itself.
    hl::moveTo(ui::Point{start.x + 30, start.y + 5});
    hl::release();
  }, &pack);
  ASSERT_FALSE(source->overs.empty());
  EXPECT_EQ(source->overs.back().x, 50);
  EXPECT_EQ(source->overs.back().y, 20);
  EXPECT_EQ(source->dropPoint.y, 20);
  EXPECT_TRUE(pack->getFlags() & UDragPack::kHorizontal);
  EXPECT_EQ(pack->getLastPoint().y, start.y);
  pack->release();
}

TEST_F(UDragPackTest, TheViewsAnswerToADropIsTheEffectTheSourceSees) {
  const std::pair<int32_t, uint32_t> cases[] = {
      {UDragPack::kNothing, ui::DROPEFFECT_NONE}, {UDragPack::kMoved, ui::DROPEFFECT_MOVE}, {UDragPack::kCopied, ui::DROPEFFECT_COPY}};
  for (const auto& [answer, effect] : cases) {
    target->answer = answer;
    ui::DataObject data;
    // The length of 6 takes in the terminating zero, which clipboard text carries with it.
    data.setData(ui::CF_TEXT, std::string("hello\0", 6));
    EXPECT_EQ(ui::deliverExternalData(screenOf(*target, {40, 40}), data, 0), effect) << answer;
  }
  EXPECT_EQ(UDragPack::getActive(), nullptr);
}

TEST_F(UDragPackTest, FilesAndAFolderFromOutsideArriveAsNativePathsWholeOrNotAtAll) {
  // Five characters plus kMaxPath more can't fit a buffer of kMaxPath, so this path has to be left
  // out, not cut short. The next one, 5 + 300 + 11 = 316 characters, has to arrive whole.
  const std::string tooLong = "/tmp/" + std::string(FNPath::kMaxPath, 'x');
  const std::string deep = "/tmp/" + std::string(300, 'd') + "/sample.wav";
  hl::externalDrop(screenOf(*target, {40, 40}),
                   {{"/tmp/one.wav", false}, {deep, false}, {tooLong, false}, {"/tmp/kit", true}});
  drain();
  EXPECT_EQ(target->items, (std::vector<std::string>{"file:/tmp/one.wav", "file:" + deep, "folder:/tmp/kit"}));
  ASSERT_EQ(hl::externalDropEffects().size(), 1u);
  // The target's default answer is in force and the pack doesn't call for a copy, so the drop
  // comes back as a move.
  EXPECT_EQ(hl::externalDropEffects().back(), ui::DROPEFFECT_MOVE);

  target->items.clear();
  ui::DataObject text;
  text.setData(ui::CF_TEXT, std::string("Grand Piano\0", 12));
  ui::deliverExternalData(screenOf(*target, {40, 40}), text, 0);
  EXPECT_EQ(target->items, std::vector<std::string>{"text:Grand Piano"});
}

// An application that opens the ".vxp" files it is given, noting what it was asked.
class OpeningApplication final : public IApplicationHooks {
 public:
  void startRunning() override {}
  const char* getTitle() override { return "Opening"; }
  bool mayQuit() override { return true; }
  bool handleKey(const UKeyCode&) override { return false; }
  // Being asked is noted even for a file that is then refused; openFile notes just the files it
  // accepts. The two lists together show how far the search went and what was opened.
  bool canOpenFile(const FPath& path) override {
    const std::string text = nativeText(path);
    asked.push_back(text);
    return opens(text);
  }
  bool openFile(const FPath& path) override {
    const std::string text = nativeText(path);
    if (!opens(text)) return false;
    opened.push_back(text);
    return true;
  }
  // The size test keeps the subtraction from wrapping for short names and also turns down a bare
  // ".vxp", which has no name before the ending.
  static bool opens(const std::string& text) { return text.size() > 4 && text.substr(text.size() - 4) == ".vxp"; }
  // Gives an empty string when the path isn't an FNPath or doesn't convert, and opens() refuses
  // that as too short. The return goes through c_str() so that the text ends at the first zero and
  // not at the buffer's full length.
  static std::string nativeText(const FPath& path) {
    const auto* native = dynamic_cast<const FNPath*>(&path);
    std::string text(FNPath::kMaxPath, '\0');
    if (!native || !native->getNativePath(text.data(), FNPath::kMaxPath)) return {};
    return text.c_str();
  }
  std::vector<std::string> asked, opened;
};

TEST_F(UDragPackTest, FilesDroppedOnTheFrameGoToTheApplicationThroughTheDesktop) {
  // The frame came before the drop target factory: its target followed when the factory came.
  const ui::Hwnd frame = controller->getFrameWindow();
  ASSERT_NE(controller->getFrameDropTarget(), nullptr);
  // The frame now covers x 600 to 900 and y 100 to 300, clear of the fixture's window, which ends
  // at x 500. The drop point (700, 200) can therefore hit nothing but the frame.
  ui::setWindowPos(frame, ui::HWND_TOP, 600, 100, 300, 200, ui::SWP_SHOWWINDOW);
  OpeningApplication application;
  controller->setApplicationHooks(&application);
  const ui::Point onFrame{700, 200};
  struct Case {
    const char* what;
    std::vector<ui::DroppedFile> files;
    std::vector<std::string> asked, opened;
    uint32_t effect;
  };
  // In the first row the question stops at b.vxp, the first path that can be opened, so c.vxp
  // isn't in the expected questions although it is opened. In the second row both paths are
  // refused, and the drop has no effect.
  const Case cases[] = {
      {"one it opens among others", {{"/tmp/a.wav", false}, {"/tmp/b.vxp", false}, {"/tmp/c.vxp", false}},
       {"/tmp/a.wav", "/tmp/b.vxp"}, {"/tmp/b.vxp", "/tmp/c.vxp"}, ui::DROPEFFECT_COPY},
      {"none it opens", {{"/tmp/a.wav", false}, {"/tmp/kit", true}}, {"/tmp/a.wav", "/tmp/kit"}, {}, ui::DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    application.asked.clear();
    application.opened.clear();
    // Foreground and focus are set again for each row; otherwise the second row would start with
    // the frame already in front from the first one's drop.
    ui::setForegroundWindow(window->getHandle());
    controller->setFocusView(target);
    // The layer's list of effects grows from drop to drop, so the count before this one shows that
    // it added exactly one.
    const size_t drops = hl::externalDropEffects().size();
    hl::externalDrop(onFrame, c.files);
    drain();
    // The first path it can open decides; every path is offered at the drop.
    ASSERT_GE(application.asked.size(), c.asked.size());
    // Just the beginning of the list is compared, since the drop may ask about further paths after
    // the deciding one.
    EXPECT_EQ(std::vector<std::string>(application.asked.begin(), application.asked.begin() + c.asked.size()), c.asked);
    EXPECT_EQ(application.opened, c.opened);
    ASSERT_EQ(hl::externalDropEffects().size(), drops + 1);
    EXPECT_EQ(hl::externalDropEffects().back(), c.effect);
    EXPECT_EQ(ui::getForegroundWindow() == frame, !c.opened.empty()) << "a drop brings the frame forward";
    EXPECT_EQ(controller->getFocusView(), target) << "the desktop is never activated as a window";
  }
  // The hooks object is a local of this test, so the controller must let go of it before it is
  // destroyed.
  controller->setApplicationHooks(nullptr);
  // Without the factory the frame takes no drops, and the layer has no target of ours for it.
  UConverter::shutDown();
  EXPECT_EQ(controller->getFrameDropTarget(), nullptr);
  ASSERT_TRUE(UConverter::startUp());
}

TEST_F(UDragPackTest, APackOffersItsPathsAsAFileListAndItsTextAsText) {
  auto* pack = new UDragPack(nullptr, nullptr, 0);
  FNPath path("/tmp/sample.wav", FPath::kFile);
  // An empty pack offers no file list at all, as opposed to a list with no entries.
  EXPECT_FALSE(pack->offerData(ui::CF_HDROP));
  pack->add(&path);
  const std::optional<std::string> block = pack->offerData(ui::CF_HDROP);
  ASSERT_TRUE(block);
  // A file list is a header of 20 bytes, each path with its terminating zero, and one more zero to
  // end the list: 20 + 15 + 2 = 37 bytes here.
  EXPECT_EQ(block->size(), 20 + std::string("/tmp/sample.wav").size() + 2);
  EXPECT_EQ(ui::parseHDrop(*block).front().path, "/tmp/sample.wav");
  EXPECT_FALSE(pack->offerData(ui::CF_TEXT));
  CmString text("abc");
  pack->add(&text);
  EXPECT_EQ(pack->offerData(ui::CF_TEXT), std::string("abc\0", 4));
  EXPECT_FALSE(pack->offerData(ui::CF_BITMAP));

  std::unique_ptr<UDragFormatEnumerator> formats(pack->enumerateFormats());
  UDragFormat got[3];
  uint32_t fetched = 0;
  // Three are asked for and two exist: both are handed over, and S_FALSE says that the request
  // wasn't met in full.
  EXPECT_EQ(formats->next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  // Text comes first although the path was added before it, so the order of the formats isn't the
  // order of the items.
  EXPECT_EQ(got[0].format, ui::CF_TEXT);
  EXPECT_EQ(got[1].format, ui::CF_HDROP);
  EXPECT_EQ(got[0].aspect, 1u);
  EXPECT_EQ(got[0].index, -1);
  EXPECT_EQ(got[0].medium, 1u);
  EXPECT_EQ(formats->next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(formats->reset(), S_OK);
  EXPECT_EQ(formats->skip(1), S_OK);
  // The clone takes over the position as well: skip(1) has passed CF_TEXT, so the first format the
  // clone hands out is CF_HDROP.
  std::unique_ptr<UDragFormatEnumerator> copy(formats->clone());
  EXPECT_EQ(copy->next(1, got, &fetched), S_OK);
  EXPECT_EQ(got[0].format, ui::CF_HDROP);
  EXPECT_EQ(formats->skip(1), S_FALSE);
  // Emptied while path and text, which live on this test's stack, still exist.
  pack->removeAll();
  pack->release();
}

// "Loads" a path as the text of its name.
class PathLoader final : public UObjectFilter {
  CM_DECLARE_CLASS_NAME(PathLoader, UObjectFilter)

 public:
  // The two names are the class this filter takes and the class it makes. convert() casts without
  // a check and so relies on being given nothing but FNPath objects.
  PathLoader() : UObjectFilter("FNPath", "CmString") {}
  bool canConvert(CmObject*) override { return true; }
  CmObject* convert(CmObject* object) override {
    char text[FNPath::kMaxPath];
    static_cast<FNPath*>(object)->getNativePath(text, FNPath::kMaxPath);
    return new CmString(text);
  }
};

// There is no fixture here, so the test starts and shuts down the converter itself and needs no
// window: the pack is built straight from the data object.
TEST(UDragPackOutside, DroppedPathsAreResolvedOnlyWhenAskedTo) {
  ASSERT_TRUE(UConverter::startUp());
  UConverter::instance()->addConverter(new PathLoader());
  ui::DataObject data;
  data.setData(ui::CF_HDROP, ui::makeHDrop({{"/tmp/a.wav", false}}));
  EXPECT_FALSE(UDragPack::getResolvePaths());
  for (bool resolve : {false, true}) {
    UDragPack::setResolvePaths(resolve);
    auto* pack = new UDragPack(data);
    ASSERT_EQ(pack->count(), 1) << resolve;
    EXPECT_TRUE(pack->getFlags() & UDragPack::kFromOutside);
    // The count of files stays 1 even when resolving has turned the path into a CmString, so it
    // tells what was dropped and not what the items are now.
    EXPECT_EQ(pack->getFileCount(), 1);
    CmObject* item = pack->at(0);
    EXPECT_STREQ(item->getClassName(), resolve ? "CmString" : "FNPath");
    pack->release();
  }
  // The switch is static and would otherwise stay on for the tests that run after this one.
  UDragPack::setResolvePaths(false);
  UConverter::shutDown();
}

// Copies with Shift and keeps to one direction with Alt, as an edit-modifier set might say.
class ShiftCopies final : public UDragDecider {
  CM_DECLARE_CLASS_NAME(ShiftCopies, UDragDecider)

 public:
  // Bit 1 copies and bit 2 constrains. Without a decider, modifier 2 copies and 4 constrains, so a
  // 2 means something different depending on which rules apply.
  bool isCopy(int32_t modifiers) const override { return modifiers & 1; }
  bool isConstrained(int32_t modifiers) const override { return modifiers & 2; }
};

TEST(UDragPackRules, ADeciderReplacesTheBuiltInKeysButOption8StillGatesCopying) {
  struct Case {
    int32_t options;
    bool decider;
    int32_t modifiers;
    bool copy;
    bool constrained;
  };
  // Modifier 2 copies under the built-in keys but constrains once the decider is set, which shows
  // that the two sets aren't mixed. In the fifth row the decider says copy for modifier 1, yet
  // without the option the answer is still no.
  const Case cases[] = {
      {UDragPack::kModifiersMayCopy, false, 2, true, false},  {UDragPack::kModifiersMayCopy, false, 4, false, true},
      {UDragPack::kModifiersMayCopy, true, 2, false, true},   {UDragPack::kModifiersMayCopy, true, 1, true, false},
      {0, true, 1, false, false},                              {0, false, 2, false, false},
  };
  for (const Case& c : cases) {
    auto* pack = new UDragPack(nullptr, nullptr, c.options);
    if (c.decider) pack->setDecider(new ShiftCopies());
    EXPECT_EQ(pack->isCopy(c.modifiers), c.copy) << c.options << " " << c.decider << " " << c.modifiers;
    EXPECT_EQ(pack->isConstrained(c.modifiers), c.constrained) << c.options << " " << c.decider << " " << c.modifiers;
    pack->release();
  }
}

// Counts what the pack asks of its feedback.
class CountingFeedback final : public UDragFeedbackBase {
 public:
  // The log is held by reference and written to even from the destructor, so it has to outlive the
  // pack that owns the feedback.
  explicit CountingFeedback(std::vector<std::string>& log) : log(log) {}
  ~CountingFeedback() override { log.push_back("deleted"); }
  void show(UDragPack&, UView*) override { log.push_back("show"); }
  bool hide(UDragPack&, UView*) override {
    log.push_back("hide");
    return true;
  }
  void move(UDragPack&, UView*, const UPointCoords&) override { log.push_back("move"); }
  std::vector<std::string>& log;
};

TEST_F(UDragPackTest, LeavingAViewHidesAndRemovesTheFeedback) {
  std::vector<std::string> log;
  const ui::Surface before = hl::capture(window->getHandle());
  auto* pack = new UDragPack(nullptr, nullptr, 0);
  // Without a feedback object the pack shows this rectangle as an outline once a view accepts the
  // drag.
  pack->setDragRectangle({0, 0, 30, 20});
  pack->setTargetWindow(window);
  const ui::Point over = screenOf(*target, {50, 50});
  pack->track({over.x, over.y});
  ASSERT_EQ(pack->getTargetView(), target);
  EXPECT_TRUE(pack->getFlags() & UDragPack::kAccepted);
  EXPECT_TRUE(pack->getFlags() & UDragPack::kFeedbackShown);
  // The outline is drawn on our window by inverting pixels.
  EXPECT_FALSE(sameSurface(before, hl::capture(window->getHandle())));

  pack->setFeedback(new CountingFeedback(log));
  // Setting a feedback object takes the outline away at once, and this one draws nothing, so the
  // window looks as it did at the start. No drain is needed, since the outline is drawn and erased
  // directly.
  EXPECT_TRUE(sameSurface(before, hl::capture(window->getHandle())));
  pack->track({over.x + 5, over.y});
  // The window is 300 pixels high, so y 350 lies below it and the pack loses its target view.
  const ui::Point outside = screenOf(*window, {150, 350});
  pack->track({outside.x, outside.y});
  // "show" comes from setFeedback because a view had already accepted the drag, "move" from the
  // next track, and the last two from leaving. "deleted" shows that the pack destroys its feedback
  // then.
  EXPECT_EQ(log, (std::vector<std::string>{"show", "move", "hide", "deleted"}));
  EXPECT_EQ(pack->getFeedback(), nullptr);
  EXPECT_EQ(pack->getTargetView(), nullptr);
  EXPECT_FALSE(pack->getFlags() & (UDragPack::kAccepted | UDragPack::kFeedbackShown));
  EXPECT_EQ(target->events.back(), "leave");

  // The outline without a feedback object: leaving erases it again.
  pack->track({over.x, over.y});
  pack->track({outside.x, outside.y});
  EXPECT_TRUE(sameSurface(before, hl::capture(window->getHandle())));
  pack->leave();
  pack->release();
}

TEST_F(UDragPackTest, TextFeedbackStandsAboveRightOfThePointerAndGoesWithARepaint) {
  const ui::Surface before = hl::capture(window->getHandle());
  auto* pack = new UDragPack(nullptr, nullptr, 0);
  pack->setTargetWindow(window);
  const ui::Point over = screenOf(*target, {40, 120});
  pack->track({over.x, over.y});
  auto* feedback = new UDragTextFeedback("Kick\nSnare drum");
  pack->setFeedback(feedback);
  const URectCoords drawn = feedback->getDrawnRect();
  // The pointer is at (40, 120) in the target's coordinates. The text's left edge stands 2 to the
  // right of it and its bottom edge 2 above: 42 and 118.
  EXPECT_EQ(drawn.left, 42);
  EXPECT_EQ(drawn.bottom, 118);
  EXPECT_GT(drawn.height(), 0);
  EXPECT_EQ(drawn.height() % 2, 0);  // two lines of one height
  // Unlike the outline, the text appears and goes through repainting, so both comparisons have to
  // drain first.
  drain();
  EXPECT_FALSE(sameSurface(before, hl::capture(window->getHandle())));
  pack->track({over.x + 10, over.y});
  EXPECT_EQ(feedback->getDrawnRect().left, 52);
  const ui::Point outside = screenOf(*window, {150, 350});
  pack->track({outside.x, outside.y});
  // Leaving destroys the feedback, so the local pointer to it must not be used from here on.
  EXPECT_EQ(pack->getFeedback(), nullptr);
  drain();
  EXPECT_TRUE(sameSurface(before, hl::capture(window->getHandle())));
  pack->leave();
  pack->release();
}

// A pointer that rests where it is, held down for a number of polls.
class RestingPointer final : public UControllerFacade {
 public:
  // Installs itself as the controller facade for as long as it lives and puts the previous one
  // back in the destructor. It can't be copied, because a copy's destructor would put that one
  // back a second time.
  RestingPointer(UPointCoords at, int32_t polls) : mouse(at), heldPolls(polls) { previous = UControllerFacade::install(this); }
  ~RestingPointer() { UControllerFacade::install(previous); }
  RestingPointer(const RestingPointer&) = delete;
  RestingPointer& operator=(const RestingPointer&) = delete;
  const char* getModuleFolder() override { return "/"; }
  UPointCoords getMousePosition() override { return mouse; }
  // The button reads as held until the polls are used up; this is what brings an auto-scroll loop
  // to its end.
  int32_t getMouseButtons() override { return heldPolls > 0 ? kPrimaryButton : 0; }
  // The idle step delivers the scroll values' deferred changes, as the controller's does.
  bool poll() override {
    --heldPolls;
    control_test::deliverChanges();
    return true;
  }
  UPointCoords mouse;
  int32_t heldPolls;

 private:
  UControllerFacade* previous = nullptr;
};

TEST_F(UDragPackTest, APointerRestingAtTheEdgeScrollsTheViewStepByStep) {
  UScrollBar::registerControlKind();
  // The content is 1000 high in a view of 200, so there is plenty to scroll. Its width of 280
  // leaves 20 of the view's 300 beside it.
  auto* content = new DropRecorder({0, 0, 280, 1000});
  auto* scroll = new UScrollView(URectCoords{0, 0, 300, 200}, 0, content);
  auto* w = new UDocWindow(URectCoords{600, 100, 900, 300}, 0, "Scrolled");
  w->addSubview(scroll);
  w->open();
  control_test::deliverChanges();
  drain();
  // y 195 is 5 pixels above the view's lower edge, near enough for auto-scrolling to start.
  const ui::Point edge = screenOf(*scroll, {50, 195});
  {
    RestingPointer pointer({edge.x, edge.y}, 5);
    auto* pack = new UDragPack(nullptr, nullptr, 0);
    pack->setTargetWindow(w);
    // The first call just enters the view and must not scroll yet. The second, at the same place,
    // starts the steps, which go on while the pointer reports the button as held.
    pack->track({edge.x, edge.y});
    ASSERT_EQ(pack->getTargetView(), content);
    EXPECT_EQ(scroll->getVerticalScrollValue()->getValue(), 0);
    pack->track({edge.x, edge.y});
    control_test::deliverChanges();
    EXPECT_GT(scroll->getVerticalScrollValue()->getValue(), 0);
    // Asked again after every step, at the same place on the screen.
    EXPECT_GE(content->overs.size(), 4u);
    // The pointer stays put on the screen while the content moves up beneath it, so the same place
    // has a growing y in the content's coordinates.
    EXPECT_GT(content->overs.back().y, content->overs.front().y);
    pack->leave();
    pack->release();
  }
  w->close();
}

}  // namespace
}  // namespace native_window_test
