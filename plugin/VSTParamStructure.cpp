// VSTParamStructure: reading the document, the id expressions and the walk.
#include "plugin/VSTParamStructure.h"

#include <algorithm>


#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "framework/core/CmVariant.h"
#include "framework/core/ExpressionNode.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlParser.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPath.h"
#include "platform/system/Resources.h"


// ---- nodes ----

VSTParamNode::VSTParamNode(int32_t nodeKind, const char* nodeName) : kind(nodeKind), name(nodeName) {}

// Copies the node's own attributes but neither its children nor its parent link, so each child
// stays in one owning list.
VSTParamNode::VSTParamNode(const VSTParamNode& other)
    : CmObject(other), id(other.id), label(other.label), typeName(other.typeName), shortNames(other.shortNames),
      typeKind(other.typeKind), numberOfStates(other.numberOfStates), defaultValue(other.defaultValue),
      templateName(other.templateName), bindings(other.bindings), minimum(other.minimum), maximum(other.maximum),
      maximumInclusive(other.maximumInclusive), kind(other.kind), name(other.name) {
  categoryMasks[0] = other.categoryMasks[0];
  categoryMasks[1] = other.categoryMasks[1];
}

VSTParamNode::~VSTParamNode() {
  // Gives back the reference that addChild took over for each child.
  for (VSTParamNode* child : children) child->release();
}

VSTParamNode* VSTParamNode::childAt(int32_t index) const {
  return index >= 0 && index < countChildren() ? children[static_cast<size_t>(index)] : nullptr;
}

// Takes over the caller's reference without adding one, so the caller must not release the child
// afterwards. The parent link set here is the way DocumentReader climbs back up.
void VSTParamNode::addChild(VSTParamNode* child) {
  if (child == nullptr) return;
  child->parent = this;
  children.push_back(child);
}

namespace {
// Cuts a text into trimmed tokens at any of the separators; with keepSeparators the separator
// that ended each token is reported with it.
std::vector<std::pair<std::string, char>> tokensOf(const char* text, const char* separators) {
  std::vector<std::pair<std::string, char>> out;
  std::string token;
  // A blank token is kept as an empty text with its separator, so neighbours stay neighbours.
  // Cutting "a = 1, b=2" at ",;=" gives a with '=', 1 with ',', b with '=' and 2 with the end mark
  // '\0'.
  auto push = [&](char separator) {
    size_t a = token.find_first_not_of(" \t\r\n");
    size_t b = token.find_last_not_of(" \t\r\n");
    out.emplace_back(a == std::string::npos ? std::string() : token.substr(a, b - a + 1), separator);
    token.clear();
  };
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (std::strchr(separators, *p) != nullptr) {
      push(*p);
    } else {
      token += *p;
    }
  }
  // The tail is reported even when empty, so a null text still yields one empty token.
  push('\0');
  return out;
}

void readParam(VSTParamNode& node, const FXmlAttributeList& a) {
  node.id = a.find("id");
  node.label = a.find("label");
  if (const char* shortName = a.find("shortName"))
    for (const auto& [token, separator] : tokensOf(shortName, ",")) node.shortNames.emplace_back(token.c_str());
  const char* type = a.find("type");
  node.typeName = type;
  // -1 stands for no type, 0 for "switch" and 1 for any other type name, which valueTypeFor then
  // looks up.
  node.typeKind = type == nullptr || *type == '\0' ? -1 : (std::strcmp(type, "switch") == 0 ? 0 : 1);
  const char* states = a.find("numberOfStates");
  // A missing, empty or unreadable number leaves the value the node was built with; the same goes
  // for defaultValue below.
  if (states != nullptr && *states != '\0') std::sscanf(states, "%d", &node.numberOfStates);
  const char* value = a.find("defaultValue");
  if (value != nullptr && *value != '\0') std::sscanf(value, "%f", &node.defaultValue);
}

void readGroup(VSTParamNode& node, const FXmlAttributeList& a) {
  node.templateName = a.find("template");
  const auto tokens = tokensOf(a.find("values"), ",;=");
  // A binding is a non-empty token that ended at '=' together with the token after it. "x=1,y=2"
  // binds x to 1 and y to 2; a token without '=' is passed over.
  for (size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i - 1].second == '=' && !tokens[i - 1].first.empty())
      node.bindings.emplace_back(tokens[i - 1].first.c_str(), tokens[i].first.c_str());
}

