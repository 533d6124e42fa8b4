// Writes the parameter-structure document of the zone parameters to the file named first: one
// group per run of parameters whose names share their first word, ids the parameter numbers; then
// the other targets a quick control can take: the program effects' parameters, send levels and
// switches (the editor names them after the effects in place) and the zone's four MIDI controllers.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/model/Zone.h"
#include "support/VstXmlText.h"

namespace {
std::string escaped(const char* text) {
  std::string out;
  appendXmlEscaped(out, text);
  return out;
}

std::string firstWord(const std::string& name) {
  const size_t space = name.find(' ');
  return space == std::string::npos ? name : name.substr(0, space);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "<VSTParametersStructure>\n");
  std::string group;
  for (int32_t i = 0; i < Zone::kParameterCount; ++i) {
    char name[Zone::kParameterTextSize] = {};
    char unit[Zone::kParameterTextSize] = {};
    Zone::getParameterName(i, name);
    Zone::getParameterUnit(i, unit);
    if (name[0] == '\0') continue;
    const std::string block = firstWord(name);
    if (block != group) {
      if (!group.empty()) std::fprintf(out, "  </Group>\n");
      group = block;
      std::fprintf(out, "  <Group name=\"%s\">\n", escaped(group.c_str()).c_str());
    }
    std::fprintf(out, "    <Param name=\"%s\" id=\"%d\" label=\"%s\"/>\n", escaped(name).c_str(), i, escaped(unit).c_str());
  }
  if (!group.empty()) std::fprintf(out, "  </Group>\n");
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
