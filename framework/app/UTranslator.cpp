/*
 * Turns key texts into the user's language from a tag-based translation text. TranslationParser
 * walks that text with a stack of open elements and hands what it finds to addLanguage and
 * addString, which copy it into blocks owned by the table. Only strings of the current language
 * enter the hash table, with differing English texts kept aside as a fallback, so the language
 * code has to be settled before parsing. loadFrom keeps that order: stored or system code, then
 * the file or else the resource, then selectLanguage, which falls back to English when the code
 * was not declared.
 */
#include "framework/app/UTranslator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "framework/app/FLanguageInfo.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UResourceRef.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/system/Resources.h"
#include "platform/ui/Window.h"

namespace plat::ui {
// The module's own table, generated from resources/translation.xml.
const ResourceRecord* translationResourceTable();
}  // namespace plat::ui

namespace {

constexpr const char* kMarker = "  <====== HERE ======  ";
// Limits for the excerpt in describeError, in bytes: how much text before the error is enough, how
// much is too much, and how much is shown after it.
constexpr int32_t kContextMinimum = 30;
constexpr int32_t kContextMaximum = 300;
constexpr int32_t kFollowing = 200;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Wider than XML names: digits may come first, and bytes from 128 up are accepted so that names in
// any code page or UTF-8 pass.
bool isNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || u >= 128;
}
bool isNameChar(char c) { return isNameStart(c) || c == '-' || c == '.'; }
// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool sameLetters(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Backslash escapes of texts and attribute values: \" \< \\ \n \t; any other pair stays.
std::string unescape(const char* from, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    // A backslash as the last character has no partner and is copied. Both characters of a known
    // pair are consumed at once, so two backslashes followed by n give one backslash and the
    // letter n, not a line break.
    if (from[i] == '\\' && i + 1 < length) {
      const char next = from[i + 1];
      if (next == '"' || next == '<' || next == '\\') {
        out += next;
        ++i;
        continue;
      }
      if (next == 'n' || next == 't') {
        out += next == 'n' ? '\n' : '\t';
        ++i;
        continue;
      }
    }
    out += from[i];
  }
  return out;
}

// The reader of translation text. A null target only checks.
class TranslationParser {
 public:
  // Null data or a length below 1 becomes size 0, which run() accepts as an empty text.
  TranslationParser(const char* data, int32_t length, UTranslator* target)
      : data(data), size(length > 0 && data ? static_cast<size_t>(length) : 0), target(target) {}

  // True when the text parsed; else `reason` (possibly empty) and `position` tell why and where.
  bool run();

  const char* reason = "";
  size_t position = 0;

 private:
  // What the innermost open element is. Languages are read as LanguageTable, language, name;
  // strings as StringTable, String, entry, where the entry's tag name is the language code.
  enum Context { kTop, kLanguageTable, kLanguage, kStringTable, kString, kEntry };
  struct Frame {
    Context context;
    std::string name;
    std::string value;  // the language code, the string key or the entry's language
  };
  struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool selfClosing = false;
  };

  // Returns false so that callers can report and leave in one statement. The position is wherever
  // reading stands, so some callers move pos back first.
  bool fail(const char* why) {
    reason = why;
    position = pos;
    return false;
  }
  // Written as a subtraction to avoid reading past the end; it relies on pos not exceeding size,
  // which the scanning loops keep by stepping over a pair only when both bytes exist.
  bool at(const char* text) const {
    const size_t n = std::strlen(text);
    return size - pos >= n && std::memcmp(data + pos, text, n) == 0;
  }
  void skipBlanks() {
    while (pos < size && isBlank(data[pos])) ++pos;
  }
  Context context() const { return stack.empty() ? kTop : stack.back().context; }
  bool skipUntil(const char* close, const char* tooLong, const char* notClosed);
  bool readName(std::string& out, size_t& budget);
  bool readStartTag(Tag& tag);
  bool readEndTag();
  bool readText();
  bool openElement(const Tag& tag);

  const char* data;
  size_t size;
  size_t pos = 0;
  UTranslator* target;
  std::vector<Frame> stack;
};

