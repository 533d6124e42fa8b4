/*
 * Offers a built-in template text to the skin's template factory and, if that declines, has the
 * wizard parse it directly.
 */
#include "host/HostTemplates.h"

#include <algorithm>

#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/ITemplateFactory.h"

namespace host_templates {

std::string quoted(const char* text) {
  std::string out = text ? text : "";
  std::replace(out.begin(), out.end(), '\'', '"');
  return out;
}

bool registerText(const char* templateName, const char* text) {
  const std::string description = quoted(text);
  if (ITemplateFactory::provideTemplate(templateName, description.c_str())) return true;
  UIWizard& wizard = UIWizard::instance();
  // The shared wizard becomes the active one only when there is none yet.
  if (!UIWizard::getActive()) UIWizard::setActive(&wizard);
  return wizard.parseTemplateText(description.c_str()) != nullptr;
}

}  // namespace host_templates
