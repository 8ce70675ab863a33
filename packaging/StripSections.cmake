# Run by cpack on the installed tree before it is packed. Files are stripped already; this also
# drops the .comment and .note sections, which nothing reads at run time, as Debian's dh_strip
# does. The other .note.* sections (build id, CET and ABI marks) stay.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(path IN LISTS candidates)
  if(IS_SYMLINK ${path})
    continue()
  endif()
  file(READ ${path} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_IDQ_STRIP} --remove-section=.comment --remove-section=.note
                            ${path}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
