// The application's side of the usage profile: its own list of entries, run through the
// profile's operations (UsageProfile.h) while profiling is on.
#include "framework/workbench/GApplication.h"
#include "framework/workbench/UsageProfile.h"

void GApplication::recordUsage(const char* category, const char* name, int32_t count) {
  if (isUsageProfiling()) UsageProfiler::record(usageProfileEntries, category, name, count);
}

bool GApplication::loadUsageProfile() {
  return isUsageProfiling() && UsageProfiler::load(usageProfileEntries, getName(), getInfoText());
}

bool GApplication::saveUsageProfile() {
  return isUsageProfiling() && UsageProfiler::save(usageProfileEntries, getName(), getInfoText());
}

bool GApplication::sendUsageProfile() { return UsageProfiler::send(usageProfileEntries, getName(), getInfoText()); }
