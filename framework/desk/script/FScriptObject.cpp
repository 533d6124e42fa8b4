/*
 * Gives scripts their view of the program: drawing, the current view, colours, skin bitmaps,
 * rectangles, timers, messages, the console and commands. Each class pairs a static descriptor,
 * which names its members and holds a creator, with handlers that pick the member by the numeric
 * id from that descriptor's tables. The engine calls a creator to get an object, then reaches it
 * through the property and invoke handlers, whose status says whether the access was handled.
 * Values cross over as tagged variants, so a handler tests the type bits before it reads the
 * union. Objects passed back as arguments are recognised by their descriptor's class name before
 * they are cast.
 */
#include "framework/desk/script/FScriptObject.h"

#include <cmath>
#include <cstring>

#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FConsole.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/desk/script/FScript.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/desk/windows/dialogs/UAlert.h"

namespace {
// Statuses for the engine, not results for the script: several handlers answer kHandled for a call
// they ignored, such as one with too few arguments.
constexpr int32_t kHandled = 0;
constexpr int32_t kNotHandled = 1;

// An array cannot have length zero, so a class without properties or methods passes one
// placeholder entry. Its count in the descriptor is therefore 1, not 0.
constexpr ScriptPropertyEntry kNoProperties[] = {{ScriptClassDescriptor::kPlaceholderId, "", 0}};
constexpr ScriptMethodEntry kNoMethods[] = {{ScriptClassDescriptor::kPlaceholderId, "", 0, 0}};

// Builds a descriptor whose counts come from the array sizes, so a table can grow without a second
// edit. The arrays are kept by pointer and must outlive the descriptor; the tables here have
// static storage.
template <size_t P, size_t M>
constexpr ScriptClassDescriptor describe(const char* name, ScriptClassDescriptor::Creator creator,
                                         const ScriptPropertyEntry (&properties)[P],
                                         const ScriptMethodEntry (&methods)[M]) {
  ScriptClassDescriptor d{};
  // The descriptor starts zeroed and copying stops one short of the buffer, so a name that is too
  // long is cut but still ends in a zero.
  for (size_t i = 0; name[i] != '\0' && i < sizeof d.name - 1; ++i) d.name[i] = name[i];
  d.creator = creator;
  d.propertyCount = static_cast<int32_t>(P);
  d.properties = properties;
  d.methodCount = static_cast<int32_t>(M);
  d.methods = methods;
  return d;
}

// Null arguments count as none, so a check of the count also covers the null pointer.
int32_t count(const ScriptArguments* arguments) { return arguments != nullptr ? arguments->count : 0; }
// Does no bounds check: the index must already be known to be below count(), which also rules out
// null arguments.
const VariantValue& argument(const ScriptArguments* arguments, int32_t index) { return arguments->values[index]; }

// The host context behind a call, or null when the call carries no engine context. Timers and
// consoles store the result, so they have to cope with a null host.
FScriptContext* hostOf(const ScriptArguments* arguments) {
  return arguments != nullptr && arguments->context != nullptr ? arguments->context->getHost() : nullptr;
}

// Drops the number when the caller passed no place for a result.
void setInteger(VariantValue* value, int64_t number) {
  if (value != nullptr) value->setInt64(number);
}

// An object handed to the engine: the primary pointer, which answers the script face on request.
void setObject(VariantValue* value, CmObject* object, bool owned) {
  // With no place to store it the object is not released either, so a caller giving away a
  // reference must handle a null value itself, as getSection does.
  if (value == nullptr) return;
  // The owned flag marks that the value carries a reference of its own; without it the reference
  // stays with whoever supplied the object.
  value->type = static_cast<uint16_t>(VariantValue::kInterface | (owned ? VariantValue::kOwned : 0));
  value->value.object = object;
}

// Hands the new object's first reference on to the caller of the creator.
IScriptObject* made(FScriptObject* object) { return object != nullptr ? object->face() : nullptr; }

// Finds the concrete object behind an interface pointer, or null if it has no script face or is of
// another class. T must be the class whose descriptor carries className, because the name
// comparison is all that justifies the static cast.
template <class T>
T* castByClass(IUnknown* object, const char* className) {
  if (object == nullptr) return nullptr;
  IScriptObject* face = nullptr;
  if (object->queryInterface(IID_ScriptObject119, reinterpret_cast<void**>(&face)) != S_OK || face == nullptr)
    return nullptr;
  const ScriptClassDescriptor* descriptor = face->getClass();
  T* found = descriptor != nullptr && std::strcmp(descriptor->name, className) == 0
                 ? static_cast<T*>(FScriptObject::fromFace(face))
                 : nullptr;
  // Gives back the reference queryInterface added. The pointer returned is thus borrowed and lasts
  // only as long as the caller's value keeps the object alive.
  face->release();
  return found;
}

IScriptObject* createPort(ScriptArguments*) { return made(new USDrawDevice()); }
IScriptObject* createView(ScriptArguments*) { return made(new USView()); }
IScriptObject* createScheme(ScriptArguments*) { return made(new USScheme()); }
IScriptObject* createSkin(ScriptArguments*) { return made(new USSkin()); }
IScriptObject* createAlert(ScriptArguments*) { return made(new USAlert()); }
IScriptObject* createApplication(ScriptArguments*) { return made(new USApplication()); }
IScriptObject* createConsole(ScriptArguments* arguments) { return made(new USConsole(hostOf(arguments))); }

// Optional arguments are the period and the function. A period that is zero or not a number leaves
// the default of 100, and a second argument that is not a function leaves onTimer at 0, which
// start refuses.
IScriptObject* createTimer(ScriptArguments* arguments) {
  auto* timer = new USTimer(hostOf(arguments));
  if (count(arguments) >= 1 && script::toNumber(argument(arguments, 0)) != 0)
    timer->period = script::toNumber(argument(arguments, 0));
  if (count(arguments) >= 2 && (argument(arguments, 1).type & script::kFunction) != 0)
    timer->onTimer = static_cast<uint32_t>(argument(arguments, 1).value.raw);
  return made(timer);
}

// Two arguments are a size at the origin, four are the edges: (30, 20) gives left 0, top 0, right
// 30, bottom 20. Any other count leaves the rectangle as default-constructed.
IScriptObject* createRect(ScriptArguments* arguments) {
  auto number = [arguments](int32_t index) { return script::toNumber(argument(arguments, index)); };
  URect rect;
  if (count(arguments) == 2) rect = URect(0, 0, number(0), number(1));
  if (count(arguments) == 4) rect = URect(number(0), number(1), number(2), number(3));
  return made(new USRect(rect));
}

// Missing arguments fall back one by one, so a call without any makes a 1 by 1 bitmap with 0 as
// the third value.
IScriptObject* createBitmap(ScriptArguments* arguments) {
  auto number = [arguments](int32_t index, int32_t absent) {
    return count(arguments) > index ? script::toNumber(argument(arguments, index)) : absent;
  };
  auto* bitmap = new UDIBitmap(UPointCoords{number(0, 1), number(1, 1)}, number(2, 0), nullptr);
  auto* object = new USBitmap(bitmap);
  // The wrapper took its own reference in its constructor; dropping the creation reference leaves
  // the wrapper as the only holder.
  bitmap->release();
  return made(object);
}

// The first number of each entry is the id the handlers below compare against, so renumbering an
// entry here means changing its handler too. For the port, the kNeeded array is indexed by the
// same ids.
constexpr ScriptMethodEntry kPortMethods[] = {
    {0, "lineTo", 2, 0}, {1, "moveTo", 2, 0}, {2, "setPen", 1, 0}, {3, "drawString", 3, 0}, {4, "drawBitmap", 3, 0}};
constexpr ScriptPropertyEntry kViewProperties[] = {{0, "title", 0}, {1, "width", 0}, {2, "height", 0}};
constexpr ScriptMethodEntry kSchemeMethods[] = {{0, "getColor", 1, 0}};
constexpr ScriptMethodEntry kSkinMethods[] = {{0, "getBitmap", 1, 0}, {1, "addBitmap", 2, 0}};
constexpr ScriptPropertyEntry kBitmapProperties[] = {{0, "width", 0}, {1, "height", 0}};
constexpr ScriptMethodEntry kBitmapMethods[] = {{0, "getSection", 1, 0}};
constexpr ScriptPropertyEntry kRectProperties[] = {{0, "left", 0},  {1, "top", 0},   {2, "right", 0},
                                                   {3, "bottom", 0}, {4, "width", 0}, {5, "height", 0}};
constexpr ScriptMethodEntry kRectMethods[] = {{0, "set", 4, 0}};
constexpr ScriptPropertyEntry kTimerProperties[] = {{0, "period", 0}, {1, "onTimer", 0}};
constexpr ScriptMethodEntry kTimerMethods[] = {{0, "start", 0, 0}, {1, "kill", 0, 0}};
constexpr ScriptMethodEntry kAlertMethods[] = {{0, "warn", 1, 0}};
constexpr ScriptMethodEntry kConsoleMethods[] = {{0, "print", 1, 0}};
constexpr ScriptPropertyEntry kApplicationProperties[] = {{0, "name", 0}, {1, "version", 0}};
constexpr ScriptMethodEntry kApplicationMethods[] = {{0, "command", 3, 0}};

// Filled from the scheme's name tables on first use, which are the scheme's to name.
ScriptPropertyEntry schemeProperties[] = {{0, "", 0}, {16, "", 0}};
}  // namespace

