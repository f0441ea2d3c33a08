# What a screen reader finds in the windows, and the form worked by keyboard alone.
doran_add_test(tst_accessibility SOURCES tst_accessibility.cpp editor_fixture.h
  LIBS doran_app SQLite::SQLite3)
