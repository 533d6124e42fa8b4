// The "C" locale, for numbers written and read the same whatever the user's LC_NUMERIC says
// (a comma decimal separator would corrupt stored texts and break parsing).
#pragma once

#include <locale.h>

// Made once for the process and never freed: the readers and writers may run at exit.
inline locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}