// Picks a reader by the characters at pos until the input ends. The end is a success only with no
// element open; otherwise it fails with an empty reason. Comments and processing instructions are
// skipped in any context.
bool TranslationParser::run() {
  while (true) {
    if (pos >= size) {
      if (stack.empty()) return true;
      return fail("");
    }
    if (data[pos] != '<') {
      // A null reason is readText's sign to stop early yet count the parse as successful.
      if (!readText()) return reason == nullptr;
      continue;
    }
    // The longer opener must be tested first, as the shorter test below would reject every
    // comment. The plain tag case comes last for the same reason.
    if (at("<!--")) {
      pos += 4;
      if (!skipUntil("-->", "Too long comment", "Non closed comment")) return false;
    } else if (at("<!")) {
      return fail("Non supported '<!' tag");
    } else if (at("<?")) {
      pos += 2;
      if (!skipUntil("?>", "Too long processing instruction", "Non closed processing instruction ( '<? ... ?>')"))
        return false;
    } else if (at("</")) {
      pos += 2;
      if (!readEndTag()) return false;
    } else {
      ++pos;
      Tag tag;
      if (!readStartTag(tag) || !openElement(tag)) return false;
    }
  }
}

bool TranslationParser::skipUntil(const char* close, const char* tooLong, const char* notClosed) {
  const size_t start = pos;
  const size_t n = std::strlen(close);
  while (pos < size) {
    // Tested before the match, so the closing characters have to begin within the first
    // kTokenBuffer bytes after the opener.
    if (pos - start + 1 > static_cast<size_t>(UTranslator::kTokenBuffer)) return fail(tooLong);
    if (at(close)) {
      pos += n;
      return true;
    }
    ++pos;
  }
  return fail(notClosed);
}

bool TranslationParser::readName(std::string& out, size_t& budget) {
  if (pos >= size) return fail("");
  if (!isNameStart(data[pos])) return fail("Name is not legal");
  const size_t start = pos;
  while (pos < size && isNameChar(data[pos])) {
    // Stops while a name and its terminator still fit, which keeps the unsigned subtraction below
    // from wrapping around.
    if (pos - start + 1 >= budget) return fail("Name too long");
    ++pos;
  }
  out.assign(data + start, pos - start);
  // One budget covers the whole tag: every name and value costs its length plus one. A tag String
  // with attribute Key and value OK uses 7 + 4 + 3 = 14.
  budget -= out.size() + 1;
  return true;
}

// Expects pos just behind the opening bracket and leaves it behind the closing one. A self-closing
// tag is only marked here; openElement then leaves it off the stack.
bool TranslationParser::readStartTag(Tag& tag) {
  size_t budget = UTranslator::kTokenBuffer;
  if (!readName(tag.name, budget)) return false;
  while (true) {
    skipBlanks();
    if (pos >= size) return fail("");
    if (data[pos] == '>') {
      ++pos;
      return true;
    }
    if (at("/>")) {
      pos += 2;
      tag.selfClosing = true;
      return true;
    }
    if (tag.attributes.size() == UTranslator::kMaxAttributes) return fail("Too many attribute/value pairs");
    std::string name;
    if (!readName(name, budget)) return false;
    skipBlanks();
    if (pos >= size || data[pos] != '=') return fail("Attribute field not valid");
    ++pos;
    skipBlanks();
    if (pos >= size || data[pos] != '"') return fail("Attribute value invalid (or too long)");
    const size_t start = ++pos;
    while (pos < size && data[pos] != '"') {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // value. If no closing quote follows, the value runs to the end of the input and the next
      // round fails there, unless the budget is exceeded first.
      if (data[pos] == '\\' && pos + 1 < size) ++pos;
      ++pos;
    }
    const size_t length = std::min(pos, size) - start;
    // The budget is charged with the raw length, before unescape shortens the value.
    if (length + 1 > budget) return fail("Attribute value invalid (or too long)");
    budget -= length + 1;
    tag.attributes.emplace_back(std::move(name), unescape(data + start, length));
    if (pos < size) ++pos;  // the closing quote
  }
}

bool TranslationParser::readEndTag() {
  std::string name;
  size_t budget = UTranslator::kTokenBuffer;
  // Checked ahead of readName to report an unexpected end tag instead of an illegal name.
  if (pos < size && !isNameStart(data[pos])) return fail("Non expected end tag");
  if (!readName(name, budget)) return false;
  // Elements close strictly in reverse order, and the names are compared with regard to case.
  if (stack.empty() || stack.back().name != name) return fail("Non expected end tag");
  skipBlanks();
  if (pos >= size || data[pos] != '>') return fail("syntax error at end tag");
  ++pos;
  stack.pop_back();
  return true;
}

