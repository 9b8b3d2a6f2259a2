# Reader: screen lists of the spread view and the reader's small rules (no windows), then the
# loading window and the page reader with spreads and automatic page turning on real windows.
kivaro_add_test(tst_reader_layout SOURCES tst_reader_layout.cpp LIBS kivaro_reader_core)
kivaro_add_test(tst_reader SOURCES tst_reader.cpp LIBS kivaro_testsupport_ui)
