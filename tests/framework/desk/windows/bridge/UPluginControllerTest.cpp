// A component's controller, parameters, views, files and skin text as the framework takes them:
// the wrappers made once, the delegate's place, the answers to commands, the edits that reach the
// component, and every size a component reports taken as the outside data it is.
#include "framework/desk/windows/bridge/UPluginController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/UPresetListValue.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/desk/windows/bridge/UPlugFileSys.h"
#include "framework/desk/windows/bridge/UPlugView.h"
#include "framework/desk/windows/bridge/UPluginValue.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "tests/framework/desk/windows/bridge/FakeComponent.h"

namespace {

using bridge_test::FakeFiles;
using bridge_test::FakeView;
using bridge_test::ForeignObject;

// A parameter of a component; with `face` it offers that framework value's IValue as its own.
class FakeParameter : public ForeignObject<IPluginParameter> {
 public:
  // The face is kept as a bare pointer without a count, so whoever creates it must keep it alive
  // longer than the parameter.
  FakeParameter(int32_t min, int32_t max, UValue* face = nullptr) : min(min), max(max), face(face) {}
  // The IValue query counts on the face and not on the parameter, because the pointer handed out
  // belongs to the face and will be released through it. Without a face that query ends in
  // E_NOINTERFACE, which is how a plain parameter presents itself.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (face && isEqualGUID(iid, IID_IValueSecond)) {
      face->addRef();
      *object = face->asIValue();
      return S_OK;
    }
    if (isEqualGUID(iid, IID_IUnknown)) {
      addRef();
      *object = static_cast<IUnknown*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT getText(char* buffer) override {
    // A component that fills the whole buffer without a terminator.
    std::memset(buffer, 'x', IPluginParameter::kTextSize);
    return S_OK;
  }
  HRESULT setText(const char* text) override {
    calls.push_back(std::string("setText ") + text);
    return S_OK;
  }
  int32_t getValue() override { return value; }
  // Records the value exactly as it arrives and does no clamping of its own, so the range seen in
  // calls is the work of the wrapper.
  HRESULT setValue(int32_t v) override {
    calls.push_back("setValue " + std::to_string(v));
    value = v;
    return S_OK;
  }
  int32_t getMin() override { return min; }
  int32_t getMax() override { return max; }
  int32_t value = 0;
  int32_t min;
  int32_t max;
  UValue* face;
  std::vector<std::string> calls;
};

// A component's controller with every optional face, each switched on by its answer.
class FakeController final : public ForeignObject<IPluginController>,
                             public IPluginCommandHandler,
                             public IPluginViewFactory2,
                             public IAttributeState,
                             public IPluginSubControllers {
 public:
  // An optional face that is switched off leaves face null and ends in E_NOINTERFACE with a null
  // pointer. IUnknown is answered through the IPluginController base, since five bases make a
  // direct conversion ambiguous. The sub controllers are offered unconditionally.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    IUnknown* face = nullptr;
    if (isEqualGUID(iid, IID_IUnknown)) face = static_cast<IPluginController*>(this);
    if (commands && isEqualGUID(iid, IID_IPluginCommandHandler)) face = static_cast<IPluginCommandHandler*>(this);
    if (factory && isEqualGUID(iid, IID_IPluginViewFactory2)) face = static_cast<IPluginViewFactory2*>(this);
    if (!presetKind.empty() && isEqualGUID(iid, IID_IAttributeState)) face = static_cast<IAttributeState*>(this);
    if (isEqualGUID(iid, IID_IPluginSubControllers)) face = static_cast<IPluginSubControllers*>(this);
    *object = face;
    if (!face) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  // Counts each question before looking, found or not, so a test can tell a cached answer from a
  // repeated one. A hit carries a reference for the caller; a miss is S_FALSE with a null pointer,
  // which is not a failure code.
  HRESULT findParameter(const char* name, IUnknown** parameter) override {
    ++asked[name];
    auto it = parameters.find(name);
    *parameter = it == parameters.end() ? nullptr : it->second;
    if (*parameter) (*parameter)->addRef();
    return *parameter ? S_OK : S_FALSE;
  }
  // Writes one line per call, category and name joined by a slash, with "?" for a mere check and
  // "!" for a real run: "Edit/Copy?" against "Edit/Copy!".
  HRESULT interpret(const char* category, const char* name, bool checkOnly) override {
    interpreted.push_back(std::string(category) + "/" + name + (checkOnly ? "?" : "!"));
    return commandAnswer;
  }
  // The slot works both ways: it arrives holding the description and leaves holding the view. So
  // everything is read from the description before the slot is overwritten. The answer is S_OK
  // even when made is null, and a caller has to look at the pointer as well as the result.
  HRESULT createView(const char* name, PluginViewRect* rect, IUnknown** slot) override {
    auto* description = static_cast<IViewDescription*>(*slot);
    seenName = name;
    seenTitle = description->getTitle();
    // Passing -1 as the default lets the test tell an unreadable attribute from a colour or width
    // of zero.
    seenColour = description->getIntAttribute("color", -1);
    seenWidth = description->getIntAttribute("width", -1);
    seenRect = *rect;
    *slot = made;
    if (made) made->addRef();
    return S_OK;
  }
  HRESULT getPresetKind(char* name) override {
    // Copies at most 127 characters and fills the rest of those 127 bytes with zeros, so the
    // buffer must hold at least that many and a shorter kind ends up terminated.
    std::strncpy(name, presetKind.c_str(), 127);
    return S_OK;
  }
  HRESULT storeState(IUnknown*) override { return S_OK; }
  HRESULT restoreState(IUnknown*) override { return S_OK; }
  HRESULT findController(const char* name, IUnknown** controller) override {
    *controller = nullptr;
    if (std::string(name) != "Sub") return S_FALSE;
    // Counted only for the known name, so it tells how often the sub controller was really
    // fetched.
    ++subAsked;
    *controller = static_cast<IPluginController*>(&sub());
    ++sub().refs;
    return S_OK;
  }
  // Made on first use, because a controller cannot contain another of its own type by value. The
  // unique_ptr keeps the memory; the references handed out are only counted.
  FakeController& sub() {
    if (!child) child = std::make_unique<FakeController>();
    return *child;
  }
  // Overriding here sends a call made through any of the five bases to the one ForeignObject
  // counter, so refs is the total over all faces.
  uint32_t addRef() override { return ForeignObject::addRef(); }
  uint32_t release() override { return ForeignObject::release(); }
  // Takes the same base as the IUnknown answer in queryInterface, so both give the same pointer
  // for this object.
  IUnknown* unknown() { return static_cast<IPluginController*>(this); }

  std::map<std::string, IUnknown*> parameters;
  std::map<std::string, int32_t> asked;
  bool commands = false;
  HRESULT commandAnswer = S_OK;
  std::vector<std::string> interpreted;
  bool factory = false;
  // Not owned. The test sets it to choose what createView gives out, and null means the component
  // makes nothing.
  IUnknown* made = nullptr;
  std::string seenName, seenTitle;
  int32_t seenColour = 0, seenWidth = 0;
  PluginViewRect seenRect{};
  // Empty switches the IAttributeState face off.
  std::string presetKind;
  int32_t subAsked = 0;
  std::unique_ptr<FakeController> child;
};

// A framework controller that knows one value and makes one view.
class Delegate final : public FController {
 public:
  // Hands out the address of a member without adding a reference, so the delegate has to outlive
  // every use of the value.
  UValue* findValue(const char* name) override { return std::string(name) == "Known" ? &known : nullptr; }
  UView* createView(CmObject*, void*) override {
    ++viewsAsked;
    return new UView(URectCoords{0, 0, 1, 1}, "FromDelegate");
  }
  int32_t handleMessage(FMessage& message) override {
    seen.push_back(message.getId().text());
    // Seven differs from the 1 and -1 expected for the component's own answers, so it shows that
    // the delegate was reached.
    return 7;
  }
  UIntValue known{0, 1};
  int32_t viewsAsked = 0;
  std::vector<std::string> seen;
};

TEST(PluginController, ValuesAreWrappedOnceADelegateWinsAndAFrameworkValueIsBoundItself) {
  FakeController component;
  FakeParameter volume(0, 100);
  auto* own = new UIntValue(0, 5);
  component.parameters["Volume"] = &volume;
  component.parameters["Own"] = own;
  // The component could answer this name too, which makes the lookup below a real contest with the
  // delegate.
  component.parameters["Known"] = &volume;
  auto* controller = new UPluginController(component.unknown());
  Delegate delegate;
  controller->setDelegate(&delegate);

  UValue* first = controller->findValue("Volume");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isKindOf("UPluginValue"));
  EXPECT_EQ(controller->findValue("Volume"), first);
  EXPECT_EQ(component.asked["Volume"], 1) << "the component is asked once";
  EXPECT_EQ(controller->findValue("Known"), &delegate.known);
  // Zero shows that the delegate is tried before the component, not merely preferred afterwards.
  EXPECT_EQ(component.asked["Known"], 0);
  EXPECT_EQ(controller->findValue("Own"), own) << "a framework value is bound without a wrapper";
  EXPECT_EQ(controller->findValue("Missing"), nullptr);
  // One reference is the test's own and one is the wrapper's. The second lookup of the same name
  // added none.
  EXPECT_EQ(volume.refs, 2) << "the wrapper holds the parameter";
  controller->release();
  EXPECT_EQ(volume.refs, 1) << "and lets go with its controller";
  EXPECT_EQ(component.refs, 1);
  // This is the reference from new, which the test still holds after the controller has dropped
  // its own.
  own->release();
}

