// The shared entity table and the escaping and decoding built on it.
#include "framework/persistence/FXmlEntityTable.h"

#include <cstdio>
#include <cstring>

namespace {

// Escapes bytes as entity references and decodes them again from one table. Escaping looks each
// byte up in an index that is built on first use from the rows marked for writing; decoding
// searches the rows by name, in order. The earlier row wins in both directions, so 189 is written
// as "frac12" while "half" is still read as 189. Row order and the writing flag are therefore part
// of the format. Bytes such as 173 and 192, which have no row, are written by number.
constexpr FXmlEntity kEntities[FXmlEntityTable::kEntryCount] = {
    {'"', "quot", true},     {'&', "amp", true},      {'<', "lt", true},        {'>', "gt", true},
    {'\\', "bsol", false},   {'\'', "apos", false},   {'!', "excl", false},     {'#', "num", false},
    {'$', "dollar", true},   {'%', "percnt", false},  {'(', "lpar", false},     {')', "rpar", false},
    {'*', "ast", false},     {'+', "plus", false},    {',', "comma", false},    {'-', "hyphen", false},
    {'.', "period", false},  {'/', "sol", false},     {':', "colon", false},    {';', "semi", false},
    {'=', "equals", false},  {'?', "quest", false},   {'@', "commat", false},   {'[', "lsqb", false},
    {']', "rsqb", false},    {'^', "circ", true},     {'_', "horbar", false},   {'`', "grave", true},
    {'{', "lcub", false},    {'|', "verbar", false},  {'}', "rcub", false},     {'~', "tilde", false},
    {10, "nl", true},        {13, "cr", true},
    {160, "nbsp", true},     {161, "iexcl", true},    {162, "cent", true},      {163, "pound", true},
    {164, "curren", true},   {165, "yen", true},      {166, "brvbar", true},    {167, "sect", true},
    {168, "uml", true},      {169, "copy", true},     {170, "ordf", true},      {171, "laquo", true},
    {172, "not", true},      {174, "reg", true},      {175, "macr", true},      {176, "deg", true},
    {177, "plusmn", true},   {178, "sup2", true},     {179, "sup3", true},      {180, "acute", true},
    {181, "micro", true},    {182, "para", true},     {183, "middot", true},    {184, "cedil", true},
    {185, "sup1", true},     {186, "ordm", true},     {187, "raquo", true},     {188, "frac14", true},
    {189, "frac12", true},   {189, "half", true},     {190, "frac34", true},    {191, "iquest", true},
    {193, "Agrave", true},   {194, "Aacute", true},   {195, "Atilde", true},    {196, "Auml", true},
    {197, "Aring", true},    {198, "AElig", true},    {199, "Ccedil", true},    {200, "Egrave", true},
    {201, "Eacute", true},   {202, "Ecirc", true},    {203, "Euml", true},      {204, "Igrave", true},
    {205, "Iacute", true},   {206, "Icirc", true},    {207, "Iuml", true},      {208, "ETH", true},
    {209, "Ntilde", true},   {210, "Ograve", true},   {211, "Oacute", true},    {212, "Ocirc", true},
    {213, "Otilde", true},   {214, "Ouml", true},     {215, "times", true},     {216, "Oslash", true},
    {217, "Ugrave", true},   {218, "Uacute", true},   {219, "Ucirc", true},     {220, "Uuml", true},
    {221, "Yacute", true},   {222, "THORN", true},    {223, "szlig", true},     {224, "agrave", true},
    {225, "aacute", true},   {226, "acirc", true},    {227, "atilde", true},    {228, "auml", true},
    {229, "aring", true},    {230, "aelig", true},    {231, "ccedil", true},    {232, "egrave", true},
    {233, "eacute", true},   {234, "ecirc", true},    {235, "euml", true},      {236, "igrave", true},
    {237, "iacute", true},   {238, "icirc", true},    {239, "iuml", true},      {240, "eth", true},
    {241, "ntilde", true},   {242, "ograve", true},   {243, "oacute", true},    {244, "ocirc", true},
    {245, "otilde", true},   {246, "ouml", true},     {247, "divide", true},    {248, "oslash", true},
    {249, "ugrave", true},   {250, "uacute", true},   {251, "ucirc", true},     {252, "uuml", true},
    {253, "yacute", true},   {254, "thorn", true},    {255, "yuml", true},
};

// Writing names by byte, built once from the table so escaping is one lookup per byte.
struct WritingNames {
  // Null marks a byte without a writing row; escape then chooses between a numeric reference and
  // the plain byte.
  const char* byByte[256] = {};
  WritingNames() {
    // Runs backwards so that the first row of a byte is stored last and wins: 189 receives "half"
    // and is then overwritten with "frac12".
    for (int i = FXmlEntityTable::kEntryCount - 1; i >= 0; --i)
      if (kEntities[i].usedForWriting) byByte[kEntities[i].byte] = kEntities[i].name;
  }
};

const WritingNames& writingNames() {
  // Built on the first call. The table it reads is constexpr, so this also works while other
  // static objects are still being initialised.
  static const WritingNames names;
  return names;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const FXmlEntity* FXmlEntityTable::entries() { return kEntities; }

int32_t FXmlEntityTable::byteForName(const char* name, int32_t length) {
  // `name` need not be terminated. Comparing `length` bytes alone would let "am" match "amp"; the
  // test for a zero at that position demands the whole name.
  for (const FXmlEntity& entity : kEntities)
    if (std::strncmp(entity.name, name, static_cast<size_t>(length)) == 0 && entity.name[length] == 0)
      return entity.byte;
  return -1;
}

const char* FXmlEntityTable::writingNameForByte(uint8_t byte) { return writingNames().byByte[byte]; }

void FXmlEntityTable::escape(std::string& output, const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    // Without the unsigned cast, bytes from 0x80 would be negative where char is signed and could
    // neither index the table nor print as two hex digits.
    const uint8_t byte = static_cast<uint8_t>(*p);
    if (const char* name = writingNameForByte(byte)) {
      output += '&';
      output += name;
      output += ';';
    } else if (byte >= 0x80) {
      // The longest result, such as "&#xad;" for 173, is six characters and a terminator.
      char reference[8];
      std::snprintf(reference, sizeof reference, "&#x%x;", byte);
      output += reference;
    } else {
      // An apostrophe ends up here because its row is for reading only, while a double quote or a
      // line feed has been replaced above.
      output += *p;
    }
  }
}

int32_t FXmlEntityTable::decodeReference(const char* text, int32_t available, uint8_t& byte) {
  // The shortest possible reference is '&', one character and ';'.
  if (available < 3 || text[0] != '&') return 0;
  // A second '&' also stops the scan, so in "&a&lt;" the first '&' is left alone and "&lt;" can
  // still be decoded.
  int32_t end = 1;
  while (end < available && end <= kMaxReferenceLength + 1 && text[end] != ';' && text[end] != '&') ++end;
  if (end >= available || text[end] != ';' || end == 1) return 0;
  const char* body = text + 1;
  const int32_t length = end - 1;
  int32_t value = -1;
  if (body[0] == '#') {
    const bool hex = length > 1 && (body[1] == 'x' || body[1] == 'X');
    int32_t i = hex ? 2 : 1;
    // "&#;" and "&#x;" carry no digits and are refused.
    if (i >= length) return 0;
    value = 0;
    for (; i < length; ++i) {
      const int digit = hex ? hexDigit(body[i]) : (body[i] >= '0' && body[i] <= '9' ? body[i] - '0' : -1);
      if (digit < 0) return 0;
      // The mask stops a long digit string from overflowing the int. It cannot change the result,
      // since only the low 8 bits are kept: "&#x141;" gives 0x41.
      value = ((value * (hex ? 16 : 10)) + digit) & 0xFFFFFF;
    }
    value &= 0xFF;
  } else {
    value = byteForName(body, length);
  }
  // Catches both the -1 of an unknown name and numbers whose low byte is 0, such as "&#256;".
  if (value <= 0) return 0;
  byte = static_cast<uint8_t>(value);
  // Counts the ';' as well: for "&amp;" `end` is 4 and the answer is 5.
  return end + 1;
}