// False ends the parse: with a null reason successfully (a top-level text too long to read).
bool TranslationParser::readText() {
  const Context here = context();
  // Japanese texts of the old double-byte code page carry backslashes as second bytes, so they
  // know no escapes; elsewhere "\<" does not end the text.
  const bool raw = (here == kLanguage || here == kEntry) && sameLetters(stack.back().value, "jp");
  const size_t start = pos;
  while (pos < size && data[pos] != '<') pos += !raw && data[pos] == '\\' && pos + 1 < size ? 2 : 1;
  const size_t length = pos - start;
  // An overlong text at top level ends the parse as a success, keeping what was read so far.
  // Inside an element it is an error, reported at the start of the text.
  if (length + 1 > static_cast<size_t>(UTranslator::kTokenBuffer)) {
    if (here == kTop) {
      reason = nullptr;
      return false;
    }
    pos = start;
    return fail("");
  }
  const bool blank = std::all_of(data + start, data + pos, isBlank);
  // Blanks between tags are mere layout, but inside an entry they are a translation in their own
  // right. An entry with nothing at all between its tags does not get here and adds no string.
  if (here != kEntry && blank) return true;
  const size_t saved = pos;
  pos = start;
  while (pos < saved && isBlank(data[pos])) ++pos;  // the error points at the text itself
  switch (here) {
    case kTop: return fail("The context is not valid for raw text yet!");
    case kLanguageTable: return fail("The language code is not set! Can't read a language name yet!");
    case kStringTable: return fail("The key is not set!");
    case kString: return fail("The language is not set!");
    default: break;
  }
  pos = saved;
  Frame& frame = stack.back();
  const std::string text = raw ? std::string(data + start, length) : unescape(data + start, length);
  if (target && here == kLanguage) target->addLanguage(frame.value.c_str(), text.c_str());
  // An entry opens only inside a String element, so the frame below it holds the key. A String
  // with Key "Cancel" and an entry de holding "Abbrechen" becomes addString("Cancel", "de",
  // "Abbrechen").
  if (target && here == kEntry) target->addString(stack[stack.size() - 2].value.c_str(), frame.name.c_str(), text.c_str());
  return true;
}

// Decides from the innermost open element which tag may follow and what its frame remembers. Names
// are matched exactly: the language tag takes "key", the String tag "Key". The kTop set at first
// is replaced in each branch that accepts the tag.
bool TranslationParser::openElement(const Tag& tag) {
  const size_t count = tag.attributes.size();
  Frame frame{kTop, tag.name, {}};
  switch (context()) {
    case kTop:
      if (count > 0) return fail("This tag doesn't support attributes (or unknown tag)!");
      if (tag.name == "LanguageTable") frame.context = kLanguageTable;
      else if (tag.name == "StringTable") frame.context = kStringTable;
      else return fail("This tag is not supported in that context!");
      break;
    case kLanguageTable:
      if (tag.name != "language") return fail("This tag is not supported in that context!");
      if (count != 1) return fail("The language tag requires a single key/value pair!");
      if (tag.attributes[0].first != "key") return fail("This tag doesnt support this attribute name!");
      frame.context = kLanguage;
      frame.value = tag.attributes[0].second;
      break;
    case kLanguage: return fail("This tag is not supported in that context!");
    case kStringTable:
      if (tag.name != "String") return fail("You must set the string key first!");
      if (count != 1) return fail("The string tag requires a single 'key' attribute with value!");
      if (tag.attributes[0].first != "Key") return fail("The string tag doesn't support this attribute name!");
      frame.context = kString;
      frame.value = tag.attributes[0].second;
      break;
    case kString:
      if (tag.name == "String") return fail("The string key is already set!");
      if (count > 0) return fail("Attribute/value pairs are not supported in that context!");
      frame.context = kEntry;
      frame.value = tag.name;
      break;
    case kEntry:
      if (count == 0) return fail("You haven't finished the previous translation!");
      return fail("Attribute/value pairs are not supported in that context!");
  }
  // A self-closing tag is checked like any other but gets no frame, as no end tag will come to
  // remove one.
  if (!tag.selfClosing) stack.push_back(std::move(frame));
  return true;
}

