// VsUserParamSet: quick controls, their curves, node references and the 'VsQC' record.
#include "engine/model/VsUserParamSet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "support/VstFileStream.h"
#include "support/VstSizedSection.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {

// Edits, copies, resolves and stores a fixed array of eight control entries. The index-taking
// setters go through entry(), so an index outside 0 to 7 changes nothing. A node reference lives
// twice, as path text and as a pointer: the XML and binary forms carry the text, and
// resolvePatches must run after loading to bring the pointers in line with it. updatePatchNames
// works the other way, from pointer to text. Listeners hear from resolvePatch alone; the setters,
// resets and readers are silent.
struct DefaultControl {
  int32_t target;
  const char* name;
};

constexpr DefaultControl kDefaults[VsUserParamSet::kCount] = {
    {7, "Cutoff"},       {8, "Resonance"},   {9, "DCF Amount"},    {154, "DCA Attack"},
    {155, "DCA Decay"},  {239, "DCA Sustain"}, {240, "DCA Release"}, {2, "DCA Amount"},
};

void copyText(char* target, const char* text, int32_t size) {
  // Room is kept for the terminator, which strncpy leaves out when the text fills the space: a
  // 200-character name in the 129-byte field keeps 128 characters. A null text empties the field.
  std::strncpy(target, text != nullptr ? text : "", static_cast<size_t>(size - 1));
  target[size - 1] = 0;
}

// Characters up to a zero byte, keeping at most size - 1.
bool readZeroText(VstFileStream& stream, char* buffer, int32_t size) {
  RecordReader in(stream);
  return in.text(buffer, size, INT32_MAX - 1);
}

// The integer attribute limited to lo..hi, or the fallback when it is absent.
int32_t limitedAttribute(const VstXmlElement& element, const char* name, int32_t fallback, int32_t lo, int32_t hi) {
  int32_t value = fallback;
  // The fallback is put back after a failed parse, so a value the parser may have touched is not
  // used. The fallback passes through the clamp as well.
  if (!VstPresetItem::parseInteger(element.getAttribute(name), &value)) value = fallback;
  return std::clamp(value, lo, hi);
}

}  // namespace

// ---- VsUserParam ----

VsUserParam& VsUserParam::operator=(const VsUserParam& other) {
  // Each entry owns its curve, so the points are copied into this entry's own object and the
  // pointer is not shared; patchNode is shared, as the node belongs to the tree. The copy
  // constructor relies on the member initialisers having set curve to null before it comes here.
  // If the allocation fails the entry ends up without a curve.
  if (this == &other) return *this;
  target = other.target;
  type = other.type;
  std::memcpy(name, other.name, sizeof name);
  std::memcpy(patch, other.patch, sizeof patch);
  patchNode = other.patchNode;
  if (other.curve == nullptr) {
    delete curve;
    curve = nullptr;
  } else {
    if (curve == nullptr) curve = new (std::nothrow) XFadeEnvelope();
    if (curve != nullptr) curve->copyFrom(*other.curve);
  }
  return *this;
}

// ---- VsUserParamSet ----

VsUserParamSet* VsUserParamSet::clone() const {
  // The caller owns the result, which is null when memory runs out.
  auto* copy = new (std::nothrow) VsUserParamSet();
  if (copy != nullptr) copy->assignFrom(*this);
  return copy;
}

void VsUserParamSet::assignFrom(const VsUserParamSet& other) {
  for (int32_t i = 0; i < kCount; ++i) params[i] = other.params[i];
}

void VsUserParamSet::resetEntry(int32_t index) {
  VsUserParam* p = entry(index);
  if (p == nullptr) return;
  // The name stays as it was. An existing curve is kept as an object and set back to two points,
  // so pointers handed out by curve() remain valid.
  p->target = -1;
  p->type = VsUserParam::kDefaultType;
  if (p->curve != nullptr) p->curve->setTwoPoints();
  p->patchNode = nullptr;
  p->patch[0] = 0;
}

void VsUserParamSet::resetAll() {
  for (int32_t i = 0; i < kCount; ++i) resetEntry(i);
}