void readEntry(VSTParamNode& node, const FXmlAttributeList& a) {
  const char* value = a.find("value");
  if (value == nullptr) return;
  // Skips an opening bracket, or whatever else stands before the first digit. A text without any
  // digit leaves the node's range untouched.
  const char* p = value;
  while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p == '\0') return;
  float minimum = 0.0f;
  if (std::sscanf(p, "%f", &minimum) != 1) return;
  node.minimum = minimum;
  const char* comma = std::strchr(p, ',');
  // A single number is a range of one value, so its end has to be inclusive to match at all.
  if (comma == nullptr) {
    node.maximum = minimum;
    node.maximumInclusive = true;
    return;
  }
  // Starts at the minimum, which stays in place when no number can be read after the comma.
  float maximum = minimum;
  std::sscanf(comma + 1, "%f", &maximum);
  node.maximum = maximum;
  const size_t length = std::strlen(value);
  // Only a closing '[' excludes the maximum: "[0, 0.5[" stops short of 0.5 while "[0.5, 1]"
  // includes 1. Neighbouring entries can thus share a border without both claiming it.
  node.maximumInclusive = !(length > 0 && value[length - 1] == '[');
}

void readCategory(VSTParamNode& node, const char* name) {
  static const struct {
    const char* name;
    uint32_t bit;
  } kCategories[] = {
      {"Unknown", 0},           {"Analyzer", 0x1},          {"Delay", 0x2},           {"Distortion", 0x4},
      {"Dynamics", 0x8},        {"EQ", 0x10},               {"Filter", 0x20},         {"Generator", 0x40},
      {"InstrumentDrum", 0x80}, {"InstrumentSampler", 0x100}, {"InstrumentSynth", 0x200}, {"Mastering", 0x400},
      {"Modulation", 0x800},    {"OfflineProcess", 0x1000}, {"Restoration", 0x2000}, {"Reverb", 0x4000},
      {"Shell", 0x8000},        {"Spacial", 0x10000},       {"Surround", 0x20000},    {"Effect", 0x40000},
  };
  // Names must match exactly, and their bits add up: "EQ, Filter" gives 0x10 | 0x20 = 0x30. A name
  // missing from the table adds nothing, and the second mask is not touched here.
  for (const auto& [token, separator] : tokensOf(name, ",;-:."))
    for (const auto& c : kCategories)
      if (token == c.name) node.categoryMasks[0] |= c.bit;
}

VSTParamNode* makeNode(const char* element, const FXmlAttributeList& a, bool isRoot) {
  const char* name = a.find("name");
  // The root becomes a plain node named after its element, whichever of the two accepted ones it
  // is; walk() starts directly with its children.
  if (isRoot) return new VSTParamNode(VSTParamNode::kPlain, element);
  struct {
    const char* element;
    int32_t kind;
  } static const kKinds[] = {{"VSTParametersStructure", VSTParamNode::kStructure},
                             {"Param", VSTParamNode::kParam},
                             {"Group", VSTParamNode::kGroup},
                             {"Template", VSTParamNode::kTemplate},
                             {"ValueType", VSTParamNode::kValueType},
                             {"Entry", VSTParamNode::kEntry},
                             {"Category", VSTParamNode::kCategory}};
  // Elements outside the table stay plain. The walk passes over them without going down, but
  // findNode still searches below them.
  int32_t kind = VSTParamNode::kPlain;
  for (const auto& k : kKinds)
    if (std::strcmp(element, k.element) == 0) kind = k.kind;
  auto* node = new VSTParamNode(kind, name);
  switch (kind) {
    case VSTParamNode::kParam: readParam(*node, a); break;
    case VSTParamNode::kGroup: readGroup(*node, a); break;
    case VSTParamNode::kValueType: node->label = a.find("label"); break;
    case VSTParamNode::kEntry: readEntry(*node, a); break;
    case VSTParamNode::kCategory: readCategory(*node, name); break;
    default: break;
  }
  return node;
}

// Builds the node tree while FXmlParser reports elements. `current` is the open element that
// receives new nodes, and the reader owns the tree until takeRoot hands it over.
class DocumentReader : public FXmlParser {
 public:
  explicit DocumentReader(FStream* stream) : FXmlParser(stream, true) {}
  ~DocumentReader() override { cmRelease(root); }

  bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty, void*) override {
    const bool isRoot = root == nullptr;
    if (isRoot && std::strcmp(name, "VSTPluginProperties") != 0 && std::strcmp(name, "VSTParametersStructure") != 0)
      return false;
    if (!isRoot && current == nullptr) return false;  // a second top-level element
    // depth counts the open elements, so the tree has at most kMaxDepth levels. That also bounds
    // findBelow and the release of the tree, which recurse once per level.
    if (depth >= VSTParamStructure::kMaxDepth) {
      setErrorCode(kErrorMalformed);
      return false;
    }
    VSTParamNode* node = makeNode(name, attributes, isRoot);
    if (isRoot) {
      root = node;
    } else {
      current->addChild(node);
    }
    // An empty element takes no children and is not entered. This relies on the parser not
    // reporting an end for it, or `current` would climb one level too far.
    if (!isEmpty) {
      current = node;
      ++depth;
    }
    return true;
  }
  bool onEndElement(const char*, void*) override {
    // When the root closes, `current` becomes null again while root stays set; onStartElement
    // knows a second top-level element by that.
    if (current != nullptr) {
      current = current->getParent();
      --depth;
    }
    return true;
  }
  // Hands the reader's reference to the caller. Clearing the member keeps the destructor from
  // releasing the same tree.
  VSTParamNode* takeRoot() {
    VSTParamNode* out = root;
    root = nullptr;
    return out;
  }

 private:
  VSTParamNode* root = nullptr;
  VSTParamNode* current = nullptr;
  int32_t depth = 0;
};

// ---- expressions ----

// The expression nodes reach the document through their context argument, which carries the
// structure being walked.
ExpressionContext* contextOf(VSTParamStructure* structure) { return reinterpret_cast<ExpressionContext*>(structure); }
// The exact reverse of contextOf. The context must come from there, since the cast cannot check
// what it is given; null stays null.
VSTParamStructure* structureOf(ExpressionContext* context) { return reinterpret_cast<VSTParamStructure*>(context); }

class LiteralNode : public ExpressionNode {
 public:
  explicit LiteralNode(const std::string& text) : text(text) {}
  // A number counts only when it uses up the whole text, and integers are tried before reals: "12"
  // is an integer, "1.5" a real, "12a" stays text.
  CmVariant& evaluate(CmVariant& out, ExpressionContext*) override {
    char* end = nullptr;
    const long long integer = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && end != nullptr && *end == '\0') {
      out.setInt64(integer);
      return out;
    }
    const double real = std::strtod(text.c_str(), &end);
    if (!text.empty() && end != nullptr && *end == '\0') {
      out.setFloat(real);
      return out;
    }
    out.setText(text.c_str(), true);
    return out;
  }
  void appendText(CmStr& out) const override { out.append(text.c_str()); }
  ExpressionNode* clone() const override { return new (std::nothrow) LiteralNode(text); }

 private:
  std::string text;
};

class VariableNode : public ExpressionNode {
 public:
  explicit VariableNode(const std::string& name) : name(name) {}
  CmVariant& evaluate(CmVariant& out, ExpressionContext* context) override {
    // Cleared first because evaluateVariable leaves the result alone when the name is unbound,
    // recursive or bound to a text that does not parse.
    out.clear();
    if (VSTParamStructure* structure = structureOf(context)) structure->evaluateVariable(name.c_str(), out);
    return out;
  }
  void appendText(CmStr& out) const override { out.append(name.c_str()); }
  ExpressionNode* clone() const override { return new (std::nothrow) VariableNode(name); }

 private:
  std::string name;
};

// Left to right without precedence: a+b*c is (a+b)*c. Null when the text is no expression.
class ExpressionReader {
 public:
  explicit ExpressionReader(const char* text) : p(text != nullptr ? text : "") {}

