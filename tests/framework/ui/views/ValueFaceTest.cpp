// The published faces of the values: their ids in COM byte order, and every slot of IValue, the
// string-list face and the menu-value face called through the table.
#include <gtest/gtest.h>


#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/common/ComSlots.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

// The second and third tests call values through their COM function tables, by slot number instead
// of by method name, so a moved or retyped entry shows up as a wrong result. The first compares
// the interface ids with their expected bytes and checks that the three IValue ids lead to one
// face. In the table tests the calls build on each other: a slot works on the state that earlier
// lines left, so their order matters.
TEST(ValueFaceTest, IdsInComByteOrder) {
  testing_support::expectIdsInComByteOrder({
      {&IID_IValueFirst, {0x80, 0xB7, 0x66, 0x04, 0x86, 0xA0, 0xD5, 0x11, 0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC}},
      {&IID_IValueSecond, {0x0C, 0xD8, 0x96, 0x79, 0x44, 0x0C, 0x21, 0x42, 0xBD, 0x9E, 0xA6, 0xD8, 0x79, 0xF3, 0x3A, 0x3E}},
      {&IID_IValueThird, {0xC6, 0xE2, 0x20, 0x52, 0x21, 0x45, 0x0E, 0x45, 0xAF, 0x23, 0x81, 0xAF, 0x28, 0xBD, 0x22, 0x08}},
      {&IID_IValueEditListener, {0x27, 0x58, 0x4E, 0xFD, 0x98, 0xC8, 0x06, 0x43, 0xB4, 0x9D, 0xF0, 0xB7, 0x8A, 0x80, 0xAF, 0x22}},
      {&IID_IValuePrecision, {0x00, 0x9E, 0xF7, 0x86, 0x90, 0x9B, 0x30, 0x4F, 0xAA, 0x21, 0x5F, 0xA9, 0xFE, 0x47, 0x24, 0xBE}},
      {&IID_IValueTransformHolder, {0xD0, 0x07, 0xA1, 0xAC, 0x5E, 0xC4, 0xF8, 0x49, 0xA7, 0xD3, 0xB5, 0x1B, 0xAB, 0x30, 0x31, 0x94}},
      {&IID_IStringListFace, {0x39, 0x58, 0x8E, 0xDF, 0x85, 0x0F, 0xC9, 0x49, 0x90, 0xCF, 0x06, 0x50, 0x35, 0x9F, 0x51, 0x76}},
      {&IID_IMenuValueFace, {0x25, 0x8B, 0x28, 0x26, 0x39, 0x9C, 0xDA, 0x43, 0x9C, 0x4C, 0xA1, 0x2D, 0xB6, 0x82, 0x16, 0x0E}},
      {&CID_UValue, {0x48, 0x92, 0x1A, 0x6F, 0x05, 0x4D, 0xA6, 0x48, 0x88, 0xFC, 0xF2, 0x6A, 0xAF, 0x46, 0xD3, 0x07}},
      {&CID_UMenuValue, {0x9E, 0x22, 0xE9, 0xEA, 0xA7, 0x58, 0xAC, 0x40, 0xA0, 0x51, 0xC4, 0xD7, 0x1B, 0x49, 0x6D, 0x5A}},
  });

  // The value starts with one reference and is a local. A successful queryInterface adds one,
  // which the release in the loop gives back, so the count must be 1 again at the end.
  UIntValue value(0, 1);
  for (const GUID* id : {&IID_IValueFirst, &IID_IValueSecond, &IID_IValueThird}) {
    void* face = nullptr;
    ASSERT_EQ(value.queryInterface(*id, &face), S_OK);
    EXPECT_EQ(face, static_cast<void*>(value.asIValue()));
    value.release();
  }
  EXPECT_EQ(value.getRefCount(), 1);
}

using testing_support::callSlot;