void VsUserParamSet::setDefaults() {
  resetAll();
  for (int32_t i = 0; i < kCount; ++i) {
    params[i].target = kDefaults[i].target;
    setName(i, kDefaults[i].name);
  }
}

void VsUserParamSet::setName(int32_t index, const char* text) {
  if (VsUserParam* p = entry(index)) copyText(p->name, text, VsUserParam::kNameSize);
}

void VsUserParamSet::setPatch(int32_t index, const char* text) {
  if (VsUserParam* p = entry(index)) copyText(p->patch, text, VsUserParam::kPatchSize);
}

// The entry keeps ownership of the returned curve. Null means a bad index, no curve while create
// is false, or a failed allocation.
XFadeEnvelope* VsUserParamSet::curve(int32_t index, bool create) {
  VsUserParam* p = entry(index);
  if (p == nullptr) return nullptr;
  if (p->curve == nullptr && create) {
    p->curve = new (std::nothrow) XFadeEnvelope();
    if (p->curve != nullptr) p->curve->setTwoPoints();
  }
  return p->curve;
}

void VsUserParamSet::resolvePatch(int32_t index, ProgramNode* root) {
  VsUserParam* p = entry(index);
  if (p == nullptr) return;
  // A null root drops the pointer but keeps the text, so a later call with a root can find the
  // node again. A failed lookup with a root clears both.
  if (root == nullptr) {
    p->patchNode = nullptr;
  } else if (p->patchNode != nullptr || p->patch[0] != 0) {
    p->patchNode = root->findByPath(p->patch);
    if (p->patchNode == nullptr) p->patch[0] = 0;
  }
  notify(index);
}

void VsUserParamSet::resolvePatches(ProgramNode* root) {
  for (int32_t i = 0; i < kCount; ++i) resolvePatch(i, root);
}

void VsUserParamSet::updatePatchNames(ProgramNode* node) {
  if (node == nullptr) return;
  for (VsUserParam& p : params) {
    // A renamed or moved folder changes the paths of the nodes below it too, so controls pointing
    // anywhere in its subtree are rebuilt.
    if (p.patchNode == nullptr || (p.patchNode != node && !node->isAncestorOf(p.patchNode, true))) continue;
    std::vector<std::string> names;
    p.patchNode->collectNamePath(names);
    std::string text;
    // The names are joined from last to first with a slash after each: a list of "Lead", "Bank"
    // gives "Bank/Lead/". The result is cut to 1024 characters.
    for (auto it = names.rbegin(); it != names.rend(); ++it) text += *it + "/";
    copyText(p.patch, text.c_str(), VsUserParam::kPatchSize);
  }
}

void VsUserParamSet::addListener(UserParamListener* listener) {
  // A listener added twice is kept once, so it gets one call per change.
  if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
    listeners.push_back(listener);
  }
}

