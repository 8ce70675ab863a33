# Run by cpack once each .deb is built; it packs the tree again as Debian's tools would.
# - The module in /usr/lib/idcard-query is loaded by path, so ldconfig has nothing to do for it,
#   and dpkg's own trigger runs ldconfig where it is needed; the postinst and postrm that CPack
#   adds for it do nothing else, and are removed.
# - Two builds from one commit give the same bytes: every time stamp is the last commit's time
#   (or SOURCE_DATE_EPOCH where the caller sets it), and dpkg-deb sorts the members.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_IDQ_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    # Outside a checkout the changelog's last entry dates the sources.
    execute_process(COMMAND dpkg-parsechangelog -l ${CPACK_IDQ_SOURCE_DIR}/packaging/changelog
                            -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} content)
    string(REGEX REPLACE "[ \t\n]+" " " content "${content}")
    if(NOT content MATCHES "^#!/bin/sh set -e if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then ldconfig fi $")
      message(FATAL_ERROR "${script} does more than run ldconfig: ${content}")
    endif()
    file(REMOVE ${path})
  endforeach()
  # dpkg-deb only lowers later times to SOURCE_DATE_EPOCH; earlier ones would still differ
  # between checkouts.
  execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