  std::unique_ptr<ExpressionNode> read(int32_t nesting) {
    // Each opening bracket adds one level and one round of recursion; the 65th nested bracket
    // makes the whole text fail.
    if (nesting > 64) return nullptr;
    std::unique_ptr<ExpressionNode> expression;
    for (;;) {
      skipSpaces();
      // A closing bracket ends the loop without being consumed. operand() expects it after a
      // nested read, and at the outermost level atEnd() turns a stray one into a failure.
      if (*p == '\0' || *p == ')') break;
      if (expression == nullptr) {
        expression = operand(nesting);
        if (expression == nullptr) return nullptr;
        continue;
      }
      const std::string op = run(kCharOperator);
      const int32_t code = operatorFromText(op.c_str());
      if (code == kOpNone) return nullptr;
      // The tree so far becomes the first operand of the new operator, which gives the
      // left-to-right order: 1+2*3 is built as (1+2)*3 and yields 9.
      auto node = std::make_unique<OperatorNode>(code);
      node->setFirstOperand(expression.release());
      skipSpaces();
      // An operator with nothing after it is accepted and keeps only its first operand.
      if (*p != '\0' && *p != ')') {
        std::unique_ptr<ExpressionNode> right = operand(nesting);
        if (right == nullptr) return nullptr;
        node->setSecondOperand(right.release());
      }
      expression = std::move(node);
    }
    return expression;
  }
  bool atEnd() {
    skipSpaces();
    return *p == '\0';
  }

 private:
  void skipSpaces() {
    while (*p != '\0' && classifyExpressionChar(*p) == kCharSpace) ++p;
  }
  std::unique_ptr<ExpressionNode> operand(int32_t nesting) {
    if (*p == '(') {
      ++p;
      std::unique_ptr<ExpressionNode> inner = read(nesting + 1);
      // Empty brackets read as null and fail here just as an unclosed bracket does.
      if (inner == nullptr || *p != ')') return nullptr;
      ++p;
      return inner;
    }
    const std::string text = run(kCharOperand);
    if (text.empty()) return nullptr;
    // The first character alone decides: a letter makes a variable, anything else a literal.
    if (std::isalpha(static_cast<unsigned char>(text[0]))) return std::make_unique<VariableNode>(text);
    return std::make_unique<LiteralNode>(text);
  }
  // A run of one character class; quoted characters are operand characters.
  std::string run(int32_t charClass) {
    std::string out;
    bool quoted = false;
    for (; *p != '\0'; ++p) {
      // Quote marks switch quoting on and off and do not enter the text. One that follows a
      // backslash is no switch, and the backslash stays in the text.
      if (*p == '"' && (out.empty() || out.back() != '\\')) {
        // An operator ends where a quoted operand starts; the mark is left for the next run.
        if (charClass != kCharOperand) break;
        quoted = !quoted;
        continue;
      }
      if (!quoted && classifyExpressionChar(*p) != charClass) break;
      out += *p;
    }
    return out;
  }
  const char* p;
};

// An id the document's arithmetic takes outside the 32-bit range (or to no number, a NaN) names
// no parameter: it is refused as an id that does not parse is.
bool fitsInt32(double value) {
  // A double holds both bounds exactly, and every comparison with a NaN is false, so no separate
  // test is needed.
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Turns an evaluated id into 32 bits. A value out of range, such as 2147483648, gives -1; a text
// gives its leading digits, or 0 without any; a result of another kind, such as a cleared one,
// gives 0.
int32_t toInteger(const CmVariant& value) {
  switch (value.getKind()) {
    case CmVariant::kInteger: {
      const int64_t whole = value.getInt64();
      return fitsInt32(static_cast<double>(whole)) ? static_cast<int32_t>(whole) : -1;
    }
    case CmVariant::kFloat: return fitsInt32(value.getFloat()) ? static_cast<int32_t>(value.getFloat()) : -1;
    case CmVariant::kText: {
      const long long whole = std::strtoll(value.getText(), nullptr, 10);
      return fitsInt32(static_cast<double>(whole)) ? static_cast<int32_t>(whole) : -1;
    }
    default: return 0;
  }
}
}  // namespace

// ---- value types ----

VSTValueType::VSTValueType(const VSTParamNode& valueType) : name(valueType.getName()) {
  // Only direct Entry children count, and they keep the document's order, which decides in
  // getEntryName when ranges overlap.
  for (int32_t i = 0; i < valueType.countChildren(); ++i) {
    const VSTParamNode* child = valueType.childAt(i);
    if (child->getKind() != VSTParamNode::kEntry) continue;
    entries.push_back({child->getName(), child->minimum, child->maximum, child->maximumInclusive});
  }
}

bool VSTValueType::getEntryName(float value, char* text, int32_t length) const {
  if (text == nullptr || length <= 0) return false;
  for (const Entry& e : entries) {
    // The first entry that covers the value wins. With [0, 0.5[ before [0.5, 1], the value 0.5
    // falls through to the second; a value in a gap finds none and leaves the text unwritten.
    const bool inside = e.minimum <= value && (e.maximumInclusive ? value <= e.maximum : value < e.maximum);
    if (!inside) continue;
    std::snprintf(text, static_cast<size_t>(length), "%s", e.name.text());
    return true;
  }
  return false;
}

