# Ghostscript binding tests: real libgs.so.10 on PDFs the tests make with the gs command.
kivaro_add_test(tst_gs_display SOURCES tst_gs_display.cpp LIBS kivaro_gs)
kivaro_add_test(tst_gs_errors SOURCES tst_gs_errors.cpp LIBS kivaro_gs)
kivaro_add_test(tst_gs_api SOURCES tst_gs_api.cpp LIBS kivaro_gs)
kivaro_add_test(tst_gs_params SOURCES tst_gs_params.cpp LIBS kivaro_gs)
kivaro_add_test(tst_gs_image SOURCES tst_gs_image.cpp LIBS kivaro_gs)
kivaro_add_test(tst_gs_converter SOURCES tst_gs_converter.cpp LIBS kivaro_gs)
