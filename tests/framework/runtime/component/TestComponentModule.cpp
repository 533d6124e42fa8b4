// A loadable module for the component tests: a factory with two classes, objects that count
// themselves and keep one integer and one text through the persistence interface. Built
// without the framework, as a foreign module would be: it speaks only the interface records.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/runtime/FPluginFactory.h"
#include "framework/runtime/IPersistentObject.h"

// Offers a plug-in factory with a synth class and an effect class, and hands out small
// reference-counted objects that save and load a number and a text. A host enters through
// GetPluginFactory, reads the class records, then passes a class id and an interface id to
// createInstance. Two atomic counters run alongside: one follows the objects through their
// constructor and destructor, the other the references to the single static factory. The last two
// exports read them, so a test can compare the counts once the host has let go.
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::atomic<int32_t> liveObjects{0};
std::atomic<int32_t> factoryReferences{0};

// The attribute set's value record as it crosses the interface.
struct ValueRecord {
  uint16_t type;
  union {
    int64_t integer;
    double real;
    char* text;
    IUnknown* object;
    uint64_t raw;
  } value;
};
// Two bytes of type, six of padding and an eight-byte union make 16. The record is passed by cast
// as a VariantValue, so a changed size or field order would make the two sides read different
// bytes.
static_assert(sizeof(ValueRecord) == 16);
constexpr uint16_t kInteger = 1;
constexpr uint16_t kText = 4;

constexpr GUID kSynthClass = guidFromWords(0x5E1F0001, 0x11112222, 0x33334444, 0x55556666);
constexpr GUID kEffectClass = guidFromWords(0x5E1F0002, 0x11112222, 0x33334444, 0x55556666);

class TestObject final : public IPersistentObject {
 public:
  explicit TestObject(const GUID& cid) : cid(cid) { ++liveObjects; }
  ~TestObject() { --liveObjects; }

  HRESULT queryInterface(const GUID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPersistentObject)) {
      *out = static_cast<IPersistentObject*>(this);
      addRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return ++references; }
  uint32_t release() override {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT getClassID(uint8_t* out) override {
    if (!out) return E_INVALIDARG;
    std::memcpy(out, &cid, sizeof cid);
    return S_OK;
  }
  HRESULT saveAttributes(IAttributeAccess* attributes) override {
    if (!attributes) return E_INVALIDARG;
    ValueRecord number{kInteger, {}};
    number.value.integer = level;
    ValueRecord words{kText, {}};
    words.value.text = label;
    // The level goes first: if it is refused, S_FALSE comes back and the label is not offered.
    // Otherwise the label's own result is the answer.
    if (attributes->setValue("level", reinterpret_cast<VariantValue*>(&number)) != S_OK) return S_FALSE;
    return attributes->setValue("label", reinterpret_cast<VariantValue*>(&words));
  }
  HRESULT loadAttributes(IAttributeAccess* attributes) override {
    if (!attributes) return E_INVALIDARG;
    ValueRecord number{};
    // A missing level, or one of another type, ends the load before either field has changed.
    if (attributes->getValue("level", reinterpret_cast<VariantValue*>(&number)) != S_OK || number.type != kInteger)
      return S_FALSE;
    level = number.value.integer;
    ValueRecord words{};
    // The label is optional: without it the old text stays and the load still succeeds. At most 31
    // characters are copied, so the last byte stays zero and a longer text is cut but terminated.
    if (attributes->getValue("label", reinterpret_cast<VariantValue*>(&words)) == S_OK && (words.type & kText) &&
        words.value.text)
      std::strncpy(label, words.value.text, sizeof label - 1);
    return S_OK;
  }

  int64_t level = 7;
  char label[32] = "initial";

 private:
  GUID cid;
  // Starts at one for whoever creates the object; the release that reaches zero deletes it.
  std::atomic<uint32_t> references{1};
};