// --- Helpers ---------------------------------------------------------------------------------------

int32_t script::toNumber(const VariantValue& value) {
  // Keeps only the low 32 bits of a wider integer: 0x100000005 becomes 5.
  if ((value.type & VariantValue::kInt64) != 0) return static_cast<int32_t>(value.value.integer);
  // Truncates toward zero, so -2.7 becomes -2 rather than -3.
  if ((value.type & VariantValue::kDouble) != 0) return static_cast<int32_t>(std::trunc(value.value.real));
  return 0;
}

const char* script::toText(const VariantValue& value) {
  return (value.type & VariantValue::kText) != 0 ? value.value.text : nullptr;
}

// Moves each 8-bit channel into the high byte of a 16-bit one. For 0x00112233 red becomes 0x3300,
// green 0x2200 and blue 0x1100; the top byte of the integer is ignored.
UColor script::colorFromInteger(int32_t value) {
  const auto c = static_cast<uint32_t>(value);
  return UColor(static_cast<uint16_t>((c << 8) & 0xFFFF), static_cast<uint16_t>(c & 0xFF00),
                static_cast<uint16_t>((c >> 8) & 0xFF00));
}

// Only the whole part of each channel counts: a fraction would spill into the next channel.
int32_t script::integerFromColor(const UColor& color) {
  // The reverse of colorFromInteger: red 0x3300, green 0x2200 and blue 0x1100 give 0x00112233.
  // With green at 0x22FF, the mask keeps the FF out of the red byte.
  return static_cast<int32_t>((color.getRed() >> 8) | (color.getGreen() & 0xFF00u) |
                              (static_cast<uint32_t>(color.getBlue() & 0xFF00u) << 8));
}

