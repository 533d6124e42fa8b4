// Component descriptions: matching by category, name and class id, and creation.
#include "framework/runtime/FComponentDescription.h"

#include <atomic>
#include <string>

#include "framework/runtime/FNPath.h"
#include "platform/system/ModulePath.h"

namespace {
// Settings of the build: the maker's contact addresses for built-in components.
constexpr const char* kMakerName = "Quillmark Media Technologies";
constexpr const char* kMakerUrl = "https://www.quillmark.example/";
constexpr const char* kMakerEmail = "support@quillmark.example";

std::atomic<int32_t> serialCounter{0};

int32_t sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
}  // namespace

FComponentDescription::FComponentDescription(const char* categoryText, const char* nameText, Creator creatorFunction,
                                             int32_t cardinalityValue, const FUID* id)
    : creator(creatorFunction),
      cardinality(cardinalityValue),
      name(nameText ? nameText : ""),
      category(categoryText ? categoryText : "") {
  // Without an id, classID keeps its default value.
  if (id) classID = *id;
}

// Orders by category first and by name only within equal categories, so a sorted list keeps each
// category together. Objects of other classes fall back to the CmObject order.
int32_t FComponentDescription::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FComponentDescription")) return CmObject::compare(other);
  const auto* that = static_cast<const FComponentDescription*>(other);
  const int32_t byCategory = sign(category.compareString(that->category));
  if (byCategory) return byCategory;
  return sign(name.compareString(that->name));
}

const char* FComponentDescription::getVendor() const { return kMakerName; }
const char* FComponentDescription::getUrl() const { return kMakerUrl; }
const char* FComponentDescription::getEmail() const { return kMakerEmail; }

bool FComponentDescription::getModulePath(FNPath& out) const {
  // The address of a variable defined here serves to identify the binary that contains this code.
  // An empty answer leaves out untouched.
  const std::string file = plat::sys::moduleFilePath(reinterpret_cast<const void*>(&serialCounter));
  if (file.empty()) return false;
  out.setNativePath(file.c_str());
  out.setKind(FPath::kFile);
  return true;
}

CmStr FComponentDescription::getModuleName() const {
  FNPath path;
  if (!getModulePath(path)) return CmStr();
  return CmStr(path.getName().text());
}

CmObject* FComponentDescription::createInstance(CmObject* context) {
  if (!creator) return nullptr;
  CmObject* made = creator(context, this);
  // Set only after a creator has delivered an object; a failed attempt does not clear it again.
  if (made) available = true;
  return made;
}

int32_t FComponentDescription::getSerialNumber() {
  // -1 marks a description not yet numbered. Numbers are given on first request, not at
  // construction: fetch_add returns the old value, so the first description asked gets 0 + 1 = 1,
  // and later calls repeat it. Relaxed order is enough because the counter only has to give
  // distinct numbers and guards no other data.
  if (serialNumber == -1) serialNumber = serialCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  return serialNumber;
}