TEST(PluginController, CommandsAnswerByTheComponentsResultAndFallToTheDelegate) {
  FakeController component;
  component.commands = true;
  auto* controller = new UPluginController(component.unknown());
  Delegate delegate;
  controller->setDelegate(&delegate);
  struct Case {
    const char* id;
    HRESULT answer;
    int32_t expected;
  };
  // S_OK gives 1, a failure gives -1, and S_FALSE passes the command on to the delegate, hence 7.
  // The order matters: the checks after the loop read the first entry as a check and the last as a
  // run.
  for (const Case& c : {Case{"CanInterpret", S_OK, 1}, Case{"CanInterpret", E_FAIL, -1}, Case{"CanInterpret", S_FALSE, 7},
                        Case{"Interpret", S_OK, 1}, Case{"Interpret", E_FAIL, -1}}) {
    component.commandAnswer = c.answer;
    FMessage message(c.id);
    message.setObject("Action", new GAction("Edit", "Copy"), true);
    EXPECT_EQ(controller->handleMessage(message), c.expected) << c.id << " " << c.answer;
  }
  EXPECT_EQ(component.interpreted.front(), "Edit/Copy?");
  EXPECT_EQ(component.interpreted.back(), "Edit/Copy!");
  FMessage bare("CanInterpret");
  component.commandAnswer = S_OK;
  EXPECT_EQ(controller->handleMessage(bare), 1);
  EXPECT_EQ(component.interpreted.back(), "/?") << "a missing action is passed as empty texts";
  FMessage apply("Apply");
  EXPECT_EQ(controller->handleMessage(apply), 7) << "no apply face: the delegate";
  controller->release();
}

