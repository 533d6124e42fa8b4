// What the tests of preset items share: the element writer over a memory stream read back as
// text, a reader of that one-element-a-line text that stands apart from the item code (it turns
// the standard entities back into characters), and feeding elements to an item by position.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/VstMemoryStream.h"
#include "support/VstPresetItem.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace preset_text {

struct ParsedElement {
  std::string name;
  std::vector<std::string> names, values;
  // The attribute's text, or "<absent>".
  std::string get(const std::string& attribute) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == attribute) return values[i];
    return "<absent>";
  }
};

inline std::string unescaped(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [entity, character] : kEntities) {
      const std::string name(entity);
      if (text.compare(at, name.size(), name) == 0) {
        out += character;
        at += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// Reads the writer's one-element-a-line text back.
inline std::vector<ParsedElement> parse(const std::string& text) {
  std::vector<ParsedElement> out;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    ParsedElement e;
    size_t end = text.find_first_of(" /", ++at);
    e.name = text.substr(at, end - at);
    at = end;
    while (text[at] == ' ') {
      const size_t eq = text.find('=', at);
      e.names.push_back(text.substr(at + 1, eq - at - 1));
      const size_t close = text.find('"', eq + 2);
      e.values.push_back(unescaped(text.substr(eq + 2, close - eq - 2)));
      at = close + 1;
    }
    out.push_back(e);
  }
  return out;
}

// The element writer over a memory stream, read back as text.
struct TextWriter {
  VstMemoryStream stream;
  VstXmlElementWriter writer;
  explicit TextWriter(const char* indent = "") : writer(&stream, indent) {}
  std::string getText() const { return std::string(reinterpret_cast<const char*>(stream.data()), stream.dataSize()); }
};

// One element at a position, as the store hands it over; answers the item's answer.
inline bool feedOne(VstPresetItem& item, int32_t index, const std::string& name,
                    const std::vector<std::string>& names, const std::vector<std::string>& values) {
  std::vector<const char*> n, v;
  for (size_t k = 0; k < names.size(); ++k) {
    n.push_back(names[k].c_str());
    v.push_back(values[k].c_str());
  }
  const VstXmlElement e(index, name.c_str(), static_cast<int32_t>(n.size()), n.data(), v.data());
  return item.readElement(e);
}

// The same from pairs of attribute name and text.
inline bool feedOne(VstPresetItem& item, int32_t index, const std::string& name,
                    std::initializer_list<std::pair<const char*, const char*>> attributes) {
  std::vector<std::string> names, values;
  for (const auto& [n, v] : attributes) {
    names.emplace_back(n);
    values.emplace_back(v);
  }
  return feedOne(item, index, name, names, values);
}

// Every element in order, positions counted from 0; true when the item recognised all.
inline bool feed(VstPresetItem& item, const std::vector<ParsedElement>& elements) {
  bool all = true;
  for (size_t i = 0; i < elements.size(); ++i)
    all = feedOne(item, static_cast<int32_t>(i), elements[i].name, elements[i].names, elements[i].values) && all;
  return all;
}

// What an item writes, as text.
inline std::string textOf(const VstPresetItem& item) {
  TextWriter writer;
  item.writeElements(writer.writer);
  return writer.getText();
}

}  // namespace preset_text
