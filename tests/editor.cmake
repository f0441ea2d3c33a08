# The main window: its form, the editing flows, start-up and photo intake.
doran_add_test(tst_main_window SOURCES tst_main_window.cpp editor_fixture.h
  LIBS doran_app SQLite::SQLite3)
doran_add_test(tst_photo_intake SOURCES tst_photo_intake.cpp editor_fixture.h
  LIBS doran_app SQLite::SQLite3)
