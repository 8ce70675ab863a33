# Joins the script files, in order, into a C++ source that defines documentScript().
# Run as: cmake -DOUTPUT=<file.cpp> -DINPUTS=<a.js;b.js;...> -P EmbedScript.cmake
set(script "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" part)
  string(APPEND script "${part}")
  if(NOT part MATCHES "\n$")
    string(APPEND script "\n")
  endif()
endforeach()
string(LENGTH "${script}" length)
file(WRITE "${OUTPUT}.tmp" "${script}")
file(READ "${OUTPUT}.tmp" hex HEX)
file(REMOVE "${OUTPUT}.tmp")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Made by EmbedScript.cmake at build time; do not edit.\n"
"#include \"json/DocumentScript.h\"\n\n"
"namespace idq {\nnamespace {\n"
"constexpr char kScript[] = {\n${bytes}0x00};\n"
"}  // namespace\n\n"
"std::string_view documentScript() { return std::string_view(kScript, ${length}); }\n\n"
"}  // namespace idq\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
