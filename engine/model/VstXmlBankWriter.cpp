// Writing the selection of a program tree as a vst-xml document.
#include <cstdio>

#include "engine/model/ProgramNode.h"
#include "engine/model/VstXmlBank.h"
#include "engine/model/Zone.h"
#include "support/VstXmlText.h"

size_t VstXmlBankWriter::initialSize(const ProgramNode* node) {
  if (node != nullptr && static_cast<size_t>(node->totalZoneCount()) * 1000 > kBufferSize) return kLargeBufferSize;
  return kBufferSize;
}

std::string VstXmlBankWriter::write(ProgramNode* node, uint32_t token) {
  std::string text;
  text.reserve(initialSize(node));
  text += "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
  char originator[64];
  std::snprintf(originator, sizeof originator, "<originator>VarnixPlayer %08X</originator>", token);
  text += originator;
  if (node != nullptr) writeNode(node, text);
  text += "</vst-xml>";
  return text;
}

void VstXmlBankWriter::writeNode(ProgramNode* node, std::string& text) {
  const bool folder = node->isSelected();
  if (folder) {
    text += "<folder name=\"";
    appendXmlEscaped(text, node->nameText());
    text += "\">";
    onFolderStart(node);
  }
  std::string region;
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    Zone* zone = node->zoneAt(i);
    if ((zone->zoneFlags & ZoneValues::kSelected) == 0) continue;
    onZone(zone, node);
    // Past the limit the zone is still copied, only its text is left out; a zone without a
    // sample gives no complete element and no text.
    if (text.size() >= kRegionTextLimit) continue;
    region.clear();
    if (zone->writeRegion(region, i)) text += region;
  }
  for (int32_t i = 0; i < node->getChildCount(); ++i) writeNode(node->childAt(i), text);
  if (folder) {
    text += "</folder>\r\n";
    onFolderEnd(node);
  }
}
