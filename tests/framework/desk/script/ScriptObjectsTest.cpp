// The objects scripts see, the shared UI script context and the skin's uses of scripts, driven
// through the test engine the way an engine calls them: by class descriptor ids through the
// script faces.
#include "framework/desk/script/FScriptObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIElementViews.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/desk/script/UIScriptContext.h"
#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FConsole.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/desk/script/HeadlessLayer.h"
#include "tests/framework/desk/script/TestScriptEngine.h"

using script_test::LineConsole;
using script_test::log;
using graphics_test::RecordingDrawDevice;
using script_test::TestScriptContext;

namespace {

// Gives the edges as one text, "left top right bottom", so that a failed comparison prints both
// rectangles in full.
std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

VariantValue number(int64_t value) { return VariantValue(value); }
VariantValue real(double value) { return VariantValue(value); }
VariantValue text(const char* value) { return VariantValue(value); }
VariantValue object(IUnknown* value) { return VariantValue(value); }
// A function value is a type tag with the handle in the raw field, set by hand here. The handle
// picks an entry of the test engine's callables.
VariantValue function(uint32_t handle) {
  VariantValue value;
  value.type = script::kFunction;
  value.value.raw = handle;
  return value;
}

// Returns the integer field without looking at the type, so it suits integer properties only. A
// refused read fails the test but still returns what the value holds.
int64_t read(IScriptObject* object, int8_t id) {
  VariantValue value;
  EXPECT_EQ(object->getProperty(id, &value, nullptr), 0) << "property " << int(id);
  return value.value.integer;
}

// Timers without a real controller: each start gives a fresh entry, each stop is noted.
class TimerController : public UControllerFacade {
 public:
  // Takes the place of the installed controller and remembers it; the destructor puts it back.
  TimerController() { previous = install(this); }
  ~TimerController() {
    install(previous);
    // The entries are released only here. Until then the noted pointers stay valid, and no new
    // entry can get the address of an earlier one, so comparing started with stopped is reliable.
    for (CmObject* entry : started) entry->release();
  }
  const char* getModuleFolder() override { return "."; }
  CmObject* startTimer(CmObject* receiver, int32_t id, int32_t milliseconds) override {
    receivers.push_back(receiver);
    periods.push_back(milliseconds);
    EXPECT_EQ(id, 0);
    started.push_back(new CmObject());
    return started.back();
  }
  // Only notes the stop; the entry still belongs to the started list.
  void stopTimer(CmObject* timer) override { stopped.push_back(timer); }

  std::vector<CmObject*> receivers;
  std::vector<int32_t> periods;
  std::vector<CmObject*> started;
  std::vector<CmObject*> stopped;

 private:
  UControllerFacade* previous = nullptr;
};

// Answers 1 to the actions of its category and notes each one.
class CommandRecorder : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(CommandRecorder, CmObject)
  int32_t handleMessage(FMessage& message) override {
    // A message without an action gives null here and is answered with 0, just like an action of
    // another category.
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (action == nullptr || std::string(action->category().text()) != "Script") return 0;
    // A note reads like "Interpret Script/Go": the message id, then category and name.
    log.push_back(std::string(message.getId().text()) + " " + action->category().text() + "/" + action->name().text());
    return 1;
  }
  std::vector<std::string> log;
};

// The headless layer with a messenger of the test's own, a controller and an empty command
// manager; the shared script context on the test engine.
class Scripts : public skin_upper_test::HeadlessLayer {
 protected:
  void SetUp() override {
    skin_upper_test::HeadlessLayer::SetUp();
    // A fatal assertion in the base set-up returns only from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    // The log is reset before the shared context is made, so the counts the tests check include
    // the making of that context.
    script_test::reset();
    installUIScriptHooks();
    ASSERT_TRUE(ensureUIScriptContext());
    // The cast holds because the contexts come from the test engine. The pointer is borrowed: the
    // shared context keeps the engine's context alive until TearDown.
    engine = static_cast<TestScriptContext*>(UIScriptContext::getShared()->getEngineContext());
  }
  void TearDown() override {
    // The shared script context goes before the layer beneath it. Afterwards neither an engine
    // context nor the shared registry may be left.
    destroyUIScriptContext();
    EXPECT_EQ(log().contextsAlive, 0);
    EXPECT_EQ(ScriptEngineRegistry::getShared(), nullptr);
    skin_upper_test::HeadlessLayer::TearDown();
  }
  // A "Console" made the way the engine makes one, through the global's descriptor.
  IScriptObject* createdConsole() {
    // The creator gets no values, only the engine's context, through which the new object finds
    // its host. The caller owns the object and releases it.
    ScriptArguments arguments{0, nullptr, engine};
    return engine->global("console")->getClass()->creator(&arguments);
  }
  // Compiles a program of the test engine under the text.
  UIScript* compile(const char* source, script_test::Program program) {
    // The text is the key of the program, so the program must be registered before the text is
    // compiled.
    log().programs[source] = std::move(program);
    const uint32_t handle = UIScriptContext::getShared()->compile(source, -1, nullptr);
    // Handle 0 means that the text did not compile, and null is returned. A script that is
    // returned belongs to the caller.
    return handle != 0 ? new UIScript(handle) : nullptr;
  }

