// Writes the parameter-structure document of the zone parameters to the file named first: one
// group per name family (the first word, or a last word's stem before its number: "Source3"
// goes with "Source1"), wherever in the table its members lie, in the order the families first
// appear; a family of one is a plain parameter, a family too long for one menu is split the same
// way by its members' second word; ids are the parameter numbers and the unused numbers are left
// out. Then the other targets a quick control can take: the program effects' parameters, send
// levels and switches (the editor names them after the effects in place) and the zone's four
// MIDI controllers.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/Zone.h"
#include "support/VstXmlText.h"

namespace {
// Longer families open sub-menus of their own.
constexpr size_t kLongestMenu = 32;
// The name the zone table gives numbers that stand for nothing a musician sets.
constexpr const char* kUnused = "not Used";

std::string escaped(const std::string& text) {
  std::string out;
  appendXmlEscaped(out, text.c_str());
  return out;
}

struct Param {
  std::vector<std::string> words;
  std::string name;
  std::string unit;
  int32_t id;
};

std::vector<std::string> wordsOf(const std::string& name) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < name.size()) {
    const size_t space = name.find(' ', at);
    const size_t end = space == std::string::npos ? name.size() : space;
    if (end > at) words.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The family of a parameter at a word: that word, without its number when it is the last word
// or lies inside a family already ("Env1 Level3" is of "Env1", and there of "Level").
std::string familyOf(const Param& p, size_t word) {
  if (word >= p.words.size()) return std::string();
  std::string key = p.words[word];
  if (word + 1 == p.words.size() || word > 0) {
    size_t end = key.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(key[end - 1]))) --end;
    if (end > 0) key.resize(end);
  }
  return key;
}

void writeParam(std::FILE* out, const Param& p, int depth) {
  std::fprintf(out, "%*s<Param name=\"%s\" id=\"%d\" label=\"%s\"/>\n", 2 * depth, "", escaped(p.name).c_str(),
               static_cast<int>(p.id), escaped(p.unit).c_str());
}

void writeFamilies(std::FILE* out, const std::vector<Param>& params, size_t word, int depth) {
  std::vector<std::string> order;
  std::vector<std::vector<Param>> families;
  for (const Param& p : params) {
    const std::string key = familyOf(p, word);
    size_t f = 0;
    while (f < order.size() && order[f] != key) ++f;
    if (f == order.size()) {
      order.push_back(key);
      families.emplace_back();
    }
    families[f].push_back(p);
  }
  for (size_t f = 0; f < order.size(); ++f) {
    const std::vector<Param>& members = families[f];
    if (order[f].empty() || members.size() == 1) {
      for (const Param& p : members) writeParam(out, p, depth);
      continue;
    }
    std::fprintf(out, "%*s<Group name=\"%s\">\n", 2 * depth, "", escaped(order[f]).c_str());
    if (members.size() > kLongestMenu)
      writeFamilies(out, members, word + 1, depth + 1);
    else
      for (const Param& p : members) writeParam(out, p, depth + 1);
    std::fprintf(out, "%*s</Group>\n", 2 * depth, "");
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "<VSTParametersStructure>\n");
  std::vector<Param> params;
  for (int32_t i = 0; i < Zone::kParameterCount; ++i) {
    char name[Zone::kParameterTextSize] = {};
    char unit[Zone::kParameterTextSize] = {};
    Zone::getParameterName(i, name);
    Zone::getParameterUnit(i, unit);
    if (name[0] == '\0' || std::strcmp(name, kUnused) == 0) continue;
    params.push_back(Param{wordsOf(name), name, unit, i});
  }
  writeFamilies(out, params, 0, 1);
  // Four effect slots of twelve parameters from 355, an unused number, four send levels, four
  // switches.
  std::fprintf(out, "  <Group name=\"Program FX\">\n");
  for (int32_t slot = 1; slot <= 4; ++slot)
    for (int32_t p = 1; p <= 12; ++p)
      std::fprintf(out, "    <Param name=\"%d:FX Param%d\" id=\"%d\"/>\n", slot, p, 355 + (slot - 1) * 12 + (p - 1));
  for (int32_t send = 1; send <= 4; ++send)
    std::fprintf(out, "    <Param name=\"FX SendLevel%d\" id=\"%d\"/>\n", send, 403 + send);
  for (int32_t slot = 1; slot <= 4; ++slot)
    std::fprintf(out, "    <Param name=\"%d:FX Active\" id=\"%d\"/>\n", slot, 407 + slot);
  std::fprintf(out, "  </Group>\n  <Group name=\"Midi Controllers\">\n");
  for (int32_t k = 1; k <= 4; ++k) std::fprintf(out, "    <Param name=\"Midi Contr. %d\" id=\"%d\"/>\n", k, 412 + k);
  std::fprintf(out, "  </Group>\n");
  std::fprintf(out, "</VSTParametersStructure>\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
