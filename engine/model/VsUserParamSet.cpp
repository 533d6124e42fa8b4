// VsUserParamSet: quick controls, their curves, node references and the 'VsQC' record.
#include "engine/model/VsUserParamSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "support/VstFileStream.h"
#include "support/VstSizedSection.h"

namespace {

struct DefaultControl {
  int32_t target;
  const char* name;
};

constexpr DefaultControl kDefaults[VsUserParamSet::kCount] = {
    {7, "Cutoff"},       {8, "Resonance"},   {9, "DCF Amount"},    {154, "DCA Attack"},
    {155, "DCA Decay"},  {239, "DCA Sustain"}, {240, "DCA Release"}, {2, "DCA Amount"},
};

void copyText(char* target, const char* text, int32_t size) {
  std::strncpy(target, text != nullptr ? text : "", static_cast<size_t>(size - 1));
  target[size - 1] = 0;
}

// Characters up to a zero byte, keeping at most size - 1.
bool readZeroText(VstFileStream& stream, char* buffer, int32_t size) {
  RecordReader in(stream);
  return in.text(buffer, size, INT32_MAX - 1);
}

double shape(double p, double c) {
  p = std::clamp(p, 0.0, 1.0);
  return c > 0.0 ? std::pow(p, 4.0 * c + 1.0) : 1.0 - std::pow(1.0 - p, 1.0 - 4.0 * c);
}

uint32_t swapped(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

const char* attributeOf(const char* wanted, int32_t count, const char* const* names, const char* const* values) {
  for (int32_t i = 0; i < count; ++i) {
    if (names[i] != nullptr && std::strcmp(names[i], wanted) == 0) return values[i];
  }
  return nullptr;
}

int32_t integerAttribute(const char* wanted, int32_t fallback, int32_t lo, int32_t hi, int32_t count,
                         const char* const* names, const char* const* values) {
  const char* text = attributeOf(wanted, count, names, values);
  const long value = text != nullptr ? std::strtol(text, nullptr, 10) : fallback;
  return static_cast<int32_t>(std::clamp<long>(value, lo, hi));
}

constexpr const char* kCurveNames[] = {"idx", "x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3", "curveIn", "curveOut"};

}  // namespace

// ---- XFadeEnvelope ----

void XFadeEnvelope::setTwoPoints() {
  *this = XFadeEnvelope();
  x[1] = 127;
  y[1] = 65535;
  pointCount = 2;
}

void XFadeEnvelope::setFourPoints() { *this = XFadeEnvelope(); }

double XFadeEnvelope::map(double position) const {
  const double shaped = shape(position, curveIn);
  return std::floor(y[0] + (static_cast<double>(y[1]) - y[0]) * shaped + 0.5) / 65535.0;
}

double XFadeEnvelope::unmap(double value) const {
  const double low = y[0] / 65535.0;
  const double high = y[1] / 65535.0;
  double b = high != low ? (value - low) / (high - low) : 0.0;
  b = std::clamp(b, 0.0, 1.0);
  const double c = curveIn;
  return c > 0.0 ? std::pow(b, 1.0 / (4.0 * c + 1.0)) : 1.0 - std::pow(1.0 - b, 1.0 / (1.0 - 4.0 * c));
}

void XFadeEnvelope::render(uint16_t* table, int32_t count) const {
  const int32_t points = kMaxPoints;
  for (int32_t key = 0; key < count; ++key) {
    double value = y[points - 1];
    if (key <= x[0]) {
      value = y[0];
    } else {
      for (int32_t i = 0; i + 1 < points; ++i) {
        if (key > x[i + 1]) continue;
        const double span = static_cast<double>(x[i + 1]) - x[i];
        const double p = span > 0.0 ? (key - x[i]) / span : 1.0;
        const double rise = static_cast<double>(y[i + 1]) - y[i];
        value = y[i] + rise * shape(p, rise >= 0.0 ? curveIn : curveOut);
        break;
      }
    }
    // A curve shape read from a damaged record can be NaN; its table stays at the floor.
    if (std::isnan(value)) value = 0.0;
    table[key] = static_cast<uint16_t>(std::clamp(std::floor(value + 0.5), 0.0, 65535.0));
  }
}

// ---- VsUserParam ----

VsUserParam& VsUserParam::operator=(const VsUserParam& other) {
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
  auto* copy = new (std::nothrow) VsUserParamSet();
  if (copy == nullptr) return nullptr;
  for (int32_t i = 0; i < kCount; ++i) copy->params[i] = params[i];
  return copy;
}

void VsUserParamSet::resetEntry(int32_t index) {
  VsUserParam* p = entry(index);
  if (p == nullptr) return;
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
    if (p.patchNode == nullptr || (p.patchNode != node && !node->isAncestorOf(p.patchNode, true))) continue;
    std::vector<std::string> names;
    p.patchNode->collectNamePath(names);
    std::string text;
    for (auto it = names.rbegin(); it != names.rend(); ++it) text += *it + "/";
    copyText(p.patch, text.c_str(), VsUserParam::kPatchSize);
  }
}

void VsUserParamSet::addListener(UserParamListener* listener) {
  if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
    listeners.push_back(listener);
  }
}