  TestScriptContext* engine = nullptr;
};

TEST_F(Scripts, TheSharedContextHandsTheEngineItsGlobalsClassesAndFunctionOnce) {
  EXPECT_EQ(engine->globalOrder,
            (std::vector<std::string>{"port", "scheme", "skin", "alert", "console", "view", "theApp"}));
  EXPECT_EQ(engine->classes.size(), 3u);
  EXPECT_TRUE(engine->classes.count("Bitmap") && engine->classes.count("Rect") && engine->classes.count("Timer"));
  ASSERT_TRUE(engine->functions.count("DebugPrint"));
  EXPECT_EQ(engine->functions["DebugPrint"](nullptr), 0);
  EXPECT_EQ(engine->getHost(), UIScriptContext::getShared());
  // The context already exists, so asking again succeeds without another service being made.
  EXPECT_TRUE(ensureUIScriptContext());
  EXPECT_EQ(log().servicesMade, 1);

  // A class without properties lists the placeholder; the scheme names its first metric and colour.
  const ScriptClassDescriptor* port = engine->global("port")->getClass();
  EXPECT_STREQ(port->name, "Port");
  ASSERT_EQ(port->propertyCount, 1);
  EXPECT_EQ(port->properties[0].id, 0x80);
  EXPECT_STREQ(port->properties[0].name, "");
  EXPECT_EQ(port->methodCount, 5);
  // The descriptor belongs to the class, not to the object: a new draw device object answers the
  // same pointer as the global port, though it has no device yet.
  CmRef<USDrawDevice> fresh(new USDrawDevice());
  EXPECT_TRUE(fresh->isKindOf("FScriptObject"));
  EXPECT_TRUE(fresh->isKindOf("USDrawDevice"));
  EXPECT_EQ(fresh->getDevice(), nullptr);
  EXPECT_EQ(fresh->getClass(), port);
  const ScriptClassDescriptor* scheme = engine->global("scheme")->getClass();
  ASSERT_EQ(scheme->propertyCount, 2);
  // Colour ids start at 16, whatever the number of named metrics, so the one colour listed here
  // has id 16 while it sits at index 1.
  EXPECT_EQ(scheme->properties[1].id, 16);
  EXPECT_STREQ(scheme->properties[0].name, "margin");
  EXPECT_STREQ(scheme->properties[1].name, "buttonface");
}

