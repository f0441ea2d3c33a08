doran_add_test(tst_period_queries SOURCES tst_period_queries.cpp LIBS doran_store SQLite::SQLite3)
