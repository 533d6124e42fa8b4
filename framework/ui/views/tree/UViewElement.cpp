/*
 * Answers lookups on a skin element's stored texts, attributes and parameters, and keeps the
 * single description builder that the program shares. Attributes are found by key, parameters by
 * position, and both lists keep the order of insertion. Returned texts point into the element's
 * own strings, so adding more entries may invalidate them. The builder is a plain pointer that
 * must stay alive while installed.
 */
#include "framework/ui/views/tree/UViewElement.h"

#include <cstring>

namespace {

IDescriptionBuilder*& installedBuilder() {
  static IDescriptionBuilder* builder = nullptr;
  return builder;
}

}  // namespace

UViewElement::UViewElement(const URectCoords& rect, const char* name, const char* title, const char* text)
    : rect(rect), name(name ? name : ""), title(title ? title : ""), text(text ? text : "") {}

const char* UViewElement::getAttribute(const char* key) const {
  if (!key) return nullptr;
  // The first match wins: setAttribute appends without looking for the key, so of two equal keys
  // the earlier one answers.
  for (const auto& [k, v] : attributes)
    if (k == key) return v.c_str();
  return nullptr;
}

const char* UViewElement::getParameterName(int32_t index) const {
  return index >= 0 && index < countParameters() ? parameters[static_cast<size_t>(index)].first.c_str() : nullptr;
}

const char* UViewElement::getParameterValue(int32_t index) const {
  return index >= 0 && index < countParameters() ? parameters[static_cast<size_t>(index)].second.c_str() : nullptr;
}

void UViewElement::setAttribute(const char* key, const char* value) {
  attributes.emplace_back(key ? key : "", value ? value : "");
}

void UViewElement::addParameter(const char* key, const char* value) {
  parameters.emplace_back(key ? key : "", value ? value : "");
}

IDescriptionBuilder* installDescriptionBuilder(IDescriptionBuilder* builder) {
  IDescriptionBuilder* before = installedBuilder();
  installedBuilder() = builder;
  return before;
}

IDescriptionBuilder* descriptionBuilder() { return installedBuilder(); }
