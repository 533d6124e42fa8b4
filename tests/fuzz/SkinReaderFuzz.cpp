// libFuzzer target: the skin description reader over skin text, with comments kept and a wizard
// that knows one condition, then the description taken with its sizes resolved, and every node
// written back into attributes and read again by a fresh node of its kind.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIWizard.h"

namespace {
void rewrite(const UIDescriptionNode& node) {
  UIAttributes written;
  node.writeAttributes(written);
  std::unique_ptr<UIDescriptionNode> again(node.newInstance());
  again->readAttributes(written);
  for (int32_t i = 0; i < node.countChildren(); ++i) rewrite(*node.getChild(i));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The first byte picks the options and the section mask, so both paths are reached.
  const uint8_t choice = size > 0 ? data[0] : 0;
  UIWizard::setSkinOptions((choice & 1) != 0 ? UIWizard::kKeepComments : 0);
  UIWizard wizard;
  wizard.addDefine("X");
  UIDescriptionReader reader(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  if ((choice & 2) != 0) reader.setSectionMask(UIDescriptionReader::kHeader);
  reader.parse((choice & 4) != 0 ? &wizard : nullptr);
  std::unique_ptr<UIDescription> description(reader.takeDescription(true));
  if (description) rewrite(description->getRoot());
  return 0;
}
