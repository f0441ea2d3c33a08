# The report page and the PDF export.
doran_add_test(tst_report_page SOURCES tst_report_page.cpp LIBS doran_app)
doran_add_test(tst_pdf_exporter SOURCES tst_pdf_exporter.cpp LIBS doran_app SQLite::SQLite3)
doran_add_test(tst_export_action SOURCES tst_export_action.cpp LIBS doran_app SQLite::SQLite3)