// The table answers for both of its interface ids in the creator registry.
IUnknown* translatorFace() { return &UTranslator::instance(); }
void registerTranslator() { registerUidCreator(IID_ITranslator, &translatorFace); }
void registerTranslator2() { registerUidCreator(IID_ITranslator2, &translatorFace); }
// Initialising this constant is what queues both registrations during static start-up; its value
// is not read.
[[maybe_unused]] const bool translatorQueued =
    addDeferredRegistration(&registerTranslator) && addDeferredRegistration(&registerTranslator2);

}  // namespace

// --- The table ---------------------------------------------------------------------------------

UTranslator::UTranslator() : buckets(new Bucket[kBuckets]) {}
UTranslator::~UTranslator() = default;

// Made on the first call, so static objects of other source files can use the table whatever their
// order of initialisation.
UTranslator& UTranslator::instance() {
  static UTranslator table;
  return table;
}

// Only the first kHashedBytes bytes count, so longer keys with the same beginning share a bucket
// and lookup has to compare whole keys. "AB" gives 65 * 63 + 66 = 4161, reduced modulo kBuckets.
// Bytes from 128 up enter as negative numbers and % keeps the sign, hence the correction at the
// end.
int32_t UTranslator::hashKey(const char* key) {
  if (!key) return 0;
  int32_t h = 0;
  for (int32_t i = 0; i < kHashedBytes && key[i]; ++i) h = (h * 63 + static_cast<signed char>(key[i])) % kBuckets;
  return h < 0 ? h + kBuckets : h;
}

int32_t UTranslator::bucketSize(int32_t bucket) const {
  return buckets && bucket >= 0 && bucket < kBuckets ? buckets[bucket].count : 0;
}

// Copies the text with its terminator into the last block, or a new one when the rest is too
// small. Blocks do not move when more are added, so the pointers kept in nodes, languages and
// English texts stay valid.
const char* UTranslator::store(const char* text) {
  const size_t length = std::strlen(text) + 1;
  if (blocks.empty() || blockCapacity - blockUsed < length) {
    blockCapacity = std::max<size_t>(kBlockSize, length);  // a longer text gets a block of its own size
    blocks.emplace_back(new char[blockCapacity]);
    blockUsed = 0;
  }
  char* at = blocks.back().get() + blockUsed;
  std::memcpy(at, text, length);
  blockUsed += length;
  return at;
}

// Needs a non-null key, which translate and addString check beforehand. Null means no entry, or no
// table after selectLanguage dropped it.
const char* UTranslator::lookup(const char* key) const {
  if (!buckets) return nullptr;
  for (const Node* node = buckets[hashKey(key)].first; node; node = node->next)
    if (std::strcmp(node->key, key) == 0) return node->text;
  return nullptr;
}

// Takes effect only during a parse that may declare languages; buffers and resources loaded later
// leave the list alone.
void UTranslator::addLanguage(const char* code, const char* name) {
  if (!declaring || !code || !name) return;
  for (const LanguageEntry& entry : languages)
    if (std::strncmp(entry.code, code, 2) == 0) return;  // the first declaration wins
  const int32_t index = FLanguageInfo::indexOfCode(code);
  // An Asian language is offered only when it is also the system language.
  if (FLanguageInfo::isAsianLanguage(index) && index != FLanguageInfo::getSystemLanguage()) return;
  const char* storedName = store(name);
  languages.push_back({store(code), storedName});
}

void UTranslator::addString(const char* key, const char* language, const char* text) {
  if (!key || !language || !text) return;
  // A lone equals sign stands for "same as the key".
  if (std::strcmp(text, "=") == 0) text = key;
  const char* current = getLanguageCode();
  // Without a table, after the fallback to English, strings of the current language take the path
  // below, where only English ones are kept.
  if (buckets && std::strcmp(language, current) == 0) {
    if (lookup(key)) return;  // the first translation wins
    const char* storedKey = store(key);
    // A text equal to its key shares the key's copy.
    const char* storedText = std::strcmp(key, text) == 0 ? storedKey : store(text);
    // Appended to its chain, so a walk in bucket order meets the entries as they came.
    Bucket& bucket = buckets[hashKey(key)];
    nodes.push_back(std::make_unique<Node>(Node{storedKey, storedText, nullptr}));
    Node** end = &bucket.first;
    while (*end) end = &(*end)->next;
    *end = nodes.back().get();
    ++bucket.count;
    return;
  }
  // English texts equal to their key need no entry, since translate returns the key when it finds
  // nothing.
  if (std::strcmp(language, "us") != 0 || std::strcmp(key, text) == 0) return;
  const char* storedKey = store(key);
  englishTexts.push_back({storedKey, store(text)});
}