bool VSTValueType::getEntryValue(const char* entryName, float* out) const {
  if (entryName == nullptr || out == nullptr) return false;
  for (const Entry& e : entries) {
    // The comparison is exact, including case. The minimum stands for the whole range, so an entry
    // for [0.5, 1] answers 0.5.
    if (std::strcmp(e.name.text(), entryName) != 0) continue;
    *out = e.minimum;
    return true;
  }
  return false;
}

// ---- the structure ----

VSTParamStructure::VSTParamStructure(const VSTParamStructure& other)
    : CmObject(other), root(other.root), bindings(other.bindings), errorText(other.errorText), client(other.client),
      visited(other.visited) {
  // The copy shares the node tree and takes its own reference. The value types are not copied;
  // valueTypeFor builds them again when asked.
  if (root != nullptr) root->addRef();
}

VSTParamStructure::~VSTParamStructure() {
  cmRelease(root);
  for (VSTValueType* type : valueTypes) type->release();
}

bool VSTParamStructure::parse(FStream& stream) {
  cmRelease(root);
  for (VSTValueType* type : valueTypes) type->release();
  // The two vectors run in parallel, and the second points into the tree just released, so they
  // have to be emptied together.
  valueTypes.clear();
  valueTypeNodes.clear();
  errorText = "";
  DocumentReader reader(&stream);
  const bool ok = reader.parse(nullptr);
  // Taken on failure as well, since a broken document can leave half a tree behind; that part is
  // released below and never becomes the root.
  VSTParamNode* read = reader.takeRoot();
  if (ok && read != nullptr) {
    root = read;
    return true;
  }
  cmRelease(read);
  CmStr line;
  reader.getErrorLine(line);
  errorText.printf("Failed to parse VST Parameters Structure:\n\n%s\nContext: %s", reader.getErrorText(), line.text());
  return false;
}

bool VSTParamStructure::parseText(const char* text, int32_t length) {
  // The length counts only together with a text. A null text is read as an empty document, which
  // fails because no root turns up.
  CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<char*>(text != nullptr ? text : ""), text ? length : 0));
  return parse(*stream);
}

bool VSTParamStructure::loadFile(FPath& path) {
  FNFileSystem* fs = FNFileSystem::instance();
  int32_t error = 0;
  FStream* stream = fs != nullptr ? fs->openStream(path, 1, &error) : nullptr;
  if (stream == nullptr) return false;
  const bool ok = parse(*stream);
  // The stream goes back to the file system that opened it whether or not the document could be
  // read.
  fs->closeStream(stream);
  return ok;
}

namespace {
VSTParamNode* findBelow(VSTParamNode* node, const char* name, int32_t kind) {
  if (node == nullptr) return nullptr;
  for (int32_t i = 0; i < node->countChildren(); ++i) {
    VSTParamNode* child = node->childAt(i);
    // A child is tested before its own subtree and its later siblings, so the first match in
    // document order wins. A null name matches every name of that kind.
    if (child->getKind() == kind && (name == nullptr || std::strcmp(child->getName().text(), name) == 0)) return child;
    if (VSTParamNode* found = findBelow(child, name, kind)) return found;
  }
  return nullptr;
}
}  // namespace

VSTParamNode* VSTParamStructure::findNode(const char* name, int32_t kind) const {
  if (root == nullptr) return nullptr;
  if (root->getKind() == kind && (name == nullptr || std::strcmp(root->getName().text(), name) == 0)) return root;
  return findBelow(root, name, kind);
}

void VSTParamStructure::getCategoryMasks(uint32_t* first, uint32_t* second) const {
  // The first category in the document decides; further ones are not merged in. Without one both
  // masks are 0.
  const VSTParamNode* category = findNode(nullptr, VSTParamNode::kCategory);
  if (first != nullptr) *first = category != nullptr ? category->categoryMasks[0] : 0;
  if (second != nullptr) *second = category != nullptr ? category->categoryMasks[1] : 0;
}

