// The application's side of the usage profile: what the profile's own file fills in.
#include "framework/app/upper/GApplication.h"

void GApplication::recordUsage(const char* category, const char* name, int32_t count) {
  (void)category;
  (void)name;
  (void)count;
}

bool GApplication::loadUsageProfile() { return false; }

bool GApplication::saveUsageProfile() { return false; }

bool GApplication::sendUsageProfile() { return false; }
