// The COM server: class objects, filter creation and its guard, unloading, property pages and
// registration in the settings store, in this process and through the built library.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dshow/FilterRegistration.h"
#include "platform/dshow/PropertyPage.h"
#include "platform/registry/Registry.h"
#include "tests/common/TestFolders.h"
#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

using namespace plat::registry;

std::string text(HKEY key, const char* name) {
  char value[512] = {};
  DWORD size = sizeof value, type = 0;
  if (queryValue(key, name, &type, reinterpret_cast<uint8_t*>(value), &size) != ERROR_SUCCESS) return "<none>";
  return value;
}

// The 39 bytes are the 38 characters of {8-4-4-4-12} hex digits with braces and dashes, plus the
// closing null.
std::string braced(const GUID& id) {
  char t[39];
  plat::com::guidToString(id, t);
  return t;
}

// Counts the direct subkeys only. A root that can't be opened counts as 0, so the checks after
// unregistering hold whether the emptied root key stays or goes.
int32_t softSynthCount() {
  HKEY root = nullptr;
  if (openKey(HKEY_CLASSES_ROOT, "MfxSoftSynths", &root) != ERROR_SUCCESS) return 0;
  KeyInfo info;
  queryInfoKey(root, &info);
  closeKey(root);
  return static_cast<int32_t>(info.subKeys);
}

// The fake's configuration and the server's instrument entry are both shared by the whole process.
// Each test therefore starts from a default configuration, and the fake entry is taken out again
// afterwards so that it doesn't reach into later suites.
struct Server : ::testing::Test {
  void SetUp() override {
    FakeInstrument::next = Config{};
    dxi::setInstrumentEntry(&FakeInstrument::entry);
  }
  void TearDown() override { dxi::setInstrumentEntry(nullptr); }
};

TEST_F(Server, RegisteringWritesTheFiltersSoftSynthKeyAndUnregisteringRemovesIt) {
  // Row 0 is the filter's class and row 1 its property page's; the tests below rely on that order.
  const dxi::ClassTemplate* table = dxi::classTable(nullptr);
  ASSERT_EQ(dxi::registerServer("/opt/lib/VarnixPlayer.so"), S_OK);
  // An exact count, so the settings store must hold no other soft synth when the test starts.
  EXPECT_EQ(softSynthCount(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, ("MfxSoftSynths\\" + braced(table[0].classId)).c_str(), &key), ERROR_SUCCESS);
  EXPECT_EQ(text(key, "Description"), table[0].name);
  EXPECT_EQ(text(key, "HelpFilePath"), "");
  EXPECT_EQ(text(key, "HelpFileTopic"), "");
  closeKey(key);
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, ("CLSID\\" + braced(table[1].classId) + "\\InprocServer32").c_str(), &key),
            ERROR_SUCCESS);
  EXPECT_EQ(text(key, nullptr), "/opt/lib/VarnixPlayer.so");
  closeKey(key);
  // The filter, and only the filter, has its entry among the DirectShow filters.
  const std::string filters = "CLSID\\" + braced(plat::dshow::CLSID_LegacyAmFilterCategory) + "\\Instance\\";
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, (filters + braced(table[0].classId)).c_str(), &key), ERROR_SUCCESS);
  EXPECT_EQ(text(key, "FriendlyName"), table[0].name);
  closeKey(key);
  EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, (filters + braced(table[1].classId)).c_str(), &key), ERROR_FILE_NOT_FOUND);

  HKEY sub = nullptr;
  // Puts keys two levels deep under the synth's own key. Unregistering has to remove the whole
  // tree: a delete that stops at a key with subkeys would leave the entry, and the count below
  // would be 1.
  ASSERT_EQ(createKey(HKEY_CLASSES_ROOT, ("MfxSoftSynths\\" + braced(table[0].classId) + "\\Extra\\Deeper").c_str(), &sub),
            ERROR_SUCCESS);
  closeKey(sub);
  EXPECT_EQ(dxi::unregisterServer(), S_OK);
  EXPECT_EQ(softSynthCount(), 0);
  EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, ("CLSID\\" + braced(table[0].classId)).c_str(), &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, (filters + braced(table[0].classId)).c_str(), &key), ERROR_FILE_NOT_FOUND);
}

// Runs in the middle of the outer createSynthFilter, which calls it as the instrument's entry, and
// asks for a second filter there. The inner call must return null. Handing on to the fake's entry
// afterwards lets the outer creation finish normally.
AEffect* nestedEntry(audioMasterCallback master) {
  HRESULT r = S_OK;
  IUnknown* inner = dxi::createSynthFilter(&r);
  EXPECT_EQ(inner, nullptr);
  return FakeInstrument::entry(master);
}

TEST_F(Server, ACreationInsideACreationGetsNone) {
  dxi::setInstrumentEntry(&nestedEntry);
  HRESULT r = E_FAIL;
  IUnknown* filter = dxi::createSynthFilter(&r);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(r, S_OK);
  filter->release();
}

TEST_F(Server, AnEntryWithoutInstrumentGivesNoFilter) {
  // Only this test's creation is affected, as SetUp replaces the configuration before the next
  // one.
  FakeInstrument::next.nothing = true;
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dxi::getClassObject(dxi::classTable(nullptr)[0].classId, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)),
            S_OK);
  IBaseFilter* filter = nullptr;
  // The class object is still handed out without an instrument; the failure appears only here, and
  // the out pointer must stay null.
  EXPECT_EQ(factory->createInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), E_UNEXPECTED);
  EXPECT_EQ(filter, nullptr);
  factory->release();
}

