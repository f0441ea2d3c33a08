# The README's pictures are made by tools/make_screenshots.sh; this runs it on
# the programs of this build into a folder of its own, so the script cannot rot.
add_test(NAME screenshots
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/screenshot_checks.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(screenshots PROPERTIES TIMEOUT 300)