void VsUserParamSet::removeListener(UserParamListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void VsUserParamSet::notify(int32_t index) {
  for (UserParamListener* listener : listeners) listener->userParamChanged(index);
}

void VsUserParamSet::writeXml(const ElementSink& sink) const {
  for (int32_t i = 0; i < kCount; ++i) {
    const VsUserParam& p = params[i];
    const std::string idx = std::to_string(i);
    const std::string target = std::to_string(p.target);
    const std::string type = std::to_string(p.type);
    const char* names[] = {"idx", "target", "name", "type", "patch"};
    const char* values[] = {idx.c_str(), target.c_str(), p.name, type.c_str(), p.patch};
    sink("Param", 5, names, values);
    if (p.curve == nullptr || p.target == -1) continue;
    std::string texts[11] = {idx};
    for (int32_t k = 0; k < XFadeEnvelope::kMaxPoints; ++k) {
      texts[1 + 2 * k] = std::to_string(p.curve->x[k]);
      texts[2 + 2 * k] = std::to_string(p.curve->y[k]);
    }
    char number[64];
    std::snprintf(number, sizeof number, "%f", p.curve->curveIn);
    texts[9] = number;
    std::snprintf(number, sizeof number, "%f", p.curve->curveOut);
    texts[10] = number;
    const char* curveValues[11];
    for (int32_t k = 0; k < 11; ++k) curveValues[k] = texts[k].c_str();
    sink("ParamCurve", 11, kCurveNames, curveValues);
  }
}

void VsUserParamSet::readXmlElement(const char* name, int32_t count, const char* const* names,
                                    const char* const* values) {
  if (name == nullptr) return;
  const int32_t index = integerAttribute("idx", 0, 0, kCount - 1, count, names, values);
  VsUserParam& p = params[index];
  if (std::strcmp(name, "Param") == 0) {
    p.target = integerAttribute("target", -1, -1, 65535, count, names, values);
    if (const char* text = attributeOf("name", count, names, values)) setName(index, text);
    if (const char* text = attributeOf("patch", count, names, values)) setPatch(index, text);
    p.type = static_cast<uint16_t>(integerAttribute("type", 0, 0, 65535, count, names, values));
    return;
  }
  if (std::strcmp(name, "ParamCurve") != 0) return;
  XFadeEnvelope* c = curve(index, true);
  if (c == nullptr) return;
  for (int32_t k = 0; k < XFadeEnvelope::kMaxPoints; ++k) {
    c->x[k] = static_cast<uint8_t>(integerAttribute(kCurveNames[1 + 2 * k], c->x[k], 0, 127, count, names, values));
    c->y[k] = static_cast<uint16_t>(integerAttribute(kCurveNames[2 + 2 * k], c->y[k], 0, 65535, count, names, values));
  }
  if (const char* text = attributeOf("curveIn", count, names, values)) c->curveIn = std::strtof(text, nullptr);
  if (const char* text = attributeOf("curveOut", count, names, values)) c->curveOut = std::strtof(text, nullptr);
}

bool VsUserParamSet::write(VstFileStream& stream) const {
  bool ok = stream.writeUInt32(kTag);
  VstSizedSection section(&stream);
  section.beginWrite();
  ok = ok && stream.writeInt32(kVersion) && stream.writeInt32(kCount);
  for (const VsUserParam& p : params) {
    ok = ok && stream.writeInt32(p.target) && stream.writeUInt16(p.type) && stream.writeText(p.name, true) >= 0 &&
         stream.writeText(p.patch, true) >= 0 && stream.writeInt16(p.curve != nullptr ? 1 : 0);
    if (!ok || p.curve == nullptr) continue;
    ok = stream.writeInt32(1);
    for (int32_t i = 0; i < XFadeEnvelope::kMaxPoints && ok; ++i) {
      ok = stream.writeUInt8(p.curve->x[i]) && stream.writeUInt16(p.curve->y[i]);
    }
    ok = ok && stream.writeFloat(p.curve->curveIn) && stream.writeFloat(p.curve->curveOut);
  }
  section.endWrite();
  return ok;
}

bool VsUserParamSet::read(VstFileStream& stream) {
  uint32_t tag = 0;
  const int64_t start = stream.tell();
  if (!stream.readUInt32(&tag)) return false;
  if (tag == swapped(kTag)) {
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
  for (int32_t i = 0; i < kCount; ++i) read[i] = params[i];
  for (int32_t i = 0; ok && i < count; ++i) {
    VsUserParam scratch;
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
    int32_t curveVersion = 0;
    if (p.curve == nullptr) {
      p.curve = new (std::nothrow) XFadeEnvelope();
      if (p.curve != nullptr) p.curve->setTwoPoints();
    }
    XFadeEnvelope ignored;
    XFadeEnvelope& c = p.curve != nullptr ? *p.curve : ignored;
    ok = stream.readInt32(&curveVersion);
    for (int32_t k = 0; k < XFadeEnvelope::kMaxPoints && ok; ++k) ok = stream.readUInt8(&c.x[k]) && stream.readUInt16(&c.y[k]);
    ok = ok && stream.readFloat(&c.curveIn) && stream.readFloat(&c.curveOut);
  }
  for (int32_t i = 0; i < kCount; ++i) params[i] = read[i];
  section.skipToEnd();
  return ok;
}