TEST(PluginController, EditsReachTheParameterOnlyWhenTheyChangeSomethingAndAParameterWithoutIValueKeepsItsRange) {
  FakeParameter plain(0, 10);
  plain.value = 4;
  auto* value = new UPluginValue(&plain, "Plain");
  value->setValue(4);
  EXPECT_TRUE(plain.calls.empty()) << "the current value calls nothing";
  value->setValue(40);
  EXPECT_EQ(plain.calls.back(), "setValue 10") << "clamped into the parameter's range";
  // Without an IValue the range belongs to the parameter, so a new minimum is ignored.
  value->setMin(3);
  EXPECT_EQ(value->getMin(), 0);
  // Half of the range 0 to 10 is 5. Had the minimum of 3 been taken, the middle would lie at 6.5
  // instead.
  value->setNormalized(0.5f);
  EXPECT_EQ(plain.value, 5) << "the base mapping over the parameter's range";
  CmStr text;
  value->toString(text);
  EXPECT_EQ(text.length(), IPluginParameter::kTextSize - 1) << "a full buffer is cut, terminated";
  value->release();

  // With its own IValue the parameter's face takes the edits.
  auto* face = new UIntValue(0, 20);
  // The parameter and its face both start with the range 0 to 20, so a later difference shows
  // which of them took an edit.
  FakeParameter rich(0, 20, face);
  auto* valued = new UPluginValue(&rich, "Rich");
  EXPECT_EQ(valued->getValueInterface(), face->asIValue());
  valued->setValue(12);
  EXPECT_EQ(face->getValue(), 12);
  EXPECT_TRUE(rich.calls.empty());
  valued->setMax(15);
  EXPECT_EQ(face->getMax(), 15);
  // The top of the range is now 15, so full scale gives 15 and not the 20 that the parameter
  // itself still reports.
  valued->setNormalized(1.0f);
  EXPECT_EQ(face->getValue(), 15);
  valued->release();
  // Only the test's reference is left, so the wrapper has given back what it took through the
  // query.
  EXPECT_EQ(face->getRefCount(), 1);
  face->release();
}

