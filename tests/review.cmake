doran_add_test(tst_period_queries SOURCES tst_period_queries.cpp LIBS doran_store SQLite::SQLite3)
doran_add_test(tst_review_dialogs SOURCES tst_review_dialogs.cpp LIBS doran_app SQLite::SQLite3)
