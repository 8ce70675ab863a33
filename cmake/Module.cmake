# A module of ours, loaded by the programs when they first need it: `name`.so beside the
# executables in the build tree (and in lib/idcard-query once installed), exporting only what
# its version script `map` names, so the copies of our code inside stay bound to the module and
# never stand in for the program's.
function(idq_add_module target name source map)
  add_library(${target} MODULE ${source})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
                        CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app
                        LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
endfunction()