TEST(ValueFaceTest, EveryIValueSlotThroughTheTable) {
  RecordingController controller;
  UFloatDefValue value(0, 10, 2);
  value.setObject(&controller, 6, false);
  void* f = value.asIValue();
  char buffer[128];
  value.setFloat(1.5f);
  value.setPrecision(1);
  EXPECT_EQ(callSlot<uint32_t>(f, 1), 2u);  // addRef
  EXPECT_EQ(callSlot<uint32_t>(f, 2), 1u);  // release
  callSlot<HRESULT>(f, 3, buffer);
  EXPECT_STREQ(buffer, "1.5");
  callSlot<HRESULT>(f, 4, "3");
  EXPECT_FLOAT_EQ(value.getFloat(), 3.0f);
  EXPECT_EQ(callSlot<int32_t>(f, 5), 3);
  callSlot<HRESULT>(f, 6, 4);
  EXPECT_EQ(value.getValue(), 4);
  EXPECT_EQ(callSlot<int32_t>(f, 7), 0);
  EXPECT_EQ(callSlot<int32_t>(f, 8), 10);
  EXPECT_EQ(callSlot<int32_t>(f, 10), 2);  // value type; slot 9 binds a controller (below)
  EXPECT_EQ(callSlot<int32_t>(f, 11), 6);
  // Passing false sets the suppress flag. It is cleared again because the reset at slot 31 must
  // still reach the controller.
  callSlot<HRESULT>(f, 12, false);
  EXPECT_TRUE(value.getFlags() & UValue::kNotifySuppressed);
  callSlot<HRESULT>(f, 12, true);
  callSlot<HRESULT>(f, 13, false);
  EXPECT_FALSE(callSlot<bool>(f, 14));
  callSlot<HRESULT>(f, 13, true);
  callSlot<HRESULT>(f, 15, true);
  EXPECT_TRUE(callSlot<bool>(f, 16));
  callSlot<HRESULT>(f, 15, false);
  // With a null buffer the call only reports the space needed: three characters at precision 1
  // plus the terminator make 4.
  int32_t size = 0;
  callSlot<HRESULT>(f, 17, static_cast<char*>(nullptr), &size);
  EXPECT_EQ(size, 4);  // "4.0"
  // The false that ends the calls to slots 18, 19, 23 and 29 keeps the controller out of it: the
  // log checked below has three entries, none of them from these calls.
  callSlot<HRESULT>(f, 18, "5", false);
  callSlot<HRESULT>(f, 19, 6, false);
  callSlot<HRESULT>(f, 20, -2);
  callSlot<HRESULT>(f, 21, 20);
  EXPECT_EQ(value.getMin(), -2);
  EXPECT_EQ(value.getMax(), 20);
  EXPECT_FLOAT_EQ(callSlot<float>(f, 22), 6.0f);
  callSlot<HRESULT>(f, 23, 7.5f, false);
  EXPECT_FLOAT_EQ(callSlot<float>(f, 24), -2.0f);
  EXPECT_FLOAT_EQ(callSlot<float>(f, 25), 20.0f);
  // The range goes back to 0 to 10 while the value is 7.5, so the normalized reading is 7.5 / 10 =
  // 0.75, and writing 0.5 gives 0 + 0.5 * 10 = 5.
  callSlot<HRESULT>(f, 26, 0.0f);
  callSlot<HRESULT>(f, 27, 10.0f);
  EXPECT_FLOAT_EQ(callSlot<float>(f, 28), 0.75f);
  callSlot<HRESULT>(f, 29, 0.5f, false);
  EXPECT_FLOAT_EQ(value.getFloat(), 5.0f);
  EXPECT_EQ(callSlot<IUnknown*>(f, 30), static_cast<IUnknown*>(&controller));
  EXPECT_TRUE(callSlot<bool>(f, 31));
  EXPECT_FLOAT_EQ(value.getFloat(), 2.0f);
  EXPECT_TRUE(callSlot<bool>(f, 32, 4.0f));
  float fallback = 0;
  EXPECT_TRUE(callSlot<bool>(f, 33, &fallback));
  EXPECT_FLOAT_EQ(fallback, 4.0f);
  callSlot<HRESULT>(f, 35, 2, true);
  EXPECT_TRUE(callSlot<bool>(f, 34, 2));
  EXPECT_EQ(controller.log.size(), 3u) << "setText, setValue and the reset told the controller";
  // Unbinding comes last, since slot 30 and the log both need the controller bound.
  callSlot<HRESULT>(f, 9, static_cast<IValueController*>(nullptr), 0);
  EXPECT_EQ(value.getController(), nullptr);
}

TEST(ValueFaceTest, StringListAndMenuValueSlots) {
  UStringListValue list;
  void* f = nullptr;
  ASSERT_EQ(list.queryInterface(IID_IStringListFace, &f), S_OK);
  // Slots 0 to 2 belong to IUnknown, so the face's own methods start at 3.
  callSlot<HRESULT>(f, 3, "one");
  // The null ends the array, as the call passes no count.
  const char* const more[] = {"two", "three", nullptr};
  callSlot<HRESULT>(f, 4, more);
  EXPECT_TRUE(callSlot<bool>(f, 5, 0, "uno"));
  EXPECT_STREQ(callSlot<const char*>(f, 6, 0), "uno");
  // Three entries stand at indexes 0 to 2. This takes out the last one, which leaves the 2 that
  // slot 9 reports.
  EXPECT_TRUE(callSlot<bool>(f, 8, 2));
  EXPECT_EQ(callSlot<int32_t>(f, 9), 2);
  EXPECT_TRUE(callSlot<bool>(f, 10, "two"));
  callSlot<HRESULT>(f, 7);
  EXPECT_EQ(list.countItems(), 0);
  callSlot<uint32_t>(f, 2);

  UMenuValue menuValue;
  void* m = nullptr;
  ASSERT_EQ(menuValue.queryInterface(IID_IMenuValueFace, &m), S_OK);
  callSlot<HRESULT>(m, 3, true);
  EXPECT_TRUE(callSlot<bool>(m, 4));
  EXPECT_EQ(callSlot<IMenu*>(m, 5), menuValue.getMenu());
  callSlot<HRESULT>(m, 6);
  EXPECT_EQ(menuValue.getMax(), 0);
  callSlot<HRESULT>(m, 7);
  callSlot<uint32_t>(m, 2);
}

}  // namespace
}  // namespace values_test