bool VSTParamStructure::evaluateVariable(const char* name, CmVariant& out) {
  // `evaluating` holds the names whose expressions are being worked out right now. With a bound to
  // b and b bound to a, evaluating a reaches b and then a again, which is refused here instead of
  // recursing forever.
  for (const std::string& active : evaluating) {
    if (active != name) continue;
    if (client != nullptr) {
      CmStr warning;
      warning.printf("Warning: Recursive definition of Variable '%s'!", name);
      client->message(warning.text());
    }
    return false;
  }
  // Searched from the front, and groups append their bindings, so when an outer and an inner group
  // bind the same name the outer one is used.
  for (const auto& [variable, expression] : bindings) {
    if (variable.compare(name, kCmCaseSensitive) != 0) continue;
    ExpressionReader reader(expression.text());
    std::unique_ptr<ExpressionNode> tree = reader.read(0);
    if (tree == nullptr || !reader.atEnd()) return false;
    // The name stays listed only while its own expression runs, so using a variable twice in one
    // id is no recursion.
    evaluating.emplace_back(name);
    tree->evaluate(out, contextOf(this));
    evaluating.pop_back();
    return true;
  }
  return false;
}

int32_t VSTParamStructure::evaluateId(const VSTParamNode& param) {
  ExpressionReader reader(param.id.text());
  std::unique_ptr<ExpressionNode> tree = reader.read(0);
  // With i bound to 3, the id i*10+2 gives 32. A text the reader rejects still gives the number it
  // starts with, and -1 when it starts with none.
  if (tree != nullptr && reader.atEnd()) {
    CmVariant value;
    tree->evaluate(value, contextOf(this));
    return toInteger(value);
  }
  int32_t id = -1;
  return std::sscanf(param.id.text(), "%d", &id) == 1 ? id : -1;
}

VSTValueType* VSTParamStructure::valueTypeFor(VSTParamNode* param) {
  if (param->typeName.isEmpty()) return nullptr;
  VSTParamNode* node = findNode(param->typeName.text(), VSTParamNode::kValueType);
  if (node == nullptr) return nullptr;
  // One VSTValueType is made per node and shared by all parameters that name it. The structure
  // keeps ownership: the pointer handed out lasts until the next parse or the structure's end.
  for (size_t i = 0; i < valueTypeNodes.size(); ++i)
    if (valueTypeNodes[i] == node) return valueTypes[i];
  auto* type = new VSTValueType(*node);
  valueTypes.push_back(type);
  valueTypeNodes.push_back(node);
  return type;
}

void VSTParamStructure::walkChildren(VSTParamNode* node, void* context) {
  // A group may use a template that holds the group again; such a walk is cut off.
  if (walkDepth >= kMaxDepth) {
    client->message("Warning: Groups and templates nested too deeply!");
    return;
  }
  // Counted around the call and not inside walkInside, whose early return for a nested structure
  // would otherwise skip the decrement.
  ++walkDepth;
  walkInside(node, context);
  --walkDepth;
}

void VSTParamStructure::walkInside(VSTParamNode* node, void* context) {
  for (int32_t i = 0; i < node->countChildren(); ++i) {
    VSTParamNode* child = node->childAt(i);
    switch (child->getKind()) {
      case VSTParamNode::kStructure:
        // A nested structure takes over: the siblings after it are not walked.
        walkChildren(child, context);
        return;
      case VSTParamNode::kParam:
        visited = true;
        // The id is worked out on each visit with the bindings then in force, so one parameter in
        // a template serves many groups: the id n*8+5 gives 5 in a group that binds n=0 and 13 in
        // one that binds n=1.
        client->param(child, evaluateId(*child), valueTypeFor(child), context);
        break;
      case VSTParamNode::kGroup: {
        visited = true;
        VSTParamNode* templateNode =
            child->templateName.isEmpty() ? nullptr : findNode(child->templateName.text(), VSTParamNode::kTemplate);
        // The client hears of the group before its members, and what it returns becomes the
        // context for everything inside the group.
        void* members = client->group(child, templateNode, context);
        const size_t outer = bindings.size();
        // These bindings hold for the template and for the group's own children. The resize below
        // removes exactly them, so they do not reach the siblings that follow.
        bindings.insert(bindings.end(), child->bindings.begin(), child->bindings.end());
        // A template that holds a group of itself, however far down, is walked once on each way
        // down: with two such groups in it, walking on to the depth limit would take 2^depth steps.
        if (templateNode != nullptr) {
          if (std::find(expanding.begin(), expanding.end(), templateNode) != expanding.end()) {
            client->message("Warning: Groups and templates nested too deeply!");
          } else {
            expanding.push_back(templateNode);
            walkChildren(templateNode, members);
            expanding.pop_back();
          }
        }
        // The group's own children come after those of its template and get the same context.
        walkChildren(child, members);
        bindings.resize(outer);
        break;
      }
      // Templates, value types and categories are looked up by name or kind through findNode, so
      // the walk itself does not enter them.
      default:
        break;
    }
  }
}