// --- Base --------------------------------------------------------------------------------------------

HRESULT FScriptObject::queryInterface(const GUID& iid, void** object) {
  // The cast matters: IScriptObject is a second base with its own address inside the object, so
  // storing plain this through the untyped pointer would give callers the wrong table of
  // functions.
  if (object != nullptr && isEqualGUID(iid, IID_ScriptObject119)) {
    *object = static_cast<IScriptObject*>(this);
    addRef();
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

// Only valid for a face that belongs to an FScriptObject, since the static cast checks nothing.
// castByClass compares the class name first.
FScriptObject* FScriptObject::fromFace(IScriptObject* face) { return static_cast<FScriptObject*>(face); }

// These defaults serve the classes that leave out a handler; setting a property on an application
// object, for example, ends here as not handled.
int32_t FScriptObject::setProperty(int8_t, const VariantValue*, void*) { return kNotHandled; }
int32_t FScriptObject::getProperty(int8_t, VariantValue*, void*) { return kNotHandled; }
int32_t FScriptObject::invoke(int8_t, ScriptArguments*, VariantValue*) { return kNotHandled; }

// The name must stay equal to the one in the class's descriptor, or every cast returns null. The
// result is borrowed.
USBitmap* castScriptBitmap(IUnknown* object) { return castByClass<USBitmap>(object, "Bitmap"); }
USRect* castScriptRect(IUnknown* object) { return castByClass<USRect>(object, "Rect"); }

// --- Port --------------------------------------------------------------------------------------------

const ScriptClassDescriptor USDrawDevice::descriptor = describe("Port", &createPort, kNoProperties, kPortMethods);

USDrawDevice::~USDrawDevice() { setDevice(nullptr); }

// Releases the old device and stores the new one without adding a reference, so the caller must
// own the reference it passes and not release it afterwards.
void USDrawDevice::setDevice(UDrawDevice* value) {
  if (device != nullptr) device->release();
  device = value;
}

int32_t USDrawDevice::invoke(int8_t id, ScriptArguments* arguments, VariantValue*) {
  // A port without a device reports every call as not handled, whereas a bad id or too few
  // arguments on a live port is handled and draws nothing.
  if (device == nullptr) return kNotHandled;
  static constexpr int32_t kNeeded[] = {2, 2, 1, 3, 3};
  // The range test has to come first, as it guards the index into kNeeded.
  if (id < 0 || id > 4 || count(arguments) < kNeeded[id]) return kHandled;
  auto number = [arguments](int32_t index) { return script::toNumber(argument(arguments, index)); };
  switch (id) {
    case 0: device->lineTo(UPointCoords{number(0), number(1)}); break;
    case 1: device->moveTo(UPointCoords{number(0), number(1)}); break;
    case 2: device->setPen(UPen(script::colorFromInteger(number(0)))); break;
    case 3: device->drawString(script::toText(argument(arguments, 0)), UPointCoords{number(1), number(2)}); break;
    case 4: {
      const VariantValue& first = argument(arguments, 0);
      // The type bit is tested before the union is read as an object, because a number or text
      // there would be taken for a pointer.
      USBitmap* bitmap = (first.type & VariantValue::kInterface) != 0 ? castScriptBitmap(first.value.object) : nullptr;
      if (bitmap != nullptr && bitmap->getBitmap() != nullptr)
        device->drawBitmapAt(bitmap->getBitmap(), UPointCoords{number(1), number(2)}, 3);
      break;
    }
    default: break;
  }
  return kHandled;
}

// --- View --------------------------------------------------------------------------------------------

const ScriptClassDescriptor USView::descriptor = describe("View", &createView, kViewProperties, kNoMethods);

// Once a view is set, an unknown id is still handled and leaves the value as it was.
int32_t USView::getProperty(int8_t id, VariantValue* value, void*) {
  if (view == nullptr) return kNotHandled;
  if (value == nullptr) return kHandled;
  if (id == 0) value->setText(view->getName());
  if (id == 1) value->setInt64(view->getWidth());
  if (id == 2) value->setInt64(view->getHeight());
  return kHandled;
}

// Only the title can be written. A value that is not text empties the view's name, and writes to
// width or height are accepted without effect.
int32_t USView::setProperty(int8_t id, const VariantValue* value, void*) {
  if (view == nullptr) return kNotHandled;
  if (id == 0) {
    const char* text = value != nullptr ? script::toText(*value) : nullptr;
    view->setName(text != nullptr ? text : "");
  }
  return kHandled;
}

// --- Scheme ------------------------------------------------------------------------------------------

const ScriptClassDescriptor& USScheme::getDescriptor() {
  // Built on the first call because the two names come from UScheme at run time. The descriptor
  // points at schemeProperties itself, so that array must stay in place for the life of the
  // program.
  static const ScriptClassDescriptor descriptor = [] {
    schemeProperties[0].name = UScheme::metricName(0);
    schemeProperties[1].name = UScheme::colorName(0);
    return describe("Scheme", &createScheme, schemeProperties, kSchemeMethods);
  }();
  return descriptor;
}

int32_t USScheme::getProperty(int8_t id, VariantValue* value, void*) {
  UScheme* scheme = UScheme::getDefault();
  // Ids 0 to 15 are metrics and those from 16 on are colours, up to kColorCount of them; id 18
  // reads colour 2.
  if (scheme == nullptr || id < 0 || id >= 16 + UScheme::kColorCount) return kNotHandled;
  if (id < 16)
    setInteger(value, scheme->getMetric(id));
  else
    setInteger(value, script::integerFromColor(scheme->getColor(id - 16)));
  return kHandled;
}

int32_t USScheme::setProperty(int8_t, const VariantValue*, void*) { return kNotHandled; }

int32_t USScheme::invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) {
  UScheme* scheme = UScheme::getDefault();
  if (id != 0 || scheme == nullptr || count(arguments) < 1) return kNotHandled;
  const char* name = script::toText(argument(arguments, 0));
  if (name == nullptr || *name == '\0') return kNotHandled;
  UColor color;
  // An unknown colour name still counts as handled and yields the default-constructed colour.
  if (!scheme->findSkinColor(name, color)) color = UColor();
  setInteger(result, script::integerFromColor(color));
  return kHandled;
}

// --- Skin --------------------------------------------------------------------------------------------

const ScriptClassDescriptor USSkin::descriptor = describe("Skin", &createSkin, kNoProperties, kSkinMethods);

USSkin::~USSkin() { emptyCache(); }

// Empties the member before the first release, so code that reaches the cache during a release
// finds it empty and not full of entries already let go.
void USSkin::emptyCache() {
  std::map<std::string, USBitmap*> gone;
  gone.swap(cache);
  for (auto& entry : gone) entry.second->release();
}

void USSkin::descriptionReloaded() { emptyCache(); }

int32_t USSkin::invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) {
  UIWizard* wizard = UIWizard::getActive();
  UIDescription* description = wizard != nullptr ? wizard->getDescription() : nullptr;
  const char* name = count(arguments) >= 1 ? script::toText(argument(arguments, 0)) : nullptr;
  // Both methods take a name first, so this one check serves them both.
  if (name == nullptr || *name == '\0') return kNotHandled;
  if (id == 0) {
    // A cached bitmap is answered even when no skin is active. A failed lookup is not remembered,
    // so the same name is tried again on the next call.
    auto found = cache.find(name);
    if (found == cache.end()) {
      UBitmap* bitmap = description != nullptr ? description->getBitmap(name, true) : nullptr;
      if (bitmap == nullptr) return kNotHandled;
      found = cache.emplace(name, new USBitmap(bitmap)).first;
    }
    // Passed without the owned flag: the cache keeps its reference until emptyCache. The same name
    // gives the same wrapper object until then.
    setObject(result, found->second, false);
    return kHandled;
  }
  // Unlike getBitmap, adding needs an active skin description, since the new node goes into its
  // resources.
  if (id == 1 && count(arguments) >= 2 && description != nullptr) {
    const VariantValue& second = argument(arguments, 1);
    USBitmap* bitmap = (second.type & VariantValue::kInterface) != 0 ? castScriptBitmap(second.value.object) : nullptr;
    if (bitmap == nullptr || bitmap->getBitmap() == nullptr) return kNotHandled;
    auto* node = new UIBitmapNode();
    node->setName(name);
    node->setLoaded(bitmap->getBitmap());
    description->getResources()->insertSorted(node);
    return kHandled;
  }
  return kNotHandled;
}

