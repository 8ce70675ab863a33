# The program holds a secret and parses what the network sends, so every build gets the flags
# of Debian's hardening=+all, not only the package. The sanitizer and fuzz builds leave out
# _FORTIFY_SOURCE, whose checked copies hide accesses from AddressSanitizer.
include(CheckCompilerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES C CXX)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "IDQ_HAS${flag}" result)
  check_compiler_flag(CXX ${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endforeach()
if(NOT IDQ_SANITIZE)
  # glibc checks the calls only when optimising; a level given from outside is replaced.
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