// Index 0 gives the synth and any other value the effect, so callers must check the range first.
void fillPlain(int32_t index, PluginClassInfo* info) {
  std::memset(info, 0, sizeof *info);
  const GUID& cid = index == 0 ? kSynthClass : kEffectClass;
  std::memcpy(info->cid, &cid, sizeof cid);
  info->cardinality = index == 0 ? 0 : 1;
  std::strcpy(info->category, "Test Category");
  std::strcpy(info->name, index == 0 ? "Test Synth" : "Test Effect");
}

class TestFactory final : public IPluginFactory2 {
 public:
  HRESULT queryInterface(const GUID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPluginFactory) ||
        isEqualGUID(iid, IID_IPluginFactory2)) {
      *out = static_cast<IPluginFactory2*>(this);
      addRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return static_cast<uint32_t>(++factoryReferences); }
  // Only counts: the factory is a static object, so nothing is deleted at zero.
  uint32_t release() override { return static_cast<uint32_t>(--factoryReferences); }

  // The flags stay zero unless the environment variable is set. atoi reads it as decimal, so "16"
  // gives 16 but "0x10" gives 0.
  HRESULT getFactoryInfo(PluginFactoryInfo* info) override {
    if (!info) return E_INVALIDARG;
    std::memset(info, 0, sizeof *info);
    std::strcpy(info->vendor, "Test Vendor");
    std::strcpy(info->url, "https://vendor.example/");
    std::strcpy(info->email, "mail@vendor.example");
    // Lets a test offer classes that may change between loads.
    if (const char* flags = std::getenv("VARNIX_TEST_COMPONENT_FLAGS")) info->flags = static_cast<uint32_t>(std::atoi(flags));
    return S_OK;
  }
  int32_t countClasses() override { return 2; }
  HRESULT getClassInfoAt(int32_t index, PluginClassInfo* info) override {
    if (!info || index < 0 || index > 1) return E_INVALIDARG;
    fillPlain(index, info);
    return S_OK;
  }
  HRESULT getClassInfoExAt(int32_t index, PluginClassInfoEx* info) override {
    if (!info || index < 0 || index > 1) return E_INVALIDARG;
    // Clearing has to come before the fields are filled, or it would wipe them; it also leaves the
    // effect's vendor empty.
    std::memset(info, 0, sizeof *info);
    fillPlain(index, info->plain());
    info->classFlags = 0x10u + static_cast<uint32_t>(index);
    std::strcpy(info->subCategories, "Instrument|Test");
    std::strcpy(info->version, "1.2.3");
    std::strcpy(info->sdkVersion, "SDK 2");
    // Only the synth names a vendor of its own.
    if (index == 0) std::strcpy(info->vendor, "Class Vendor");
    return S_OK;
  }
  HRESULT createInstance(const uint8_t* cid, const uint8_t* iid, void** out) override {
    if (!cid || !iid || !out) return E_INVALIDARG;
    *out = nullptr;
    GUID asked;
    std::memcpy(&asked, cid, sizeof asked);
    if (!isEqualGUID(asked, kSynthClass) && !isEqualGUID(asked, kEffectClass)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* object = new (std::nothrow) TestObject(asked);
    if (!object) return E_OUTOFMEMORY;
    GUID interfaceId;
    std::memcpy(&interfaceId, iid, sizeof interfaceId);
    // The new object holds one reference. A supported interface makes it two, and the release
    // below leaves one for the caller. An unsupported one leaves the result null, and the same
    // release takes the count from one to zero and deletes the object.
    const HRESULT result = object->queryInterface(interfaceId, out);
    object->release();
    return result;
  }
};

TestFactory factory;
}  // namespace

// The caller receives a reference of its own and has to release it, or the factory count stays
// above zero.
TEST_MODULE_EXPORT IPluginFactory* GetPluginFactory() {
  factory.addRef();
  return &factory;
}

// What the tests read to see that the framework gave back every reference.
TEST_MODULE_EXPORT int32_t TestComponentLiveObjects() { return liveObjects.load(); }
TEST_MODULE_EXPORT int32_t TestComponentFactoryReferences() { return factoryReferences.load(); }