void VsUserParamSet::removeListener(UserParamListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void VsUserParamSet::notify(int32_t index) {
  // The loop runs over the live list, so a listener must not add or remove listeners from within
  // its callback.
  for (UserParamListener* listener : listeners) listener->userParamChanged(index);
}

bool VsUserParamSet::writeElements(VstXmlElementWriter& writer) const {
  bool ok = true;
  for (int32_t i = 0; i < kCount; ++i) {
    const VsUserParam& p = params[i];
    VstPresetAttributes attributes;
    attributes.add("idx", i).add("target", p.target).addText("name", p.name);
    attributes.add("type", static_cast<int32_t>(p.type)).addText("patch", p.patch);
    // The write stands before "&& ok" so that the remaining controls are still written after one
    // fails.
    ok = attributes.write(writer, "Param") && ok;
    if (p.curve != nullptr && p.target != -1) ok = p.curve->writeElement(writer, "ParamCurve", i) && ok;
  }
  return ok;
}

bool VsUserParamSet::readElement(const VstXmlElement& element) {
  const char* name = element.name();
  if (name == nullptr) return false;
  const bool isParam = std::strcmp(name, "Param") == 0;
  if (!isParam && std::strcmp(name, "ParamCurve") != 0) return false;
  // An index out of range is pulled to the nearest control, so idx 9 lands on control 7, and a
  // missing one means control 0. An absent name or patch leaves the present text alone, whereas an
  // absent target becomes -1.
  const int32_t index = limitedAttribute(element, "idx", 0, 0, kCount - 1);
  VsUserParam& p = params[index];
  if (isParam) {
    p.target = limitedAttribute(element, "target", -1, -1, 65535);
    if (const char* text = element.getAttribute("name")) setName(index, text);
    if (const char* text = element.getAttribute("patch")) setPatch(index, text);
    p.type = static_cast<uint16_t>(limitedAttribute(element, "type", 0, 0, 65535));
    return true;
  }
  if (XFadeEnvelope* c = curve(index, true)) c->readElement(element);
  return true;
}

bool VsUserParamSet::write(VstFileStream& stream) const {
  bool ok = stream.writeUInt32(kTag);
  // The section encloses everything after the tag, which lets read() jump to the record's end
  // whatever it holds. endWrite runs after a failed write too.
  VstSizedSection section(&stream);
  section.beginWrite();
  ok = ok && stream.writeInt32(kVersion) && stream.writeInt32(kCount);
  for (const VsUserParam& p : params) {
    ok = ok && stream.writeInt32(p.target) && stream.writeUInt16(p.type) && stream.writeText(p.name, true) >= 0 &&
         stream.writeText(p.patch, true) >= 0 && stream.writeInt16(p.curve != nullptr ? 1 : 0);
    // Unlike the XML form, the record keeps the curve of a control that has no target.
    if (ok && p.curve != nullptr) ok = p.curve->writeBinary(stream);
  }
  section.endWrite();
  return ok;
}

bool VsUserParamSet::read(VstFileStream& stream) {
  uint32_t tag = 0;
  const int64_t start = stream.tell();
  if (!stream.readUInt32(&tag)) return false;
  // A tag with its bytes reversed shows that the record was written in the other byte order. The
  // stream is switched before the section and its numbers are read, and it stays switched after
  // the return.
  if (tag == swappedTag(kTag)) {
    stream.setByteOrder(stream.byteOrder() != 0 ? 0 : 1);
  } else if (tag != kTag) {
    stream.seek(start, 0);
    return false;
  }
  VstSizedSection section(&stream);
  section.beginRead();
  int32_t version = 0;
  int32_t count = 0;
  bool ok = stream.readInt32(&version) && stream.readInt32(&count);
  VsUserParam read[kCount];
  // Reading starts from copies of the present entries, so controls beyond the record's count keep
  // their values. With a count of 3, controls 3 to 7 are unchanged.
  for (int32_t i = 0; i < kCount; ++i) read[i] = params[i];
  for (int32_t i = 0; ok && i < count; ++i) {
    VsUserParam scratch;
    // Entries past the eighth are read into a scratch object, since their bytes must be consumed
    // to get through the record.
    VsUserParam& p = i < kCount ? read[i] : scratch;
    int16_t flag = 0;
    ok = stream.readInt32(&p.target) && stream.readUInt16(&p.type) &&
         readZeroText(stream, p.name, VsUserParam::kNameSize) && readZeroText(stream, p.patch, VsUserParam::kPatchSize) &&
         stream.readInt16(&flag);
    if (!ok) break;
    if (flag == 0) {
      delete p.curve;
      p.curve = nullptr;
      continue;
    }
    if (p.curve == nullptr) {
      p.curve = new (std::nothrow) XFadeEnvelope();
      if (p.curve != nullptr) p.curve->setTwoPoints();
    }
    // Without memory for the curve its points are still read, into a throwaway envelope, so that
    // the next entry starts at the right byte.
    XFadeEnvelope ignored(2);
    ok = (p.curve != nullptr ? *p.curve : ignored).readBinary(stream);
  }
  // Node pointers are not part of the record and keep their earlier values here until the patches
  // are resolved again.
  for (int32_t i = 0; i < kCount; ++i) params[i] = read[i];
  section.skipToEnd();
  return ok;
}
