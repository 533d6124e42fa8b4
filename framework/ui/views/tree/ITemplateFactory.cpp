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
