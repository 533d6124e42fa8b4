// The test translation table installs itself for its lifetime.
#include "tests/framework/ui/graphics/LanguageStub.h"

namespace graphics_test {

LanguageStub::LanguageStub(int32_t systemLanguage, int32_t uiLanguage) : system(systemLanguage), ui(uiLanguage) {
  previous = ITranslator::install(this);
}

LanguageStub::~LanguageStub() { ITranslator::install(previous); }

}  // namespace graphics_test
