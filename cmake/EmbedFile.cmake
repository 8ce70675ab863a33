# idq_embed_file(TARGET <target> SYMBOL <name> INPUTS <file>...)
# Adds to the target a C++ source, made at build time, that holds the bytes of the inputs
# joined in order as
#   namespace idq::detail { extern const unsigned char <name>[]; extern const std::size_t <name>Size; }
# A single input is held byte for byte; where one of several does not end in a line break,
# one goes between it and the next, so that joined scripts keep their lines apart. A NUL byte
# follows the bytes, beyond <name>Size, so that an empty input still makes an array.
#
# The same file, run as a script (cmake -DOUTPUT=... -DSYMBOL=... -DINPUTS=... -P), writes
# the source.
include_guard(GLOBAL)

if(CMAKE_SCRIPT_MODE_FILE)
  set(hex "")
  list(LENGTH INPUTS count)
  set(index 0)
  foreach(input IN LISTS INPUTS)
    file(READ "${input}" part HEX)
    string(APPEND hex "${part}")
    math(EXPR index "${index} + 1")
    if(index LESS count AND NOT part MATCHES "0a$")
      string(APPEND hex "0a")
    endif()
  endforeach()
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
         bytes "${bytes}")
  file(WRITE "${OUTPUT}.tmp"
    "// Made by cmake/EmbedFile.cmake at build time; do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace idq::detail {\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}Size;\n"
    "const unsigned char ${SYMBOL}[] = {\n  ${bytes}0x00};\n"
    "const std::size_t ${SYMBOL}Size = ${size};\n"
    "}  // namespace idq::detail\n")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(IDQ_EMBED_FILE_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(idq_embed_file)
  cmake_parse_arguments(PARSE_ARGV 0 EMBED "" "TARGET;SYMBOL" "INPUTS")
  if(NOT EMBED_TARGET OR NOT EMBED_SYMBOL OR NOT EMBED_INPUTS)
    message(FATAL_ERROR "idq_embed_file needs TARGET, SYMBOL and INPUTS")
  endif()
  set(inputs "")
  foreach(input IN LISTS EMBED_INPUTS)
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND inputs "${input}")
  endforeach()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${EMBED_SYMBOL}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DSYMBOL=${EMBED_SYMBOL}" "-DINPUTS=${inputs}"
            -P "${IDQ_EMBED_FILE_SCRIPT}"
    DEPENDS ${inputs} "${IDQ_EMBED_FILE_SCRIPT}"
    COMMENT "Embedding ${EMBED_SYMBOL}"
    VERBATIM)
  target_sources(${EMBED_TARGET} PRIVATE "${output}")
endfunction()