// --- Bitmap ------------------------------------------------------------------------------------------

const ScriptClassDescriptor USBitmap::descriptor = describe("Bitmap", &createBitmap, kBitmapProperties, kBitmapMethods);

// A null bitmap is allowed; the object then reports its properties and methods as not handled.
USBitmap::USBitmap(UBitmap* bitmap) : bitmap(bitmap) {
  if (bitmap != nullptr) bitmap->addRef();
}

USBitmap::~USBitmap() {
  if (bitmap != nullptr) bitmap->release();
}

int32_t USBitmap::getProperty(int8_t id, VariantValue* value, void*) {
  if (bitmap == nullptr) return kNotHandled;
  if (id == 0) setInteger(value, bitmap->getWidth());
  if (id == 1) setInteger(value, bitmap->getHeight());
  return kHandled;
}

int32_t USBitmap::invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) {
  if (id != 0 || bitmap == nullptr || count(arguments) < 1) return kNotHandled;
  const VariantValue& first = argument(arguments, 0);
  USRect* rect = (first.type & VariantValue::kInterface) != 0 ? castScriptRect(first.value.object) : nullptr;
  // Refuses an empty rectangle before asking for a section, so the script sees the call as not
  // handled.
  if (rect == nullptr || rect->rect.isEmpty()) return kNotHandled;
  UBitmap* section = bitmap->createSubBitmap(rect->rect);
  if (section == nullptr) return kNotHandled;
  auto* object = new USBitmap(section);
  // The new wrapper holds its own reference to the section, so the one from createSubBitmap is
  // given back.
  section->release();
  // The wrapper's first reference goes to the result. With no result to take it, it is released
  // here, or the object would leak.
  if (result != nullptr)
    setObject(result, object, true);
  else
    object->release();
  return kHandled;
}