// Tries the current language, then English, then gives back the key. In that last case the result
// is the caller's own pointer, not a copy, and lives only as long as the caller's text.
const char* UTranslator::translate(const char* key) {
  if (!key) return nullptr;
  if (const char* text = lookup(key)) return text;
  for (const Pair& pair : englishTexts)
    if (std::strcmp(pair.key, key) == 0) return pair.text;
  return key;
}

// Compares against every stored text in bucket order, so when two keys share a translation the one
// met first is returned. Unlike translate it answers null when nothing matches. The English list
// is searched only when there is no table.
const char* UTranslator::untranslate(const char* text) {
  if (!text) return nullptr;
  if (buckets) {
    for (int32_t i = 0; i < kBuckets; ++i)
      for (const Node* node = buckets[i].first; node; node = node->next)
        if (std::strcmp(node->text, text) == 0) return node->key;
    return nullptr;
  }
  for (const Pair& pair : englishTexts)
    if (std::strcmp(pair.text, text) == 0) return pair.key;
  return nullptr;
}

const char* UTranslator::getLanguageCode() const {
  // Until a load has chosen a code, the system language stands in.
  return languageCode ? languageCode : FLanguageInfo::getCode(FLanguageInfo::getSystemLanguage());
}

// A position in the declared list, not an FLanguageInfo index. 0 is also the answer when the
// current code is not in the list.
int32_t UTranslator::getLanguageIndex() const {
  const char* current = getLanguageCode();
  for (size_t i = 0; i < languages.size(); ++i)
    if (std::strcmp(languages[i].code, current) == 0) return static_cast<int32_t>(i);
  return 0;
}

std::vector<const char*> UTranslator::offeredLanguages() const {
  std::vector<const char*> names;
  for (const LanguageEntry& entry : languages) names.push_back(entry.name);
  // With no declared language there is still one name to show; setLanguage ignores any choice in
  // that case.
  if (names.empty()) names.push_back(kBuiltInName);
  return names;
}

const char* UTranslator::languageName() { return FLanguageInfo::getName(FLanguageInfo::getLanguage()); }
int32_t UTranslator::getSystemLanguage() { return FLanguageInfo::getSystemLanguage(); }
int32_t UTranslator::getUILanguage() { return FLanguageInfo::getLanguage(); }

// --- Parsing -----------------------------------------------------------------------------------

std::string UTranslator::describeError(const char* data, int32_t length, int32_t position, const char* reason) {
  std::string out = reason ? reason : "";
  out += "\n\n";
  // Without data the length becomes 0, the clamp then gives position 0, and no text is read.
  if (!data || length < 0) length = 0;
  position = std::clamp(position, 0, length);
  auto lineStart = [data](int32_t at) {
    while (at > 0 && data[at - 1] != '\n') --at;
    return at;
  };
  // The error's line and the two before it; earlier lines while the context is short, as long
  // as it stays within the maximum.
  int32_t start = lineStart(position);
  for (int32_t lines = 0; start > 0; ++lines) {
    // start - 1 is the line break ending the previous line, so this finds that line's beginning.
    // With the error at 100 and lines starting at 80, 70, 60 and 20, the excerpt begins at 60: two
    // earlier lines are in and 40 bytes reach the minimum of 30.
    const int32_t earlier = lineStart(start - 1);
    if (lines >= 2 && position - start >= kContextMinimum) break;
    if (position - earlier > kContextMaximum) break;
    start = earlier;
  }
  out.append(data + start, static_cast<size_t>(position - start));
  out += kMarker;
  out.append(data + position, static_cast<size_t>(std::min(kFollowing, length - position)));
  return out;
}

// Parses without a target, so the table stays as it is. Returns null for a good text, else a
// pointer into data at the error.
const char* UTranslator::checkTranslation(const char* data, int32_t length, CmStr& errorText) {
  TranslationParser parser(data, length, nullptr);
  if (parser.run()) {
    errorText = "";
    return nullptr;
  }
  errorText = describeError(data, length, static_cast<int32_t>(parser.position), parser.reason).c_str();
  return data + parser.position;
}