TEST_F(Scripts, RectsTakeTwoOrFourNumbersAndWidthAndHeightMoveTheFarEdges) {
  struct Case {
    std::vector<VariantValue> arguments;
    URect expected;
  };
  // Two numbers give the right and bottom edges with the origin at 0 0, four give all edges, and
  // any other count leaves the rectangle empty. Fractions are cut towards zero, so 20.9 becomes 20
  // and -2.7 becomes -2. A text still counts as an argument but reads as 0, as the bottom edge of
  // the fifth case shows.
  const Case cases[] = {
      {{}, URect(0, 0, 0, 0)},
      {{number(5)}, URect(0, 0, 0, 0)},
      {{real(20.9), number(10)}, URect(0, 0, 20, 10)},
      {{number(1), number(2), number(3)}, URect(0, 0, 0, 0)},
      {{number(1), real(-2.7), number(30), text("x")}, URect(1, -2, 30, 0)},
      {{number(1), number(2), number(3), number(4), number(5)}, URect(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    IScriptObject* rect = engine->create("Rect", c.arguments);
    ASSERT_NE(rect, nullptr);
    // The cast finds the object behind the script face and gives null for an object of another
    // kind.
    const USRect* made = castScriptRect(rect);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rectText(made->rect), rectText(c.expected)) << c.arguments.size() << " arguments";
    rect->release();
  }

  IScriptObject* rect = engine->create("Rect", {number(10), number(20), number(30), number(40)});
  // Ids 4 and 5 are width and height, worked out from the edges: 30 - 10 and 40 - 20.
  EXPECT_EQ(read(rect, 4), 20);
  EXPECT_EQ(read(rect, 5), 20);
  VariantValue size = number(5);
  // Setting the width to 5 moves the right edge to 10 + 5 = 15, and the height moves the bottom to
  // 20 + 5 = 25; left and top stay.
  EXPECT_EQ(rect->setProperty(4, &size, nullptr), 0);
  EXPECT_EQ(rect->setProperty(5, &size, nullptr), 0);
  EXPECT_EQ(rectText(castScriptRect(rect)->rect), rectText(URect(10, 20, 15, 25)));
  VariantValue word = text("left");
  // A text stored into the left edge counts as 0, which is the 0 in the next expected rectangle.
  rect->setProperty(0, &word, nullptr);
  EXPECT_EQ(read(rect, 0), 0);
  // Three numbers are accepted without an error but change nothing; only the call with four sets
  // the edges.
  EXPECT_EQ(engine->invoke(rect, 0, {number(1), number(2), number(3)}, nullptr), 0);
  EXPECT_EQ(rectText(castScriptRect(rect)->rect), rectText(URect(0, 20, 15, 25)));
  engine->invoke(rect, 0, {number(1), number(2), number(3), number(4)}, nullptr);
  EXPECT_EQ(rectText(castScriptRect(rect)->rect), rectText(URect(1, 2, 3, 4)));
  EXPECT_EQ(castScriptBitmap(rect), nullptr);
  EXPECT_EQ(castScriptRect(nullptr), nullptr);
  rect->release();
}

TEST_F(Scripts, ATimerTicksUntilItsFunctionAnswersSomethingButANonZeroInteger) {
  TimerController timers;
  struct Case {
    const char* what;
    HRESULT status;
    VariantValue answer;
    bool keepsRunning;
  };
  // Only the first case keeps the timer running. A float is no integer, even when it is not zero,
  // and a failed call stops the timer although its result holds a 1.
  const Case cases[] = {
      {"an integer 1", S_OK, number(1), true},     {"an integer 0", S_OK, number(0), false},
      {"a float", S_OK, real(2.0), false},         {"nothing", S_OK, VariantValue(), false},
      {"a failed call", 1, number(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Entry 9 is replaced in each round and is what function(9) below refers to. The lambda refers
    // to the case, which outlives the round.
    engine->callable[9] = [&c](TestScriptContext&, ScriptResult* result) {
      result->value = c.answer;
      return c.status;
    };
    IScriptObject* timer = engine->create("Timer", {number(40), function(9)});
    // A period of 0 is not taken over, so the timer keeps its 40 milliseconds.
    VariantValue zero = number(0);
    timer->setProperty(0, &zero, nullptr);
    EXPECT_EQ(read(timer, 0), 40);
    VariantValue result;
    EXPECT_EQ(engine->invoke(timer, 0, {}, &result), 0);
    EXPECT_EQ(result.value.integer, 1);
    ASSERT_EQ(timers.periods.back(), 40);
    // The tick is handed straight to the object behind the face, since no real timer ever fires
    // here.
    auto* object = static_cast<USTimer*>(FScriptObject::fromFace(timer));
    EXPECT_EQ(timers.receivers.back(), object);
    // The count before the tick is the base for both checks. A timer that its function ends is
    // stopped by the tick and not again by the release; one that keeps running is stopped by the
    // release alone. Either way exactly one stop is added.
    const size_t stops = timers.stopped.size();
    FMessage tick("Timer");
    EXPECT_EQ(object->handleMessage(tick), 1);
    EXPECT_EQ(object->isRunning(), c.keepsRunning);
    EXPECT_EQ(timers.stopped.size(), stops + (c.keepsRunning ? 0 : 1));
    timer->release();  // a running timer stops with its object
    EXPECT_EQ(timers.stopped.size(), stops + 1);
    EXPECT_EQ(timers.stopped.back(), timers.started.back());
  }

  // Without a function: nothing starts, the script author is told, and ticks are still taken.
  IScriptObject* timer = engine->create("Timer", {number(0), number(5)});
  EXPECT_EQ(read(timer, 0), 100);
  VariantValue onTimer;
  timer->getProperty(1, &onTimer, nullptr);
  EXPECT_EQ(onTimer.type, script::kFunction);
  EXPECT_EQ(onTimer.value.raw, 0u);
  VariantValue result;
  // Starting must answer 0 and leave this count as it is, since there is no function to call.
  const size_t starts = timers.started.size();
  engine->invoke(timer, 0, {}, &result);
  EXPECT_EQ(result.value.integer, 0);
  EXPECT_EQ(timers.started.size(), starts);
  EXPECT_EQ(engine->printed, std::vector<std::string>{"Timer::onTimer not assigned!"});
  FMessage tick("Timer"), other("Idle");
  // This takes a second reference to the timer, so the object survives the first release below and
  // ends with the last one.
  EXPECT_EQ(timer->queryInterface(IID_ScriptObject119, reinterpret_cast<void**>(&onTimer.value.object)), S_OK);
  timer->release();
  auto* object = FScriptObject::fromFace(timer);
  // A tick counts as handled even with no function to call, while any other message is passed over
  // with 0.
  EXPECT_EQ(object->handleMessage(tick), 1);
  EXPECT_EQ(object->handleMessage(other), 0);
  timer->release();
}

TEST_F(Scripts, TheSchemeAnswersItsMetricAndColourRangesOfTheDefaultScheme) {
  IScriptObject* scheme = engine->global("scheme");
  UScheme::prepareProcessSchemes();
  UScheme* defaults = UScheme::getDefault();
  ASSERT_NE(defaults, nullptr);
  // The test paints over colour 0 of the default scheme, so the old value is kept to be put back.
  const UColor saved = defaults->getColor(0);
  defaults->setColor(0, UColor(0xFF00, 0, 0));
  EXPECT_EQ(read(scheme, 16), 255);  // pure red, red in the low byte
  defaults->setColor(0, saved);
  EXPECT_EQ(read(scheme, 16), script::integerFromColor(saved));
  EXPECT_EQ(read(scheme, 3), defaults->getMetric(3));
  // Id 54 is colour 54 - 16 = 38, and it is the end of the range: 55 is refused, as are -1 and
  // 127.
  EXPECT_EQ(read(scheme, 54), script::integerFromColor(defaults->getColor(38)));
  VariantValue value;
  for (int8_t id : {int8_t(55), int8_t(-1), int8_t(127)}) EXPECT_NE(scheme->getProperty(id, &value, nullptr), 0) << int(id);
  // A scheme value cannot be written through this property.
  EXPECT_NE(scheme->setProperty(0, &value, nullptr), 0);

  // Channels have 16 bits and the script's integer keeps the high byte of each, so a blue of
  // 0xFF00 lands in the third byte as 0xFF0000.
  defaults->setSkinColor("accent", UColor(0, 0, 0xFF00));
  EXPECT_EQ(engine->invoke(scheme, 0, {text("accent")}, &value), 0);
  EXPECT_EQ(value.value.integer, 0xFF0000);
  // An unknown name is no error: it answers the colour of a default UColor. An empty name, a
  // number or no argument at all is refused.
  EXPECT_EQ(engine->invoke(scheme, 0, {text("no such colour")}, &value), 0);
  EXPECT_EQ(value.value.integer, script::integerFromColor(UColor()));
  EXPECT_NE(engine->invoke(scheme, 0, {text("")}, &value), 0);
  EXPECT_NE(engine->invoke(scheme, 0, {number(3)}, &value), 0);
  EXPECT_NE(engine->invoke(scheme, 0, {}, &value), 0);
  // The changes went into the default scheme itself, so it is reset rather than left with the
  // accent colour.
  defaults->reset();
}

TEST_F(Scripts, ScriptColoursAreRedInTheLowByteBothWays) {
  // In 0x123456 red is 0x56, green 0x34 and blue 0x12, so a swap of channels would show in the
  // round trip.
  for (int32_t colour : {0, 255, 0xFF00, 0xFF0000, 0x123456}) {
    EXPECT_EQ(script::integerFromColor(script::colorFromInteger(colour)), colour);
  }
  // The script's 255 becomes 0xFF00: the byte goes into the high half of the channel and the low
  // half stays 0. That is why the way back loses nothing.
  const UColor red = script::colorFromInteger(255);
  EXPECT_EQ(red.getRed(), 0xFF00);
  EXPECT_EQ(red.getGreen(), 0);
  EXPECT_EQ(red.getBlue(), 0);
  // A fraction of a channel stays in its channel.
  EXPECT_EQ(script::integerFromColor(UColor(0x00FF, 0x01FF, 0)), 0x0100);
}

TEST_F(Scripts, PortAndViewAnswerOnlyWhileAScriptRunsForAView) {
  IScriptObject* port = engine->global("port");
  IScriptObject* view = engine->global("view");
  VariantValue value;
  // No script is running, so the port has no device and the view object no view, and every call
  // here is refused.
  EXPECT_NE(engine->invoke(port, 0, {number(1), number(2)}, nullptr), 0);
  EXPECT_NE(view->getProperty(1, &value, nullptr), 0);
  EXPECT_NE(view->setProperty(0, &value, nullptr), 0);

  auto* device = new RecordingDrawDevice();
  UView target(URect(0, 0, 60, 30), "before");
  target.setDrawDevice(device);
  std::vector<std::string> seen;
  // The program refers to locals of the test, so it may run only while they exist. Its checks sit
  // inside it because the port and the view are bound only during the run.
  UIScript* script = compile("draw", [&](TestScriptContext& context, ScriptResult*) {
    IScriptObject* v = context.global("view");
    IScriptObject* p = context.global("port");
    VariantValue title;
    v->getProperty(0, &title, nullptr);
    // The title is copied into a string at once, before the rename further down.
    seen.push_back(title.value.text);
    seen.push_back(std::to_string(read(v, 1)) + "x" + std::to_string(read(v, 2)));
    // Width and height take a new value without an error but ignore it, so the size still reads
    // 60x30.
    VariantValue wide = number(500);
    EXPECT_EQ(v->setProperty(1, &wide, nullptr), 0);
    EXPECT_EQ(v->setProperty(2, &wide, nullptr), 0);
    seen.push_back(std::to_string(read(v, 1)) + "x" + std::to_string(read(v, 2)));
    VariantValue renamed = text("after");
    v->setProperty(0, &renamed, nullptr);
    // Method 2 sets the pen colour, 1 moves the pen and 0 draws a line to a point. Only the line
    // reaches the device's record, from 1 2 to 10 2, with 10.5 cut to 10.
    context.invoke(p, 2, {number(255)}, nullptr);
    context.invoke(p, 1, {number(1), number(2)}, nullptr);
    context.invoke(p, 0, {real(10.5), number(2)}, nullptr);
    EXPECT_EQ(context.invoke(p, 0, {number(3)}, nullptr), 0);  // too few: nothing drawn
    // An id that is no method of the port is answered with 0 and draws nothing.
    EXPECT_EQ(context.invoke(p, 9, {}, nullptr), 0);
    return S_OK;
  });
  ASSERT_NE(script, nullptr);
  // Binds the view and its device for the length of the run and unbinds them afterwards.
  EXPECT_TRUE(script->runForView(&target));
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "60x30", "60x30"}));
  EXPECT_STREQ(target.getName(), "after");
  ASSERT_EQ(device->calls.size(), 1u);
  EXPECT_EQ(device->calls[0], "lineTo 1 2 10 2 pen red");
  // The run is over: both are unbound again.
  EXPECT_NE(engine->invoke(port, 0, {number(1), number(2)}, nullptr), 0);
  EXPECT_NE(view->getProperty(0, &value, nullptr), 0);

  // Anything but a view binds nothing.
  CmObject other;
  UIScriptContext::getShared()->setView(&other);
  EXPECT_EQ(UIScriptContext::getShared()->getViewObject()->getView(), nullptr);
  // The script goes first; then the view, which lives until the end of the test, lets go of the
  // device before the test drops its reference to it.
  script->release();
  target.setDrawDevice(nullptr);
  device->release();
}