// --- Rect --------------------------------------------------------------------------------------------

const ScriptClassDescriptor USRect::descriptor = describe("Rect", &createRect, kRectProperties, kRectMethods);

int32_t USRect::getProperty(int8_t id, VariantValue* value, void*) {
  // Width and height are worked out from the edges on each read: left 10 and right 110 give a
  // width of 100. An unknown id leaves the value unchanged.
  const int32_t values[] = {rect.left, rect.top, rect.right, rect.bottom, rect.right - rect.left, rect.bottom - rect.top};
  if (id >= 0 && id < 6) setInteger(value, values[id]);
  return kHandled;
}

// Setting a width or height moves the right or bottom edge and leaves the origin alone: with left
// 10, a width of 50 puts right at 60. Setting left or top moves just that edge, so the size
// changes. Edges are not put in order, and a missing value counts as 0.
int32_t USRect::setProperty(int8_t id, const VariantValue* value, void*) {
  const int32_t number = value != nullptr ? script::toNumber(*value) : 0;
  switch (id) {
    case 0: rect.left = number; break;
    case 1: rect.top = number; break;
    case 2: rect.right = number; break;
    case 3: rect.bottom = number; break;
    case 4: rect.right = rect.left + number; break;
    case 5: rect.bottom = rect.top + number; break;
    default: break;
  }
  return kHandled;
}

