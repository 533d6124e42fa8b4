/*
 * Holds the one installed template factory, which it does not own, and offers built-in templates
 * to it.
 */
#include "framework/ui/views/tree/ITemplateFactory.h"

namespace {
ITemplateFactory* installedFactory = nullptr;
}  // namespace

ITemplateFactory* ITemplateFactory::get() { return installedFactory; }

ITemplateFactory* ITemplateFactory::install(ITemplateFactory* factory) {
  ITemplateFactory* previous = installedFactory;
  installedFactory = factory;
  return previous;
}

bool ITemplateFactory::provideTemplate(const char* name, const char* description) {
  ITemplateFactory* factory = installedFactory;
  // The order matters: merging first could put the built-in template in place of the skin's own.
  return factory != nullptr && (factory->hasTemplate(name) || factory->mergeTemplates(description));
}
