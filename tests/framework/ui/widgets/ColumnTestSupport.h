// What the column tests share: the headless layer with controller and schemes, a dependent that
// records each change of a column list with the list's flags at that moment, and archive helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/widgets/UColumnList.h"
#include "tests/common/framework/VectorStream.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace column_test {

using ColumnBytes = std::vector<uint8_t>;

// Registers with the list while it lives.
class ColumnChangeRecorder final : public CmObject {
 public:
  explicit ColumnChangeRecorder(UColumnList& list) : list(list) { list.addDependent(this); }
  ~ColumnChangeRecorder() override { list.removeDependent(this); }
  void update(CmObject* changedObject, int32_t code) override {
    if (changedObject == &list) seen.push_back({code, list.getFlags(), list.getSortColumn()});
  }
  struct Change {
    int32_t code;
    uint16_t flags;
    int32_t sortColumn;
  };
  UColumnList& list;
  std::vector<Change> seen;
};

inline ColumnBytes columnOwnForm(const CmObject& object) {
  VectorStream stream;
  FObjectArchive archive(&stream, true);
  EXPECT_TRUE(object.storeToArchive(archive));
  return stream.bytes;
}

inline bool columnLoadOwnForm(CmObject& object, const ColumnBytes& bytes) {
  VectorStream stream(bytes);
  FObjectArchive archive(&stream, false);
  return object.loadFromArchive(archive);
}

// Reads one object by class; null (with the archive's error in `error`) when it fails.
inline CmRef<CmObject> columnReadByClass(const ColumnBytes& bytes, int32_t& error) {
  VectorStream stream(bytes);
  FObjectArchive archive(&stream, false);
  CmRef<CmObject> object(archive.readObject(nullptr));
  error = archive.getError();
  return object;
}

inline ColumnBytes columnWriteByClass(const CmObject& object) {
  VectorStream stream;
  FObjectArchive archive(&stream, true);
  EXPECT_TRUE(archive.writeObject(&object));
  return stream.bytes;
}

// "widths/numbers/visible" of every column in display order, e.g. "100#0+ 50#1-".
inline std::string describeColumns(const UColumnList& list) {
  std::string out;
  for (int32_t i = 0; i < list.getColumnCount(); ++i) {
    const UColumn* c = list.columnAt(i);
    if (!out.empty()) out += ' ';
    out += std::to_string(c->getWidth()) + "#" + std::to_string(c->getNumber()) + (c->isVisible() ? "+" : "-");
  }
  return out;
}

// "title:width" per column in display order, then + when visible and - when hidden.
inline std::string columnStates(const UColumnList& list) {
  std::string out;
  for (int32_t i = 0; i < list.getColumnCount(); ++i) {
    const UColumn* c = list.columnAt(i);
    out += std::string(out.empty() ? "" : " ") + c->getTitle() + ":" + std::to_string(c->getWidth()) +
           (c->isVisible() ? "+" : "-");
  }
  return out;
}

class ColumnsTest : public native_window_test::NativeWindowTest {
 protected:
  void TearDown() override {
    UCursor::releaseShared();
    native_window_test::NativeWindowTest::TearDown();
  }
};

}  // namespace column_test