int32_t USRect::invoke(int8_t id, ScriptArguments* arguments, VariantValue*) {
  // All four edges are replaced together; with fewer arguments the rectangle stays as it was.
  if (id == 0 && count(arguments) >= 4) {
    auto number = [arguments](int32_t index) { return script::toNumber(argument(arguments, index)); };
    rect = URect(number(0), number(1), number(2), number(3));
  }
  return kHandled;
}

// --- Timer -------------------------------------------------------------------------------------------

const ScriptClassDescriptor USTimer::descriptor = describe("Timer", &createTimer, kTimerProperties, kTimerMethods);

USTimer::~USTimer() { stop(); }

// Does nothing on a timer that is not running, so kill, a failed tick and the destructor can all
// call it.
void USTimer::stop() {
  if (timer == nullptr) return;
  CmObject* entry = timer;
  // Cleared before the controller is called, so the timer already counts as stopped if anything
  // comes back to it meanwhile.
  timer = nullptr;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->stopTimer(entry);
}

int32_t USTimer::getProperty(int8_t id, VariantValue* value, void*) {
  if (value == nullptr) return kHandled;
  if (id == 0) value->setInt64(period);
  if (id == 1) {
    // The type and raw handle are written directly below, so whatever the value held is cleared
    // first.
    value->clear();
    value->type = script::kFunction;
    value->value.raw = onTimer;
  }
  return kHandled;
}

int32_t USTimer::setProperty(int8_t id, const VariantValue* value, void*) {
  // A period of zero, or a value that is not a number, is ignored. The period is passed on only at
  // start, so a change while running takes effect at the next start.
  if (id == 0 && value != nullptr && script::toNumber(*value) != 0) period = script::toNumber(*value);
  // Anything but a function clears the handler. A running timer is not stopped by that; its ticks
  // then call nothing.
  if (id == 1)
    onTimer = value != nullptr && (value->type & script::kFunction) != 0 ? static_cast<uint32_t>(value->value.raw) : 0;
  return kHandled;
}