TEST_F(Scripts, SkinBitmapsAreCachedByNameUntilTheSkinIsLoadedAgain) {
  // The skin object listens to the process's wizard.
  UIWizard& wizard = UIWizard::instance();
  // The active wizard is remembered so that the end of the test can put it back.
  UIWizard* active = UIWizard::getActive();
  UIWizard::setActive(&wizard);
  ASSERT_EQ(wizard.currentDescription(), nullptr);
  auto* description = new UIDescription();
  wizard.setDescription(description);
  // The wizard holds the description from here on, so the plain pointer stays usable until the
  // wizard is given another one.
  description->release();

  IScriptObject* skin = engine->global("skin");
  IScriptObject* bitmap = engine->create("Bitmap", {number(8), number(4), number(32)});
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(read(bitmap, 0), 8);
  EXPECT_EQ(read(bitmap, 1), 4);
  VariantValue result;
  // The skin has no "strip" yet, so asking for it fails. Storing one needs a name that is not
  // empty and an object that is a bitmap.
  EXPECT_NE(engine->invoke(skin, 0, {text("strip")}, &result), 0);
  EXPECT_NE(engine->invoke(skin, 1, {text("strip"), number(1)}, nullptr), 0);
  EXPECT_NE(engine->invoke(skin, 1, {text(""), object(bitmap)}, nullptr), 0);
  EXPECT_EQ(engine->invoke(skin, 1, {text("strip"), object(bitmap)}, nullptr), 0);
  // The skin stores the bitmap itself, not a copy of it.
  EXPECT_EQ(description->getBitmap("strip", false), castScriptBitmap(bitmap)->getBitmap());

  VariantValue first, again;
  // Both requests give the same cached object. Its type lacks the owned flag, so the caller has
  // borrowed it and must not release it.
  ASSERT_EQ(engine->invoke(skin, 0, {text("strip")}, &first), 0);
  ASSERT_EQ(engine->invoke(skin, 0, {text("strip")}, &again), 0);
  EXPECT_EQ(first.type, VariantValue::kInterface);
  EXPECT_EQ(first.value.object, again.value.object);
  // Held, so that the bitmap cached after the reload cannot take the emptied cache's address.
  const CmRef<USBitmap> held = CmRef<USBitmap>::share(castScriptBitmap(first.value.object));
  USBitmap* cached = held.get();
  ASSERT_NE(cached, nullptr);
  // The cached object and the script's own one wrap the same bitmap.
  EXPECT_EQ(cached->getBitmap(), castScriptBitmap(bitmap)->getBitmap());

  // A section of it is a new owned object.
  IScriptObject* rect = engine->create("Rect", {number(4), number(2)});
  IScriptObject* empty = engine->create("Rect", {});
  // An empty rectangle, or an argument that is no rectangle, makes no section.
  EXPECT_NE(engine->invoke(bitmap, 0, {object(empty)}, &result), 0);
  EXPECT_NE(engine->invoke(bitmap, 0, {number(1)}, &result), 0);
  ASSERT_EQ(engine->invoke(bitmap, 0, {object(rect)}, &result), 0);
  // The owned flag means that the value carries a reference of its own. The clear below gives it
  // up, so the section must not be used after that.
  EXPECT_EQ(result.type, VariantValue::kInterface | VariantValue::kOwned);
  USBitmap* section = castScriptBitmap(result.value.object);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->getBitmap()->getWidth(), 4);
  result.clear();

  // Tells the skin object that the skin was loaded, which empties its cache. The description still
  // has "strip", so the next request succeeds but wraps the bitmap in a new object.
  wizard.notifyListeners();
  VariantValue fresh;
  ASSERT_EQ(engine->invoke(skin, 0, {text("strip")}, &fresh), 0);
  EXPECT_NE(castScriptBitmap(fresh.value.object), cached);

  rect->release();
  empty->release();
  bitmap->release();
  // The wizard had no description at the start, so null puts it back as it was; this comes before
  // the former wizard becomes active again.
  wizard.setDescription(nullptr);
  UIWizard::setActive(active);
}