TEST(PluginController, TheListenerFacesTellTheValuesDependentsAndFindTheParameterByName) {
  FakeParameter parameter(0, 1);
  auto* value = new UPluginValue(&parameter, "Gate");
  void* face = nullptr;
  ASSERT_EQ(value->queryInterface(IID_IPluginValueListener, &face), S_OK);
  auto* listener = static_cast<IPluginValueListener*>(face);
  IUnknown* found = nullptr;
  EXPECT_EQ(listener->findObject("Gate", &found), S_OK);
  EXPECT_EQ(found, &parameter);
  EXPECT_EQ(listener->findObject("Other", &found), S_FALSE);
  // The pointer still held the parameter from the first search, so null here proves that a miss
  // clears it.
  EXPECT_EQ(found, nullptr);
  // The count stays at 1 whatever is asked through a face, which is why the test never releases
  // the faces it queried.
  EXPECT_EQ(listener->addRef(), 1u) << "the faces do not count";
  EXPECT_EQ(value->getRefCount(), 1);
  ASSERT_EQ(value->queryInterface(IID_IPluginValueUpdate, &face), S_OK);
  EXPECT_EQ(static_cast<IPluginValueUpdate*>(face)->update(1), S_OK);
  value->release();
}

TEST(PluginController, ViewsComeFromTheComponentFirstAndAFrameworkViewItMakesIsUsedItself) {
  FakeController component;
  component.factory = true;
  auto* controller = new UPluginController(component.unknown());
  Delegate delegate;
  controller->setDelegate(&delegate);
  UViewElement element(URectCoords{10, 20, 110, 70}, "Scope", "Scope title");
  element.setAttribute("color", "#ff8000");
  element.setAttribute("width", "junk");

  auto* ours = new UView(URectCoords{0, 0, 5, 5}, "Ours");
  component.made = ours;
  EXPECT_EQ(controller->createView(&element, nullptr), ours) << "no UPlugView around a framework view";
  EXPECT_EQ(component.seenName, "Scope");
  EXPECT_EQ(component.seenTitle, "Scope title");
  EXPECT_EQ(component.seenColour, 0xff8000);
  EXPECT_EQ(component.seenWidth, -1) << "junk reads as the default";
  EXPECT_EQ(component.seenRect.right, 110);
  EXPECT_EQ(delegate.viewsAsked, 0);
  // Two releases for two references: one the component added when it gave the view out, one from
  // new.
  ours->release();
  ours->release();

  FakeView native(true);
  component.made = static_cast<IPluginView2*>(&native);
  UView* hosted = controller->createView(&element, nullptr);
  ASSERT_NE(hosted, nullptr);
  EXPECT_TRUE(hosted->isKindOf("UPlugView"));
  // The hosted view is named after the element's title, not its name "Scope".
  EXPECT_STREQ(hosted->getName(), "Scope title");
  hosted->release();
  EXPECT_EQ(native.refs, 1);

  // The component still answers S_OK here, so the fallback has to depend on the empty slot.
  component.made = nullptr;
  UView* fallback = controller->createView(&element, nullptr);
  ASSERT_NE(fallback, nullptr);
  EXPECT_STREQ(fallback->getName(), "FromDelegate") << "the delegate only when the component makes nothing";
  fallback->release();
  controller->release();
}