int32_t USTimer::invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) {
  // The answer is 1 unless start finds no function assigned, which turns it into 0 below. Starting
  // a running timer changes nothing and also answers 1.
  setInteger(result, 1);
  if (id == 0 && timer == nullptr) {
    if (onTimer != 0) {
      if (UControllerFacade* controller = UControllerFacade::get()) timer = controller->startTimer(this, 0, period);
    } else {
      // The calling context is preferred for the message, with the host's as fallback; without
      // either the message is dropped.
      IScriptContext* engine = arguments != nullptr ? arguments->context : nullptr;
      if (engine == nullptr && host != nullptr) engine = host->getEngineContext();
      if (engine != nullptr) engine->print("Timer::onTimer not assigned!", 0);
      setInteger(result, 0);
    }
  }
  if (id == 1) stop();
  return kHandled;
}

int32_t USTimer::handleMessage(FMessage& message) {
  // Returns 0 for other messages, and 1 for a tick even if no function could be called.
  if (!message.isMessage("Timer")) return 0;
  IScriptContext* engine = host != nullptr ? host->getEngineContext() : nullptr;
  if (engine != nullptr && onTimer != 0) {
    ScriptArguments none;
    none.context = engine;
    ScriptResult result(defaultMemoryAllocator);
    const bool called = engine->callFunction(0, onTimer, &none, &result) == S_OK;
    // The script must ask for the next tick with a non-zero integer: 1 keeps the timer going,
    // while 0, a float 1.0 or a failed call stops it.
    const bool goOn = called && (result.value.type & VariantValue::kInt64) != 0 && result.value.value.integer != 0;
    // The result is cleared only after goOn has been worked out from it.
    result.clear();
    if (!goOn) stop();
  }
  return 1;
}

// --- Alert, console, application ----------------------------------------------------------------------

const ScriptClassDescriptor USAlert::descriptor = describe("Alert", &createAlert, kNoProperties, kAlertMethods);

// Needs exactly one argument, a text that is not empty; anything else shows no message and still
// counts as handled.
int32_t USAlert::invoke(int8_t id, ScriptArguments* arguments, VariantValue*) {
  const char* text = id == 0 && count(arguments) == 1 ? script::toText(argument(arguments, 0)) : nullptr;
  if (text != nullptr && *text != '\0') UAlert::notify(text);
  return kHandled;
}

const ScriptClassDescriptor USConsole::descriptor = describe("Console", &createConsole, kNoProperties, kConsoleMethods);

int32_t USConsole::invoke(int8_t id, ScriptArguments* arguments, VariantValue*) {
  const char* text = id == 0 && count(arguments) == 1 ? script::toText(argument(arguments, 0)) : nullptr;
  // The host may be null, and its console may be detached at any time, so both are checked on each
  // print.
  if (text != nullptr && *text != '\0' && host != nullptr && host->getConsole() != nullptr) host->getConsole()->write(text);
  return kHandled;
}

const ScriptClassDescriptor USApplication::descriptor =
    describe("Application", &createApplication, kApplicationProperties, kApplicationMethods);

int32_t USApplication::getProperty(int8_t id, VariantValue* value, void*) {
  UApplication* application = UApplication::instance;
  if (application == nullptr) return kNotHandled;
  if (value != nullptr && id == 0) value->setText(application->getName());
  if (value != nullptr && id == 1) value->setText(application->getInfoText());
  return kHandled;
}

// Takes a category, a command name and an optional flag, and answers 1 when the command manager
// returns S_OK, else 0. A missing or empty name is not handled, so no result is set.
int32_t USApplication::invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) {
  if (id != 0 || count(arguments) < 2) return kNotHandled;
  const char* category = script::toText(argument(arguments, 0));
  const char* name = script::toText(argument(arguments, 1));
  if (category == nullptr || *category == '\0' || name == nullptr || *name == '\0') return kNotHandled;
  bool execute = true;
  if (count(arguments) >= 3) {
    const VariantValue& third = argument(arguments, 2);
    // Only an integer 0 turns the call into a query of whether the command could fire. A float
    // 0.0, a text or an absent third argument still fires it.
    execute = !((third.type & VariantValue::kInt64) != 0 && third.value.integer == 0);
  }
  ICommandManager* commands = GCommandManager::instance().getInterface();
  const HRESULT answer = execute ? commands->fireCommand(category, name) : commands->canFireCommand(category, name);
  setInteger(result, answer == S_OK ? 1 : 0);
  return kHandled;
}
