// A wrapped foreign object stored by class id and its own values, and brought back as a new
// object of the same class from the module that offers it.
#include "framework/runtime/CmDelegatingUnknownAttributes.h"

#include <gtest/gtest.h>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/IPersistentObject.h"
#include "platform/system/Module.h"
#include "tests/framework/runtime/component/ComponentTestSupport.h"

namespace {

// The id the tests create their object by; the module installed for the suite has to offer this
// class.
const FUID kSynthClass(0x5E1F0001, 0x11112222, 0x33334444, 0x55556666);

// The suite installs and loads one component module. Each test then starts with a fresh object
// that was given known values, and ends with a check that no object of the module is left alive.
class ForeignFormsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process-wide registry reads its modules from a folder of this run.
    const std::string components = testing_support::makeTempFolder("forms") + "/Components";
    const std::string module =
        component_test::installModule(component_test::componentModulePath(), components, "FormsSynth.so");
    // The suite holds its own load of the module until TearDownTestSuite, so the function looked
    // up in SetUp stays callable whatever the registry does with its load.
    resident = plat::sys::loadModule(module.c_str());
    // The folder has to be set before components are counted or created, since the test class
    // exists just in this run's folder.
    FComponentRegistry::instance()->setDefaultFolder(FNPath(components.c_str(), FPath::kFolder));
    FComponentRegistry::instance()->countComponents("Test Category");
  }
  static void TearDownTestSuite() { plat::sys::freeModule(resident); }

  void SetUp() override {
    // Stops before the symbol lookup if the module did not load.
    ASSERT_NE(resident, nullptr);
    liveObjects = reinterpret_cast<int32_t (*)()>(plat::sys::findSymbol(resident, "TestComponentLiveObjects"));
    object = FComponentRegistry::instance()->createInterface(kSynthClass, false);
    ASSERT_NE(object, nullptr);
    // Give the object values of its own through its persistence face.
    CmRef<FAttributes> values(new FAttributes);
    values->setInt64("level", 42);
    values->setString("label", "changed");
    void* persistence = nullptr;
    // A successful query hands out a reference of its own, which is why the interface is released
    // again below.
    ASSERT_EQ(object->queryInterface(IID_IPersistentObject, &persistence), S_OK);
    EXPECT_EQ(static_cast<IPersistentObject*>(persistence)->loadAttributes(values->getAccess()), S_OK);
    static_cast<IPersistentObject*>(persistence)->release();
  }
  // The test's own reference goes first, then the module must count no live objects. This catches
  // a reference leaked by a form under test.
  void TearDown() override {
    if (object) object->release();
    EXPECT_EQ(liveObjects(), 0);
  }

  // The object's own values lie in a nested list named "ObjData", apart from the class id in the
  // outer list.
  static void expectSavedValues(FAttributes& list) {
    FAttributes* data = list.getAttributes("ObjData");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getInt64("level"), 42);
    EXPECT_STREQ(data->getString("label"), "changed");
  }

  static inline void* resident = nullptr;
  int32_t (*liveObjects)() = nullptr;
  IUnknown* object = nullptr;
};

TEST_F(ForeignFormsTest, AttributeFormRoundTrip) {
  CmRef<FAttributes> list(new FAttributes);
  ASSERT_TRUE(CmDelegatingUnknownForms::storeAttributes(object, *list));
  // Room for 32 hex digits and the NUL.
  char cid[33];
  kSynthClass.toString(cid);
  EXPECT_STREQ(list->getString("GUID"), cid);
  expectSavedValues(*list);

  IUnknown* restored = nullptr;
  ASSERT_TRUE(CmDelegatingUnknownForms::loadAttributes(restored, *list));
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored, object);
  // The original and the restored object are both alive, so loading made a second object and did
  // not hand out the first again.
  EXPECT_EQ(liveObjects(), 2);
  CmRef<FAttributes> again(new FAttributes);
  // Storing the restored object once more shows that the values reached the object itself and are
  // not just in the list it was loaded from.
  ASSERT_TRUE(CmDelegatingUnknownForms::storeAttributes(restored, *again));
  expectSavedValues(*again);

  // Loading over a held object gives that one back first.
  ASSERT_TRUE(CmDelegatingUnknownForms::loadAttributes(restored, *again));
  // Still two: the earlier restored object went away and a new one took its place. Without that
  // release the count would be 3.
  EXPECT_EQ(liveObjects(), 2);
  restored->release();
}

TEST_F(ForeignFormsTest, ArchiveFormRoundTrip) {
  FMemoryStream stream;
  {
    // The inner block ends the writer before the stream is read back.
    FObjectArchive writer(&stream, true);
    ASSERT_TRUE(CmDelegatingUnknownForms::storeToArchive(object, writer));
  }
  // Writing left the position at the end, so reading has to start over from the beginning.
  stream.seek(0, 0);
  FObjectArchive reader(&stream, false);
  IUnknown* restored = nullptr;
  ASSERT_TRUE(CmDelegatingUnknownForms::loadFromArchive(restored, reader));
  ASSERT_NE(restored, nullptr);
  CmRef<FAttributes> list(new FAttributes);
  ASSERT_TRUE(CmDelegatingUnknownForms::storeAttributes(restored, *list));
  // The same values must come through the archive as through the attribute form.
  expectSavedValues(*list);
  restored->release();
}

TEST_F(ForeignFormsTest, UnknownClassOrMissingStateFails) {
  CmRef<FAttributes> list(new FAttributes);
  list->setString("GUID", "00112233445566778899AABBCCDDEEFF");  // no component has this class
  // The test's single reference moves to restored, and object is cleared so that TearDown does not
  // release it a second time.
  IUnknown* restored = object;
  object = nullptr;
  EXPECT_FALSE(CmDelegatingUnknownForms::loadAttributes(restored, *list));
  EXPECT_EQ(restored, nullptr);  // the held object was given back
  EXPECT_EQ(liveObjects(), 0);

  // Text that is no id at all must fail as well, this time with nothing held beforehand.
  list->setString("GUID", "not an id");
  EXPECT_FALSE(CmDelegatingUnknownForms::loadAttributes(restored, *list));

  char cid[33];
  kSynthClass.toString(cid);
  list->setString("GUID", cid);  // a known class, but no "ObjData"
  EXPECT_FALSE(CmDelegatingUnknownForms::loadAttributes(restored, *list));
  // The test does not fix whether a failed load leaves an object behind. If it does, the object is
  // released here so that the count in TearDown comes to 0.
  if (restored) restored->release();

  // A plain IUnknown without the persistence face stores nothing.
  CmUID plain;
  EXPECT_FALSE(CmDelegatingUnknownForms::storeAttributes(&plain, *list));
  EXPECT_FALSE(CmDelegatingUnknownForms::storeAttributes(nullptr, *list));
}

}  // namespace
