// Counting the machine's processors, the usable ones and the extra hardware threads.
#include "framework/runtime/FCpuCollection.h"

#include "framework/core/CmArray.h"
#include "platform/system/CpuTopology.h"

// Keeps one process-wide list of processor objects, read through whichever FCpuCollection is at
// hand. An empty list stands for "not read yet": count then fills it from the system's topology,
// and getCpu goes through count, so either call may start the detection. detectFrom replaces the
// contents, and after forget the next count reads the machine again.
CM_DEFINE_CLASS(FCpu, CmObject)
CM_DEFINE_CLASS(FCpuCollection, CmObject)

namespace {

CmArray& processors() {
  static CmArray list;
  return list;
}

void fill(const std::vector<plat::sys::CpuEntry>& entries) {
  CmArray& list = processors();
  for (size_t i = 0; i < entries.size(); ++i)
    list.append(new (std::nothrow) FCpu(static_cast<int32_t>(i), entries[i].usable, entries[i].physical));
}

}  // namespace

FCpuCollection::FCpuCollection() { processors().setOwnership(kCmOwned); }

int32_t FCpuCollection::count() {
  CmArray& list = processors();
  if (list.count() == 0) {
    int n = plat::sys::configuredProcessorCount();
    fill(plat::sys::readCpuTopology("/sys/devices/system/cpu", n));
  }
  return list.count();
}

FCpu* FCpuCollection::getCpu(int32_t index) {
  if (index < 0 || index >= count()) return nullptr;
  CmObject* element = processors().at(index);
  return element && element->isKindOf("FCpu") ? static_cast<FCpu*>(element) : nullptr;
}

void FCpuCollection::detectFrom(const std::string& root, int32_t n, const std::vector<int>& usable) {
  forget();
  processors().setOwnership(kCmOwned);
  fill(plat::sys::readCpuTopology(root, n, usable.empty() ? nullptr : &usable));
}

void FCpuCollection::forget() {
  // This static call can come before a collection has been constructed, so the ownership mode is
  // set here too, ahead of the removal.
  processors().setOwnership(kCmOwned);
  processors().removeAll();
}
