// The editor's page switch: which skin template each page is, and the window's page view made anew
// when the page changes.
#include <cstdint>

#include "framework/ui/windows/UChildWindow.h"
#include "editor/VarnixEditor.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UView.h"

namespace {
// By page number.
constexpr const char* kPageTemplates[] = {"globalEditor",  "keyzonesEditor", "loopEditor", "soundEditor",
                                          "importEditor", "optionsEditor",  "macroEditor"};
}  // namespace

const char* VarnixEditor::pageTemplate(int32_t page) {
  constexpr auto count = static_cast<int32_t>(sizeof kPageTemplates / sizeof kPageTemplates[0]);
  return page >= 0 && page < count ? kPageTemplates[page] : nullptr;
}

void VarnixEditor::setPage(int32_t page) {
  const char* name = pageTemplate(page);
  if (!name || page == currentPage) return;
  ITemplateFactory* factory = ITemplateFactory::get();
  if (!factory || !factory->hasTemplate(name)) return;
  currentPage = page;
  // The views of the page shown go at delivery, after the click or key that asked has returned.
  if (getWindow() && FMessenger::instance)
    FMessenger::instance->post(static_cast<CmObject*>(this), new FMessage(kShowPageMessage), true);
}

void VarnixEditor::buildPage() {
  UChildWindow* window = getWindow();
  if (!window) return;
  window->removeAllSubviews();
  resetViews();
  ITemplateFactory* factory = ITemplateFactory::get();
  const char* name = pageTemplate(currentPage);
  // The window takes the template's reference and invalidates the page's frame.
  if (UView* page = factory && name ? factory->createTemplateView(name, this, nullptr) : nullptr)
    if (!window->addSubview(page)) page->release();
}
