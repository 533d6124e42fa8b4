# Writes OUTPUT, a C++ source holding each "id=file" of INPUTS (separated by "|") as a byte array in the table of the
# library's "VSTXML" resources. Run at build time (cmake -P).
set(body "")
set(rows "")
set(n 0)
string(REPLACE "|" ";" pairs "${INPUTS}")
foreach(pair ${pairs})
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 id)
  list(GET parts 1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kResource${n}[] = {${bytes} 0};\n")
  string(APPEND rows "    {${id}, reinterpret_cast<const char*>(kResource${n}), ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from resources/VSTXML at build time; do not edit.
#include \"plugin/VstXmlResources.h\"

namespace {
${body}}  // namespace

const VstXmlResourceRecord kVstXmlResources[] = {
${rows}    {0, nullptr, 0},
};
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
