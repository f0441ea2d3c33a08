# Runs inside CPack on the staged files, after the install and before the
# Debian package is made from them.
#
# Programs are stripped as Debian's own packages are (dh_strip): the symbols
# and the compiler's notes (.comment, .note) serve no one who installs the
# package.
#
# debian/shlibs.local is read by dpkg-shlibdeps, which CPack runs in this same
# folder next: it raises the SQLite dependency it computes from the symbols to
# the version that saving needs. Saving relies on INSERT ... ON CONFLICT DO
# UPDATE, which SQLite understands from 3.24 on, and no library symbol shows
# that. One computed entry instead of a second hand-written one keeps SQLite
# listed once. CPack removes the debian folder before packing.
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${staging}")
  message(FATAL_ERROR "no staged files at '${staging}'")
endif()

foreach(program IN LISTS CPACK_DORAN_STRIPPED_PROGRAMS)
  execute_process(
    COMMAND "${CPACK_DORAN_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
            "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}/${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not strip ${program}")
  endif()
endforeach()

file(WRITE "${staging}/debian/shlibs.local" "libsqlite3 0 libsqlite3-0 (>= ${CPACK_DORAN_MIN_SQLITE})\n")
