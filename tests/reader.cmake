# Reader: screen lists of the spread view, the reader's small rules and the list of titles (no
# windows), then the loading window and the page reader with spreads and automatic page turning
# on real windows.
kivaro_add_test(tst_reader_layout SOURCES tst_reader_layout.cpp LIBS kivaro_reader_core)
kivaro_add_test(tst_titlelistmodel SOURCES tst_titlelistmodel.cpp LIBS kivaro_reader_core)
kivaro_add_test(tst_titlefilter SOURCES tst_titlefilter.cpp LIBS kivaro_reader_core)
kivaro_add_test(tst_reader SOURCES tst_reader.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_reading_view SOURCES tst_reading_view.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_readingkeeper SOURCES tst_readingkeeper.cpp LIBS kivaro_reader_core)
kivaro_add_test(tst_resume SOURCES tst_resume.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_library_filter SOURCES tst_library_filter.cpp LIBS kivaro_testsupport_ui)