TEST_F(Scripts, TheApplicationRunsOrChecksRegisteredCommandsByName) {
  IScriptObject* application = engine->global("theApp");
  VariantValue value;
  EXPECT_NE(application->getProperty(0, &value, nullptr), 0);  // no application object here

  CommandRecorder recorder;
  // The command manager gets the address of a local, so the handler has to be removed before the
  // test ends.
  GCommandManager::instance().addCommandHandler(&recorder);
  GCommandManager::instance().registerCommand("Script", "Go", nullptr, nullptr);
  struct Case {
    std::vector<VariantValue> arguments;
    int32_t status;
    int64_t result;
    const char* logged;
  };
  // A third argument of 0 only asks whether the command could run, while any other number, or
  // none, runs it. A command nobody handles is still a good call, with result 0. Missing, empty or
  // non-text names give status 1.
  const Case cases[] = {
      {{text("Script"), text("Go")}, 0, 1, "Interpret Script/Go"},
      {{text("Script"), text("Go"), number(0)}, 0, 1, "CanInterpret Script/Go"},
      {{text("Script"), text("Go"), number(2)}, 0, 1, "Interpret Script/Go"},
      {{text("Nobody"), text("Handles")}, 0, 0, ""},
      {{text("Script")}, 1, -1, ""},
      {{text(""), text("Go")}, 1, -1, ""},
      {{text("Script"), number(1)}, 1, -1, ""},
  };
  for (const Case& c : cases) {
    recorder.log.clear();
    // Starting from -1 shows that a refused call leaves the result untouched, while an unhandled
    // command writes 0.
    VariantValue result = number(-1);
    EXPECT_EQ(engine->invoke(application, 0, c.arguments, &result), c.status);
    EXPECT_EQ(result.value.integer, c.result);
    // Only the last note is compared, so earlier notes made during the same call do not matter.
    EXPECT_EQ(recorder.log.empty() ? std::string() : recorder.log.back(), c.logged);
  }
  GCommandManager::instance().removeCommandHandler(&recorder);
}

