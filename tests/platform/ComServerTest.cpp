// The COM server helpers: class ids as text, factories, the live-object count and class
// registration in HKEY_CLASSES_ROOT.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

namespace {

using namespace plat::registry;

// Takes one class id through the COM server helpers: to text and back, through factories that
// create counted objects, and into the registry and out again. The live-object count is shared by
// the whole process, so the factory test compares against the value it found at its start. The
// id's bytes all differ, so a swapped field or byte would show in the text.
constexpr GUID kId = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(ComServer, ClassIdsRoundTripThroughText) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, plus the terminating zero.
  char text[39];
  plat::com::guidToString(kId, text);
  EXPECT_STREQ(text, "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  GUID back{};
  ASSERT_TRUE(plat::com::guidFromString(text, &back));
  EXPECT_TRUE(isEqualGUID(back, kId));
  // The braces may be left out and lower-case digits are accepted.
  ASSERT_TRUE(plat::com::guidFromString("12345678-9abc-def0-0123-456789abcdef", &back));
  EXPECT_TRUE(isEqualGUID(back, kId));
  // In order: empty, no closing brace, a digit that is not hex, a hyphen left out, and a character
  // after the closing brace.
  for (const char* bad : {"", "{12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEG}",
                          "{12345678-9ABC-DEF00123-456789ABCDEF}", "{12345678-9ABC-DEF0-0123-456789ABCDEF}x"})
    EXPECT_FALSE(plat::com::guidFromString(bad, &back)) << bad;
  char16_t* wide = nullptr;
  ASSERT_EQ(StringFromCLSID(kId, &wide), S_OK);
  EXPECT_EQ(std::u16string(wide), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  GUID fromWide{};
  EXPECT_EQ(CLSIDFromString(wide, &fromWide), S_OK);
  EXPECT_TRUE(isEqualGUID(fromWide, kId));
  // The wide text was allocated by StringFromCLSID and belongs to the caller. It is freed only
  // after CLSIDFromString has read it.
  CoTaskMemFree(wide);
  EXPECT_EQ(CLSIDFromString(u"{nonsense}", &fromWide), CO_E_CLASSSTRING);
}

// Reports its own birth and death to the server count, so the count shows whether a factory leaked
// or lost an object.
struct Thing final : IUnknown {
  plat::com::RefCount refs;
  Thing() { plat::com::serverObjectCreated(); }
  ~Thing() { plat::com::serverObjectDestroyed(); }
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!isEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *object = this;
    addRef();
    return S_OK;
  }
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override {
    // The count is copied first because refs is gone once the object deletes itself.
    const uint32_t left = refs.drop();
    if (!left) delete this;
    return left;
  }
};

TEST(ComServer, FactoriesCreateAndCountTheirObjects) {
  const int32_t before = plat::com::serverObjectCount();
  auto* factory = new plat::com::ClassFactory([](HRESULT* r) -> IUnknown* {
    *r = S_OK;
    return new Thing();
  });
  EXPECT_EQ(plat::com::serverObjectCount(), before + 1);
  IUnknown* thing = nullptr;
  Thing outer;
  // The stack object only serves as a non-null outer, which the factory must refuse. It must never
  // be released to zero, as release would delete it.
  EXPECT_EQ(factory->createInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&thing)), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->createInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&thing)), S_OK);
  IUnknown* other = nullptr;
  // The factory may make no lasting object here: the count of before + 3 below leaves no room for
  // one.
  EXPECT_EQ(factory->createInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  factory->lockServer(1);
  factory->release();
  EXPECT_EQ(plat::com::serverObjectCount(), before + 3);  // outer, thing and the lock
  thing->release();
  auto* none = new plat::com::ClassFactory(nullptr);
  EXPECT_EQ(none->createInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&other)), CLASS_E_CLASSNOTAVAILABLE);
  // Undoes the lock taken through the first factory, so locks belong to the server and not to one
  // factory. The count runs 3, 2 without thing, 3 with this factory, 2 unlocked, 1 after its
  // release.
  none->lockServer(0);
  none->release();
  EXPECT_EQ(plat::com::serverObjectCount(), before + 1);  // outer until the end of the test
}

TEST(ComServer, ClassesRegisterAndLeaveWithTheirWholeTree) {
  ASSERT_EQ(plat::com::registerInprocServer(kId, "Thing", "/opt/lib/thing.so"), S_OK);
  HKEY key = nullptr;
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, "CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\InprocServer32", &key),
            ERROR_SUCCESS);
  char value[64] = {};
  DWORD size = sizeof value, type = 0;
  // A null name reads the key's default value. size goes in as the buffer's capacity.
  ASSERT_EQ(queryValue(key, nullptr, &type, reinterpret_cast<uint8_t*>(value), &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "/opt/lib/thing.so");
  closeKey(key);
  // Adds sub-keys that the registration never made, so unregistering has to remove a tree of
  // unknown depth.
  ASSERT_EQ(createKey(HKEY_CLASSES_ROOT, "CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\A\\B\\C", &key), ERROR_SUCCESS);
  closeKey(key);
  EXPECT_EQ(plat::com::unregisterInprocServer(kId), S_OK);
  EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, "CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(plat::com::unregisterInprocServer(kId), S_OK);  // already gone
}

}  // namespace
