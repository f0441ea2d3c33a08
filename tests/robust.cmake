# Faults, bad files and bad input: the tests that try to make the diary lose a word.

add_executable(crash_helper crash_helper.cpp crash_notes.h faulty_vfs.h)
target_link_libraries(crash_helper PRIVATE doran_store SQLite::SQLite3 Qt6::Core)

doran_add_test(tst_crash_safety SOURCES tst_crash_safety.cpp crash_notes.h
               LIBS doran_store SQLite::SQLite3)
add_dependencies(tst_crash_safety crash_helper)

doran_add_test(tst_hostile_storage SOURCES tst_hostile_storage.cpp diary_fixtures.h faulty_vfs.h mount_fixtures.h
               LIBS doran_app SQLite::SQLite3)
add_dependencies(tst_hostile_storage crash_helper)

doran_add_test(tst_durable_commit SOURCES tst_durable_commit.cpp diary_fixtures.h faulty_vfs.h mount_fixtures.h
               LIBS doran_store SQLite::SQLite3)

doran_add_test(tst_concurrent_copies SOURCES tst_concurrent_copies.cpp diary_fixtures.h
               LIBS doran_store SQLite::SQLite3)
add_dependencies(tst_concurrent_copies crash_helper)

doran_add_test(tst_bad_diary_files SOURCES tst_bad_diary_files.cpp diary_fixtures.h
               LIBS doran_app SQLite::SQLite3)

# zlib builds the decompression bomb without holding its pixels in memory.
find_package(ZLIB REQUIRED)
doran_add_test(tst_bad_images SOURCES tst_bad_images.cpp image_fixtures.h diary_fixtures.h
               LIBS doran_app ZLIB::ZLIB SQLite::SQLite3)

doran_add_test(tst_tricky_texts SOURCES tst_tricky_texts.cpp diary_fixtures.h
               LIBS doran_app SQLite::SQLite3)

# The fuzz targets' corpus, replayed through the same entry points by a plain
# driver, so that every crash the fuzzers once found stays fixed.
foreach(target open_diary note_row)
  add_executable(fuzz_replay_${target} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${target}.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(fuzz_replay_${target} PRIVATE doran_store Qt6::Core)
  add_test(NAME fuzz_replay_${target}
           COMMAND fuzz_replay_${target} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
endforeach()