void UTranslator::showError(const std::string& description) {
  const std::string text = "An error occurred while parsing translation:\n" + description;
  const plat::ui::Hwnd owner = UController::instance ? UController::instance->getFrameWindow() : plat::ui::Hwnd();
  plat::ui::messageBox(owner, text, "Translation Error", plat::ui::MB_OK | plat::ui::MB_ICONWARNING);
}

// Strings are added while the parser runs, so those read before an error stay in the table.
// declaring is set just for this run, as addLanguage checks it.
bool UTranslator::parse(const char* data, int32_t length, bool declare, bool showErrors) {
  declaring = declare;
  TranslationParser parser(data, length, this);
  const bool ok = parser.run();
  declaring = false;
  if (!ok && showErrors)
    showError(describeError(data, length, static_cast<int32_t>(parser.position), parser.reason));
  return ok;
}

bool UTranslator::parseBuffer(const char* data, int32_t length, bool declareLanguages) {
  return parse(data, length, declareLanguages, true);
}

bool UTranslator::loadResource(uintptr_t module, const char* name, bool declare) {
  (void)plat::ui::translationResourceTable();  // keeps the module's own table linked
  UResourceRef ref(UResourceRef::kRawData, name, module);
  FMemoryStream* stream = ref.openStream();
  if (!stream) return false;
  const bool ok = parse(reinterpret_cast<const char*>(stream->getBuffer()), static_cast<int32_t>(stream->getSize()),
                        declare, true);
  // The stream can go now, because store has copied whatever the table keeps.
  stream->release();
  return ok;
}

// --- Loading and choosing ----------------------------------------------------------------------

std::string UTranslator::settingsKey(const char* application) {
  return std::string("Software\\Quillmark\\") + (application ? application : "");
}

bool UTranslator::storeLanguageCode(const char* application, const char* code) {
  namespace reg = plat::registry;
  reg::HKEY key = nullptr;
  if (reg::createKey(reg::HKEY_CURRENT_USER, settingsKey(application).c_str(), &key) != reg::ERROR_SUCCESS) return false;
  // A null code is written as an empty text. loadFrom accepts only two characters, so it then goes
  // back to the system language.
  const std::string text = code ? code : "";
  const reg::LONG result = reg::setValue(key, "Language", reg::REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                                         static_cast<reg::DWORD>(text.size() + 1));
  reg::closeKey(key);
  return result == reg::ERROR_SUCCESS;
}

bool UTranslator::readLanguageCode(const char* application, std::string& code) {
  namespace reg = plat::registry;
  reg::HKEY key = nullptr;
  if (reg::openKey(reg::HKEY_CURRENT_USER, settingsKey(application).c_str(), &key) != reg::ERROR_SUCCESS) return false;
  char buffer[16] = {};
  reg::DWORD type = 0;
  // One byte is held back so that the buffer stays terminated; a registry string need not carry
  // its own terminator, which is also why strnlen is used below.
  reg::DWORD size = sizeof buffer - 1;
  const reg::LONG result = reg::queryValue(key, "Language", &type, reinterpret_cast<uint8_t*>(buffer), &size);
  reg::closeKey(key);
  if (result != reg::ERROR_SUCCESS || type != reg::REG_SZ) return false;
  code.assign(buffer, strnlen(buffer, size));
  return true;
}

bool UTranslator::load(const char* application) {
  // The address of a function in this code identifies the module whose folder is searched. With no
  // folder the path is null and loadFrom goes straight to the resource.
  const std::string folder = plat::shell::moduleFolder(reinterpret_cast<const void*>(&UTranslator::instance));
  const std::string file = folder.empty() ? std::string() : folder + "/" + kFileName;
  return loadFrom(application, file.empty() ? nullptr : file.c_str(), true);
}

