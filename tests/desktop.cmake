# The window icon, the installed files, the launcher and the Debian package.
doran_add_test(tst_app_icon SOURCES tst_app_icon.cpp LIBS doran_app)

# Each check installs the built program into a temporary folder of its own; the ones that need
# a tool absent from the machine (desktop-file-validate, appstreamcli, dpkg-deb) are skipped.
foreach(check layout entry metainfo launcher package)
  add_test(NAME desktop_${check}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/desktop_checks.sh ${check} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(desktop_${check} PROPERTIES
    SKIP_RETURN_CODE 77
    ENVIRONMENT "CMAKE_COMMAND=${CMAKE_COMMAND};CPACK_COMMAND=${CMAKE_CPACK_COMMAND}")
endforeach()
