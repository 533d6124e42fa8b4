/*
 * Checks that the preference built by addLanguagePreference is a choice whose list mirrors the
 * translator's offered languages in order, carries the language tag and selects the index the
 * translator reports as current.
 */
#include "tests/framework/workbench/PreferenceTestSupport.h"

namespace {

using namespace pref_test;

TEST_F(Preferences, TheLanguagePreferenceOffersTheDeclaredLanguagesAndShowsTheOneInUse) {
  ASSERT_TRUE(addLanguagePreference());
  const Path where = path({"General", "Language"});
  auto* language = dynamic_cast<GPreferenceValue*>(manager->getPreference(where.data()));
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->getKind(), GPreferenceValue::kChoice);
  auto* list = dynamic_cast<UStringListValue*>(language->getValue());
  ASSERT_NE(list, nullptr);
  const std::vector<const char*> offered = UTranslator::instance().offeredLanguages();
  // Fatal on a mismatch, because the loop below indexes offered by the list's own count and would
  // otherwise read past its end.
  ASSERT_EQ(list->countItems(), static_cast<int32_t>(offered.size()));
  for (int32_t i = 0; i < list->countItems(); ++i) EXPECT_STREQ(list->getItemText(i), offered[static_cast<size_t>(i)]);
  EXPECT_EQ(list->getTag(), kLanguagePreferenceTag);
  EXPECT_EQ(list->getValue(), UTranslator::instance().getLanguageIndex());
  // Another tag is not the language's: the callback leaves it alone.
  UIntValue other(0, 10);
  other.setValue(7);
  linkLanguagePreference(&other, 0);
  EXPECT_EQ(other.getValue(), 7);
}

}  // namespace