bool VSTParamStructure::walk(IVSTParamClient* walker, void* context) {
  if (root == nullptr || walker == nullptr) return false;
  // Set for the length of the walk only. evaluateVariable tests it before sending a warning, while
  // the walking methods use it unchecked and must be entered through here.
  client = walker;
  visited = false;
  walkDepth = 0;
  expanding.clear();
  walkChildren(root, context);
  client = nullptr;
  // Groups have removed their own bindings by now; this also drops any that were in place before
  // the walk began.
  bindings.clear();
  return true;
}

// ---- resources ----

bool readVstXmlResource(const void* module, int32_t id, const char** data, int32_t* size) {
  // Only this library's resources are embedded; any other module has none to read here.
  if (module != nullptr || data == nullptr || size == nullptr) return false;
  // -1 asks for the default document, which is resource 1.
  if (id == -1) id = 1;
  namespace ui = plat::ui;
  const uintptr_t self = ui::defaultModuleHandle();
  const ui::Hrsrc found = ui::findResource(self, id, "VSTXML");
  // The steps of the lookup are not tested one by one; a zero length or a null pointer at the end
  // stands for any failure. The caller gets the resource's own bytes, not a copy.
  const uint32_t length = ui::sizeofResource(self, found);
  const void* bytes = ui::lockResource(ui::loadResource(self, found));
  if (length == 0 || !bytes) return false;
  *data = static_cast<const char*>(bytes);
  *size = static_cast<int32_t>(length);
  return true;
}

bool readVstXmlFromLibrary(const char*, const char**, int32_t*) {
  // Reading another library's resources would mean loading its code into this process.
  return false;
}

// ---- the service ----

namespace {
IUnknown* createParamStructureService() { return new (std::nothrow) VSTParamStructureService; }
void registerParamStructureService() { registerUidCreator(IID_ParamStructureModule, &createParamStructureService); }
// Initialising this constant queues the registration while the library loads; the creator itself
// is registered when the deferred list is run.
[[maybe_unused]] const bool serviceQueued = addDeferredRegistration(&registerParamStructureService);
}  // namespace

VSTParamStructureService::~VSTParamStructureService() { cmRelease(document); }

HRESULT VSTParamStructureService::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_ParamStructureModule08)) {
    // By COM's rule the pointer handed out carries a reference of its own, which the caller has to
    // release.
    addRef();
    *object = this;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t VSTParamStructureService::addRef() { return ++references; }

uint32_t VSTParamStructureService::release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const uint32_t left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT VSTParamStructureService::load(CmObject* path) {
  // The class name is checked first because the casts to FNPath below rely on it.
  if (path == nullptr || !path->isKindOf("FNPath")) return E_INVALIDARG;
  // The old document goes before the new one is tried, so a failed load does not fall back to it.
  cmRelease(document);
  document = new (std::nothrow) VSTParamStructure;
  if (document == nullptr) return 1;
  // File type and extension are set on a copy. The caller's path stays as it was and is used in
  // that form for the second attempt below.
  FNPath file(*static_cast<FNPath*>(path));
  file.setFileType(FFileTypes::vstParameterXml());
  file.appendTypeExtension(true);
  if (document->loadFile(file)) return S_OK;
  char native[FNPath::kMaxPath];
  const char* data = nullptr;
  int32_t size = 0;
  // The fallback uses the path without the added extension. As readVstXmlFromLibrary answers
  // false, a file that cannot be loaded ends in the release below.
  if (static_cast<FNPath*>(path)->getNativePath(native, sizeof native) && readVstXmlFromLibrary(native, &data, &size) &&
      document->parseText(data, size))
    return S_OK;
  cmRelease(document);
  return 1;
}

HRESULT VSTParamStructureService::walk(IVSTParamClient* client, void* context) {
  if (document == nullptr) return 1;
  document->walk(client, context);
  return S_OK;
}