TEST(PluginController, SubControllersAreMadeOnceAndPresetGivesTheListOfTheComponentsKind) {
  FakeController component;
  component.presetKind = "Scope Presets";
  auto* controller = new UPluginController(component.unknown());
  FControllerInterface* sub = controller->findController("Sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(controller->findController("Sub"), sub);
  // The count stays at 1 after two lookups, so the second came from the controller's own store.
  EXPECT_EQ(component.subAsked, 1);
  EXPECT_EQ(controller->findController("None"), nullptr);

  FControllerInterface* presets = controller->findController("Preset");
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(controller->findController("Preset"), presets);
  UValue* list = presets->findValue("preset list");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isKindOf("UPresetListValue"));
  // Compares the list pointers: the value must show the pool's shared list for that kind, not a
  // copy.
  EXPECT_EQ(static_cast<UPresetListValue*>(list)->getList(), FPresetPool::instance().getList("Scope Presets", false));
  controller->release();

  // With presetKind empty there is no IAttributeState face, and so no preset controller either.
  FakeController stateless;
  auto* other = new UPluginController(stateless.unknown());
  EXPECT_EQ(other->findController("Preset"), nullptr);
  other->release();
}

// --- Files and skin texts from a component ----------------------------------------------------------

TEST(PluginController, AComponentsFilesOpenForReadingOnlyAndEveryBadSizeGivesNoStream) {
  FakeFiles files;
  // The file system takes over this reference instead of adding its own: the count goes to 2 here
  // and is back at 1 once the system is released.
  files.addRef();
  auto* system = new UPlugFileSys(&files);
  FNPath path("/skins/scope/knob.png", FPath::kFile);
  EXPECT_TRUE(system->exists(path));
  EXPECT_EQ(system->openStream(path, FFileSystem::kWrite, nullptr), nullptr);
  FStream* stream = system->openStream(path, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(files.lastName, "/skins/scope/knob.png");
  EXPECT_EQ(system->getStreamSize(stream), 5);
  EXPECT_EQ(system->getFileSize(path), 5);
  EXPECT_TRUE(system->closeStream(stream));
  struct Case {
    int32_t reported;
    bool shortRead;
  };
  // Zero, a negative size and one byte above 256 MiB are refused for the size alone. The last case
  // reports a good size of 5 but delivers less, which must fail too.
  for (const Case& c : {Case{0, false}, Case{-4, false}, Case{(256 << 20) + 1, false}, Case{5, true}}) {
    files.reported = c.reported;
    files.shortRead = c.shortRead;
    EXPECT_EQ(system->openStream(path, FFileSystem::kRead, nullptr), nullptr) << c.reported << " " << c.shortRead;
  }
  system->release();
  EXPECT_EQ(files.refs, 1);
}

// A skin text source: it reports the sizes it is told to.
class FakeDescriptionSource : public ForeignObject<IPluginDescriptionSource> {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    IUnknown* face = nullptr;
    if (isEqualGUID(iid, IID_IPluginDescriptionSource)) face = this;
    // The files are an object of their own, so the addRef below counts on them and not on the
    // source.
    if (isEqualGUID(iid, IID_IPluginFileAccess)) face = &files;
    *object = face;
    if (!face) return E_NOINTERFACE;
    face->addRef();
    return S_OK;
  }
  HRESULT getController(int32_t, IUnknown** out) override {
    *out = static_cast<IPluginController*>(&controller);
    controller.addRef();
    return S_OK;
  }
  // Each output may be null, so a caller can ask for the size first and fetch the text in a second
  // call.
  HRESULT getDescription(int32_t, char* name, char* text, int32_t* size) override {
    if (name) {
      std::memset(name, 'n', IPluginDescriptionSource::kNameSize);  // unterminated
      std::memcpy(name, "Main", 4);
      name[4] = '\0';
    }
    if (size) *size = reported;
    // Copies the skin's real length whatever reported says, and adds no terminator. The buffer
    // must therefore hold at least that many bytes, and a wrong size has to be refused before the
    // text is asked for.
    if (text) std::memcpy(text, skin.data(), skin.size());  // as many bytes as it said
    return S_OK;
  }
  int32_t reported = 0;
  std::string skin = "<skin/>";
  FakeController controller;
  FakeFiles files;
};