TEST_F(Scripts, TheConsolePrintsOnlyWithAConsoleAndTheAlertShowsOneText) {
  IScriptObject* console = engine->global("console");
  EXPECT_EQ(engine->invoke(console, 0, {text("lost")}, nullptr), 0);  // no console attached
  auto* lines = new LineConsole();
  UIScriptContext::getShared()->setConsole(lines);
  // Exactly one text that is not empty is printed. The other argument lists print nothing, yet
  // they all answer 0, so a wrong call does not stop the script.
  for (const auto& arguments : std::vector<std::vector<VariantValue>>{
           {text("hello")}, {}, {text("")}, {number(3)}, {text("a"), text("b")}})
    EXPECT_EQ(engine->invoke(console, 0, arguments, nullptr), 0);
  EXPECT_EQ(lines->written, "hello");
  // A console the script makes prints on the same host context.
  IScriptObject* own = createdConsole();
  ASSERT_NE(own, nullptr);
  engine->invoke(own, 0, {text(" again")}, nullptr);
  EXPECT_EQ(lines->written, "hello again");
  own->release();
  // The shared context outlives this test's use of the console, so it is detached before the test
  // drops its own reference.
  UIScriptContext::getShared()->setConsole(nullptr);
  lines->release();

  // Collects the alerts instead of showing them. Of the five calls below only the first may add
  // one, by the same rule as on the console.
  ScriptedAlerts alerts;
  IScriptObject* alert = engine->global("alert");
  for (const auto& arguments : std::vector<std::vector<VariantValue>>{
           {text("careful")}, {}, {text("")}, {number(1)}, {text("a"), text("b")}})
    EXPECT_EQ(engine->invoke(alert, 0, arguments, nullptr), 0);
  EXPECT_EQ(alerts.shown, std::vector<std::string>{"careful"});
}