bool UTranslator::loadFrom(const char* application, const char* filePath, bool useResource) {
  applicationName = application ? application : "";
  std::string stored;
  if (readLanguageCode(application, stored) && stored.size() == 2) {
    // Three bytes take the terminator along. The copy lives in a member because languageCode must
    // outlast the local string.
    std::memcpy(codeBuffer, stored.c_str(), 3);
    languageCode = codeBuffer;
  } else {
    languageCode = FLanguageInfo::getCode(FLanguageInfo::getSystemLanguage());
  }
  bool loaded = false;
  if (filePath) {
    std::ifstream in(filePath, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed; like an empty file, it leads on to
    // the resource.
    if (in.good() || in.eof())
      if (!data.empty()) loaded = parse(data.data(), static_cast<int32_t>(data.size()), true, true);
  }
  // Also reached after a file with an error. Strings it had already added win over the resource's,
  // because addString keeps the first translation.
  if (!loaded && useResource) loaded = loadResource(0, kFileName, true);
  selectLanguage();
  return loaded;
}

void UTranslator::selectLanguage() {
  const char* current = getLanguageCode();
  const bool declared = std::any_of(languages.begin(), languages.end(),
                                    [current](const LanguageEntry& e) { return std::strncmp(e.code, current, 2) == 0; });
  if (declared) {
    FLanguageInfo::setLanguage(FLanguageInfo::indexOfCode(current));
  } else {
    // The table belongs to a language that is not offered, so it goes. Buckets point into the
    // nodes, so both are dropped together; from here on translate uses the English texts and the
    // keys.
    buckets.reset();
    nodes.clear();
    languageCode = FLanguageInfo::getCode(FLanguageInfo::kEnglish);
    FLanguageInfo::setLanguage(FLanguageInfo::kEnglish);
  }
  // No skin wizard lives yet to take "Language:Asia"; the wizard adds it itself when it is made
  // while an East-Asian language is selected.
}

// Takes a position in the declared list; one outside it or the current language changes nothing.
// The choice is only written to the registry, where loadFrom reads it at the next load, so texts
// in memory keep their language and a notice is shown.
void UTranslator::setLanguage(int32_t index) {
  if (languages.empty() || index < 0 || index >= languageCount()) return;
  const char* code = languages[static_cast<size_t>(index)].code;
  if (code && std::strcmp(code, getLanguageCode()) == 0) return;
  storeLanguageCode(applicationName.c_str(), code);
  static UTranslatableText restart(kRestartText);
  FAlertFromThread::show(FAlertFromThread::kNotice, restart.text(), nullptr, nullptr, nullptr, nullptr);
}

// --- ITranslator -------------------------------------------------------------------------------

HRESULT UTranslator::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  // All three ids get the same pointer, so a caller comparing them sees one object.
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_ITranslator) || isEqualGUID(iid, IID_ITranslator2)) {
    *object = static_cast<ITranslator*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT UTranslator::loadBuffer(const char* data, int32_t length, int32_t* out) {
  if (out) *out = 0;
  // S_FALSE passes the SUCCEEDED test, so a caller has to compare with S_OK to notice a failed
  // parse.
  return parse(data, length, false, true) ? S_OK : S_FALSE;
}

HRESULT UTranslator::reserved(void*, void*) { return E_NOTIMPL; }

HRESULT UTranslator::getLanguage(char* buffer) {
  // The buffer needs at least 3 bytes: two letters and the terminator.
  if (buffer) std::memcpy(buffer, getLanguageCode(), 3);
  return S_OK;
}

HRESULT UTranslator::translateInto(const char* key, char* buffer, int32_t size) {
  if (!key || !buffer || size <= 0) return E_INVALIDARG;
  const char* text = translate(key);
  // Cuts by bytes and keeps room for the terminator: with size 5, "Preset" arrives as "Pres".
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return S_OK;
}

void UTranslator::touch(const char* key) { (void)translate(key); }

HRESULT UTranslator::loadModuleResource(uintptr_t module, const char* resourceName, const char* uniqueName) {
  if (uniqueName) {
    for (const CmStr& name : loadedResources)
      if (std::strcmp(name.text(), uniqueName) == 0) return S_OK;
  }
  if (!loadResource(module, resourceName, false)) return S_FALSE;
  // Remembered only after a successful load, so a failed one can be tried again. Without a unique
  // name the resource is parsed on every call.
  if (uniqueName) loadedResources.emplace_back(uniqueName);
  return S_OK;
}

// --- UTranslatableText -------------------------------------------------------------------------

const char* UTranslatableText::text() {
  if (!key || !*key) return "";
  if (!translated) {
    // The translation replaces the key, and the flag prevents it from being looked up as a key
    // later. The first answer is kept for good, so a call before the translations are loaded fixes
    // whatever translate returned then.
    key = ITranslator::get().translate(key);
    translated = true;
  }
  return key;
}