// Builds views in code; records what it was given.
class RecordingBuilder final : public IDescriptionBuilder {
 public:
  CmObject* parse(const char* text, int32_t length) override {
    // Takes exactly length bytes, so a wrong length or trailing bytes would show up in parsed and
    // fail the comparison below.
    parsed = std::string(text, static_cast<size_t>(length));
    return parsed == "<skin/>" ? new CmObject : nullptr;
  }
  UView* build(CmObject*, const char* name, FControllerInterface* controller, FFileSystem* files) override {
    builtName = name;
    sawController = controller->getObject() && controller->getObject()->isKindOf("UPluginController");
    sawFiles = files && files->isKindOf("UPlugFileSys");
    FNPath path("knob.png", FPath::kFile);
    // Opening a stream during the build shows that the file system passed in really works, not
    // just that it has the right type.
    if (FStream* s = files->openStream(path, FFileSystem::kRead, nullptr)) {
      fileRead = true;
      files->closeStream(s);
    }
    return new UView(URectCoords{0, 0, 50, 50}, name);
  }
  std::string parsed, builtName;
  bool sawController = false, sawFiles = false, fileRead = false;
};

TEST(PluginController, ADescriptionBuildsThroughTheInstalledBuilderAndHostileSizesBuildNothing) {
  RecordingBuilder builder;
  // The builder lives on this test's stack, so the previous one is kept and put back at the end.
  IDescriptionBuilder* before = installDescriptionBuilder(&builder);
  FakeDescriptionSource source;
  source.reported = static_cast<int32_t>(source.skin.size());
  UView* view = createPluginView(&source, 0, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(builder.parsed, "<skin/>");
  EXPECT_EQ(builder.builtName, "Main");
  EXPECT_TRUE(builder.sawController);
  EXPECT_TRUE(builder.sawFiles);
  EXPECT_TRUE(builder.fileRead) << "the skin's files come from the component";
  view->release();
  EXPECT_EQ(source.controller.refs, 1) << "the controller went with the build";
  EXPECT_EQ(source.files.refs, 1);

  // The last size is one byte above 16 MiB. For each of them parsed must stay empty, which means
  // the refusal comes before the builder is called.
  for (int32_t size : {0, -1, (16 << 20) + 1}) {
    source.reported = size;
    builder.parsed.clear();
    EXPECT_EQ(createPluginView(&source, 0, nullptr), nullptr) << size;
    EXPECT_TRUE(builder.parsed.empty()) << size;
  }
  // A text shorter than it said is read up to its end, terminated.
  source.reported = 64;
  // Of the 64 bytes announced only 7 are written, and the builder must receive just those 7.
  view = createPluginView(&source, 0, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(builder.parsed, "<skin/>");
  view->release();
  source.skin = "not a skin";
  source.reported = static_cast<int32_t>(source.skin.size());
  EXPECT_EQ(createPluginView(&source, 0, nullptr), nullptr) << "no skin, no view";
  // The controller's reference is given back on the failing path as well.
  EXPECT_EQ(source.controller.refs, 1);
  installDescriptionBuilder(nullptr);
  // The skin is valid again and the size left at 10 is larger than its 7 bytes, which is accepted,
  // so the null result can only come from the absent builder.
  source.skin = "<skin/>";
  EXPECT_EQ(createPluginView(&source, 0, nullptr), nullptr) << "no builder installed";
  installDescriptionBuilder(before);
}

}  // namespace