// Records where its drawing falls among the script's.
class MarkView : public UView {
 public:
  using UView::UView;
  bool draw(const URectCoords& update) override {
    // A subview without a device of its own takes the parent's, so this view has to sit directly
    // in a view that has one.
    UDrawDevice* device = getDeviceField() ? getDeviceField() : static_cast<UView*>(getParent())->getDeviceField();
    // The mark is made before the base class draws, so its place in the record is that of this
    // view itself.
    device->fillRect(URect(0, 0, 1, 1));
    return UView::draw(update);
  }
};

TEST_F(Scripts, AGraphicsViewDrawsItsScriptUnderItsSubviews) {
  auto* device = new RecordingDrawDevice();
  UIScript* script = compile("under", [](TestScriptContext& context, ScriptResult*) {
    context.invoke(context.global("port"), 0, {number(5), number(5)}, nullptr);
    return S_OK;
  });
  ASSERT_NE(script, nullptr);
  // The view keeps its own reference to the script, which lets the test release its own before
  // anything is drawn.
  UView* made = UIDescription::makeGraphicsView(URect(0, 0, 40, 40), "scope", script);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->isClass("UGraphicsView"));
  script->release();
  auto* mark = new MarkView(URect(0, 0, 10, 10), "mark");
  // The mark is not released by the test: it belongs to the parent view once it is added.
  made->addSubview(mark);
  made->setDrawDevice(device);
  made->draw(URect(0, 0, 40, 40));
  ASSERT_GE(device->calls.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this asks whether the call
  // begins with "lineTo". The script's line must come first and the mark's rectangle last, which
  // puts the subview on top.
  EXPECT_EQ(device->calls.front().rfind("lineTo", 0), 0u) << device->calls.front();
  EXPECT_EQ(device->calls.back().rfind("fillRect", 0), 0u) << device->calls.back();
  // Without a script no view is made.
  EXPECT_EQ(UIDescription::makeGraphicsView(URect(0, 0, 4, 4), "none", nullptr), nullptr);
  made->setDrawDevice(nullptr);
  made->release();
  device->release();
}

