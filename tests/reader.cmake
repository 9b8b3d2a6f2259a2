# Reader: screen lists of the spread view and the reader's small rules, the loading window, the
# page reader with spreads and automatic page turning on real windows.
kivaro_add_test(tst_reader_layout SOURCES tst_reader_layout.cpp LIBS kivaro_ui)
kivaro_add_test(tst_reader SOURCES tst_reader.cpp LIBS kivaro_ui)
