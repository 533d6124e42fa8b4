/*
 * Hands out the values that skin texts declare: the first request makes the value, and later ones
 * with the same text and owner share it. getVariable chooses the control or global list by the
 * text's prefix, searches it, and otherwise lets makeValue split the text at its bars and build
 * the value. Control values are watched but not kept, and update removes their entry when they
 * announce their end. Global values stay referenced until the registry goes. The lists live in one
 * instance, made on demand and dropped by releaseProcessState.
 */
#include "framework/ui/skin/UISkinVariables.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

std::unique_ptr<UISkinVariables>& variableRegistry() {
  static std::unique_ptr<UISkinVariables> held;
  return held;
}

bool isSpecBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The fields of a declaration, each trimmed, the empty ones left out.
std::vector<std::string> fieldsOf(const char* declaration) {
  std::vector<std::string> fields;
  const char* start = declaration;
  // The terminator closes a field just as a bar does, so the last field needs no bar after it.
  // Dropped empty fields move the later ones up: in "ctrl|int||100" the 100 becomes the third
  // field and so the minimum.
  for (const char* p = declaration;; ++p) {
    if (*p != '|' && *p != '\0') continue;
    const char* b = start;
    const char* e = p;
    while (b < e && isSpecBlank(*b)) ++b;
    while (e > b && isSpecBlank(e[-1])) --e;
    if (e > b) fields.emplace_back(b, e);
    if (*p == '\0') break;
    start = p + 1;
  }
  return fields;
}

bool sameWordByDefaultRule(const std::string& text, const char* word) {
  return CmCharString(text.c_str()).compare(word, kCmCompareDefault) == 0;
}

bool opensWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

UISkinVariables::~UISkinVariables() {
  // Control values can outlive the registry, so they must forget it here, or they would later
  // notify a destroyed object.
  for (Entry& entry : controls) entry.value->removeDependent(this);
  for (Entry& entry : globals) cmRelease(entry.value);
}

UISkinVariables& UISkinVariables::instance() {
  std::unique_ptr<UISkinVariables>& held = variableRegistry();
  if (!held) held = std::make_unique<UISkinVariables>();
  return *held;
}

void UISkinVariables::releaseProcessState() { variableRegistry().reset(); }

UValue* UISkinVariables::makeValue(const char* declaration) {
  if (!declaration) return nullptr;
  const std::vector<std::string> fields = fieldsOf(declaration);
  // The first word must match exactly, while the type word goes through the string class's default
  // comparison.
  if (fields.size() < 2 || (fields[0] != "ctrl" && fields[0] != "glob")) return nullptr;
  if (sameWordByDefaultRule(fields[1], "bool")) {
    auto* value = new UValue;
    value->setValue(fields.size() > 2 && sameWordByDefaultRule(fields[2], "true") ? 1 : 0);
    return value;
  }
  if (sameWordByDefaultRule(fields[1], "int")) {
    auto* value = new UIntValue(0, 0);
    // atoi's reading: leading blanks, a sign, digits; anything else is 0.
    if (fields.size() > 2) value->setMin(std::atoi(fields[2].c_str()));
    // Fields that are missing leave the constructor's 0 in place. "glob|int|0|10|5" sets minimum
    // 0, maximum 10 and then value 5.
    if (fields.size() > 3) value->setMax(std::atoi(fields[3].c_str()));
    if (fields.size() > 4) value->setValue(std::atoi(fields[4].c_str()));
    return value;
  }
  return nullptr;
}

UValue* UISkinVariables::getVariable(const char* declaration, CmObject* owner) {
  if (!declaration) return nullptr;
  // The prefix is tested on the untrimmed text, so a declaration with a leading blank is refused
  // here although makeValue would read it.
  const bool control = opensWith(declaration, "ctrl|");
  if (!control && !opensWith(declaration, "glob|")) return nullptr;
  std::vector<Entry>& list = control ? controls : globals;
  // Clearing the owner lets a global entry match whichever controller asks.
  if (!control) owner = nullptr;
  for (Entry& entry : list) {
    if (entry.owner == owner && entry.declaration.compare(declaration, kCmCompareDefault) == 0) {
      entry.value->addRef();
      return entry.value;
    }
  }
  UValue* value = makeValue(declaration);
  if (!value) return nullptr;
  list.push_back(Entry{CmCharString(declaration), owner, value});
  // The caller receives the first reference of a control value, so the value ends with its users
  // and the registry hears of it as a dependent.
  if (control)
    value->addDependent(this);
  else
    value->addRef();  // the registry keeps the first reference, the caller gets this one
  return value;
}

void UISkinVariables::update(CmObject* sender, int32_t code) {
  if (code != 2) return;
  for (auto it = controls.begin(); it != controls.end(); ++it) {
    if (it->value != sender) continue;
    sender->removeDependent(this);
    // Erasing invalidates the iterator, so the method returns at once; a value stands in one entry
    // only.
    controls.erase(it);
    return;
  }
}

UValue* getSkinVariable(const char* declaration, CmObject* owner) {
  return UISkinVariables::instance().getVariable(declaration, owner);
}