TEST_F(Server, ThePageClassMakesThePropertyPage) {
  const dxi::ClassTemplate* table = dxi::classTable(nullptr);
  EXPECT_EQ(table[1].name, table[0].name + " Editor");
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dxi::getClassObject(table[1].classId, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // Taken while the factory is held, so whatever the factory adds to the count is in both readings
  // and the difference is the page alone.
  const int32_t before = plat::com::serverObjectCount();
  IPropertyPage* page = nullptr;
  ASSERT_EQ(factory->createInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(plat::com::serverObjectCount(), before + 1) << "a page keeps the library loaded";
  IUnknown* other = nullptr;
  EXPECT_EQ(page->queryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  page->release();
  EXPECT_EQ(plat::com::serverObjectCount(), before);
  factory->release();
  // An interface's id serves as a class id that the table doesn't hold.
  EXPECT_EQ(dxi::getClassObject(IID_IUnknown, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            CLASS_E_CLASSNOTAVAILABLE);

  // The filter names its page by class id, which is how a host gets from the filter to the class
  // tested above. The array belongs to the caller, who frees it with CoTaskMemFree.
  Rig rig;
  CAUUID pages{};
  ASSERT_EQ(rig.filter->getPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_TRUE(isEqualGUID(pages.pElems[0], table[1].classId));
  CoTaskMemFree(pages.pElems);
  EXPECT_EQ(rig.filter->getPages(nullptr), E_POINTER);
}

// Takes the holds on the library away one by one: first the factory alone, then filter and lock
// without the factory, then the lock alone. The first check needs a count of zero, so an object
// leaked by an earlier test in the same process fails here.
TEST_F(Server, TheLibraryMayUnloadOnlyWhenEverythingIsReleased) {
  EXPECT_EQ(dxi::canUnloadNow(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dxi::getClassObject(dxi::classTable(nullptr)[0].classId, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(dxi::canUnloadNow(), S_FALSE);
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(factory->createInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
  // The lock is counted apart from the factory's references, so it outlasts the release on the
  // next line.
  factory->lockServer(1);
  factory->release();
  EXPECT_EQ(dxi::canUnloadNow(), S_FALSE);
  filter->release();
  EXPECT_EQ(dxi::canUnloadNow(), S_FALSE);
  factory = nullptr;
  plat::com::serverObjectDestroyed();  // the lock's end, as lockServer(0) on the factory would
  EXPECT_EQ(dxi::canUnloadNow(), S_OK);
}

// The built library in a folder of its own, with an edition file naming it "Synth".
TEST(DxiLibrary, ACopyWithItsOwnEditionRegistersItsNames) {
  const std::string folder = testing_support::makeTempFolder("dxi-lib");
  const std::string library = folder + "/VarnixPlayer.so";
  // The edition file has to lie beside the library, so the copy gets a folder where no other
  // edition file is found.
  std::filesystem::copy_file(VARNIX_PLAYER_LIBRARY, library);
  testing_support::writeFile(folder + "/vstpluginfo.xml",
                             "<VSTPluginInfo>\n"
                             "  <string name=\"effectName\" value=\"Synth\"/>\n"
                             "  <string name=\"effectAppName\" value=\"VarnixPlayer\"/>\n"
                             "  <string name=\"uniqueID\" value=\"VsS0\"/>\n"
                             "  <string name=\"CLSID\" value=\"{11111111-2222-3333-4444-555555555555}\"/>\n"
                             "  <string name=\"CLSID_Editor\" value=\"{11111111-2222-3333-4444-666666666666}\"/>\n"
                             "</VSTPluginInfo>\n");
  // RTLD_NOW resolves every function at once, so a missing symbol fails here with dlerror's text
  // instead of at a later call.
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using Call = HRESULT (*)();
  auto registerServer = reinterpret_cast<Call>(dlsym(module, "DllRegisterServer"));
  auto unregisterServer = reinterpret_cast<Call>(dlsym(module, "DllUnregisterServer"));
  auto canUnload = reinterpret_cast<Call>(dlsym(module, "DllCanUnloadNow"));
  ASSERT_TRUE(registerServer && unregisterServer && canUnload);
  ASSERT_EQ(registerServer(), S_OK);
  HKEY key = nullptr;
  // The test opens the keys with its own registry code, so this also shows that what the loaded
  // copy wrote can be read from outside it.
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-666666666666}", &key), ERROR_SUCCESS);
  // The page's name is the edition's effectName with " Editor" added: "Synth" gives "Synth
  // Editor".
  EXPECT_EQ(text(key, nullptr), "Synth Editor");
  closeKey(key);
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, "MfxSoftSynths\\{11111111-2222-3333-4444-555555555555}", &key), ERROR_SUCCESS);
  EXPECT_EQ(text(key, "Description"), "Synth");
  closeKey(key);
  ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", &key),
            ERROR_SUCCESS);
  // The path registered is the copy's own, not that of the library it was copied from.
  EXPECT_EQ(text(key, nullptr), library);
  closeKey(key);
  EXPECT_EQ(canUnload(), S_OK);
  // Must come before dlclose, after which the three function pointers are no longer valid. It also
  // clears the store for tests that count soft synths.
  EXPECT_EQ(unregisterServer(), S_OK);
  EXPECT_EQ(softSynthCount(), 0);
  dlclose(module);
}

}  // namespace
}  // namespace dxi_test
