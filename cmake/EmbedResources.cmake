# Writes OUTPUT, a C++ source holding each "type,name=file" of INPUTS (separated by "|") as a byte
# array in a deliverable's table of built-in resources (platform/system/Resources.h), which announces
# itself when the module loads. A type or name is a number or a text. Run at build time (cmake -P).
set(body "")
set(rows "")
set(n 0)
function(resource_name value out)
  if(value MATCHES "^-?[0-9]+$")
    set(${out} "${value}" PARENT_SCOPE)
  else()
    set(${out} "\"${value}\"" PARENT_SCOPE)
  endif()
endfunction()
string(REPLACE "|" ";" pairs "${INPUTS}")
foreach(pair ${pairs})
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 key)
  list(GET parts 1 file)
  string(REPLACE "," ";" key "${key}")
  list(GET key 0 type)
  list(GET key 1 name)
  resource_name("${type}" type)
  resource_name("${name}" name)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A final 0 lets text resources be read as C strings; it is not counted in the size.
  string(APPEND body "const unsigned char kResource${n}[] = {${bytes} 0};\n")
  string(APPEND rows "    {${type}, ${name}, kResource${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
set(anchor "")
if(ANCHOR)
  set(anchor "
namespace plat::ui {
const ResourceRecord* ${ANCHOR}();
const ResourceRecord* ${ANCHOR}() { return kResources; }
}  // namespace plat::ui
")
endif()
file(WRITE "${OUTPUT}.new" "// Generated from the module's resource files at build time; do not edit.
#include \"platform/system/Resources.h\"

namespace {
${body}
const plat::ui::ResourceRecord kResources[] = {
${rows}    {0, 0, nullptr, 0},
};

const plat::ui::ResourceTableRegistration registration(kResources);
}  // namespace
${anchor}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
