// Writes the parameter-structure document of the zone parameters to the file named first: one
// group per run of parameters whose names share their first word, ids the parameter numbers.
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
  for (int32_t i = 0; i < Zone::kHostParameterCount; ++i) {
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
  std::fprintf(out, "</VSTParametersStructure>\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