TEST_F(Scripts, TheSkinCompilesItsScriptsOnceRunsOnLoadAndBindsScriptEvents) {
  auto* description = new UIDescription();
  UIDescriptionNode* scripts = description->getScripts();
  auto* onLoad = new UIScriptNode();
  // The name is what getScript looks for, and the text is what gets compiled.
  onLoad->setName("onLoad");
  onLoad->setText("answer");
  scripts->addChild(onLoad);
  auto* broken = new UIScriptNode();
  broken->setName("broken");
  broken->setText("no such program");
  scripts->addChild(broken);
  int32_t runs = 0;
  // Each run is counted, so compiling or binding a script can be told apart from running it.
  log().programs["answer"] = [&runs](TestScriptContext&, ScriptResult* result) {
    ++runs;
    if (result != nullptr) result->value.setInt64(42);
    return S_OK;
  };

  // The first request compiles the script and keeps it. The second gives the same object, and the
  // compile count stays at 1.
  CmObject* compiled = description->getScript("onLoad");
  ASSERT_NE(compiled, nullptr);
  EXPECT_TRUE(compiled->isClass("UIScript"));
  EXPECT_EQ(log().lastSourceName, "@onLoad");
  EXPECT_EQ(description->getScript("onLoad"), compiled);
  EXPECT_EQ(log().compileCalls, 1);
  EXPECT_EQ(description->getScript("broken"), nullptr);
  EXPECT_EQ(description->getScript("missing"), nullptr);
  // Runs the script named onLoad and answers the integer it set, 42.
  EXPECT_EQ(description->runOnLoad(), 42);
  EXPECT_EQ(runs, 1);

  // A "graphics" element of a template is the script view of its compiled script; naming a
  // script that does not compile makes nothing.
  struct NoValues : FControllerInterface {
    UValue* findValue(const char*) override { return nullptr; }
  } controller;
  // Both names exist in the skin, but only the first has a text that compiles, so only that one
  // may become a view.
  for (const auto& [scriptName, expected] : std::vector<std::pair<const char*, bool>>{{"onLoad", true}, {"broken", false}}) {
    SCOPED_TRACE(scriptName);
    auto* graphics = new UIGraphicsNode();
    graphics->script = scriptName;
    graphics->width = 30;
    graphics->height = 20;
    // The template node is handed over to the description, so the build below can refer to it
    // without owning it.
    description->getTemplates()->addChild(graphics);
    UIElementBuild build{UIWizard::instance(), *graphics, &controller, graphics->getRect()};
    UView* view = makeElementView(build);
    EXPECT_EQ(view != nullptr && view->isClass("UGraphicsView"), expected);
    if (view != nullptr) {
      // The width comes from the node's own rectangle, which is passed on in the build.
      EXPECT_EQ(view->getFrame().width(), 30);
      view->release();
    }
  }

  // "script:" names a script of the skin, "inline:" is compiled on the spot.
  UView button(URect(0, 0, 10, 10), "switch");
  // The place in the array is the event number. Events 0 and 1 get an executor; 2 names no script
  // of the skin, 3 does not compile, and the null entries bind nothing.
  const char* texts[UIEventRecord::kEventCount] = {"script:onLoad", "inline:answer", "script:missing",
                                                   "inline:nothing", nullptr, nullptr};
  bindSwitchEvents(button, texts, description, nullptr);
  UIEventCollection& events = UIEventCollection::instance();
  EXPECT_TRUE(events.getHandler(&button, 0) && events.getHandler(&button, 0)->isClass("UIScriptExecutor"));
  EXPECT_TRUE(events.getHandler(&button, 1) && events.getHandler(&button, 1)->isClass("UIScriptExecutor"));
  EXPECT_EQ(events.getHandler(&button, 2), nullptr);
  EXPECT_EQ(events.getHandler(&button, 3), nullptr);
  // Firing event 1 runs the inline script and takes the count from 1 to 2. Neither making the
  // graphics view nor binding the events had run anything.
  EXPECT_TRUE(events.fire(&button, 1));
  EXPECT_EQ(runs, 2);
  // The collection is shared and knows the button by its address, so the entry has to go before
  // the button does.
  events.removeView(&button);
  description->release();
}

// A plain test without the fixture: the hooks are installed but no shared script context is made,
// so each use of a script has to cope with its absence.
TEST(ScriptsWithoutEngine, NothingCompilesRunsOrBindsAndAGraphicsViewDrawsOnlyItsSubviews) {
  script_test::reset();
  installUIScriptHooks();
  ASSERT_EQ(UIScriptContext::getShared(), nullptr);
  auto* description = new UIDescription();
  auto* onLoad = new UIScriptNode();
  onLoad->setName("onLoad");
  onLoad->setText("answer");
  description->getScripts()->addChild(onLoad);
  // The program is there and would compile if asked for, so the compile count of 0 shows that the
  // engine was never reached.
  log().programs["answer"] = [](TestScriptContext&, ScriptResult*) { return S_OK; };
  EXPECT_EQ(description->getScript("onLoad"), nullptr);
  // With no compiled script to run, the answer is 0.
  EXPECT_EQ(description->runOnLoad(), 0);
  UView button(URect(0, 0, 10, 10), "switch");
  const char* texts[UIEventRecord::kEventCount] = {"script:onLoad", "inline:answer", nullptr, nullptr, nullptr, nullptr};
  bindSwitchEvents(button, texts, description, nullptr);
  // Neither kind of script text leaves a handler behind, so the button has no event entry at all.
  EXPECT_FALSE(UIEventCollection::instance().hasEvents(&button));
  EXPECT_EQ(log().compileCalls, 0);
  description->release();

  auto* device = new RecordingDrawDevice();
  // Built directly, because makeGraphicsView gives no view for a null script.
  UGraphicsView view(URect(0, 0, 20, 20), "plain", nullptr);
  view.addSubview(new MarkView(URect(0, 0, 5, 5), "mark"));
  view.setDrawDevice(device);
  view.draw(URect(0, 0, 20, 20));
  // The single call is the mark's rectangle; the view adds nothing of its own without a script.
  ASSERT_EQ(device->calls.size(), 1u);
  EXPECT_EQ(device->calls[0].rfind("fillRect", 0), 0u);
  // The view lives until the end of the test, so it lets go of the device before the device is
  // released.
  view.setDrawDevice(nullptr);
  device->release();
}

}  // namespace
