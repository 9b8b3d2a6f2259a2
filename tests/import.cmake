# Import: small rules and the page image encoder (no windows), then the import dialog, the Open
# action and the ZIP and PDF imports through the windows.
kivaro_add_test(tst_import_rules SOURCES tst_import_rules.cpp LIBS kivaro_import_core)
kivaro_add_test(tst_import_encoder SOURCES tst_import_encoder.cpp LIBS kivaro_import_core)
kivaro_add_test(tst_import_ziparchive SOURCES tst_import_ziparchive.cpp LIBS kivaro_import_core)
kivaro_add_test(tst_import_dialog SOURCES tst_import_dialog.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_import_zip SOURCES tst_import_zip.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_import_pdf SOURCES tst_import_pdf.cpp LIBS kivaro_testsupport_ui)
# PDF pages on a screen with a device pixel ratio of 2.
kivaro_add_test_run(tst_import_pdf_high_density tst_import_pdf
                    ARGS textPageIsAntiAliasedAtThePixelDensity ENV QT_SCALE_FACTOR=2)
kivaro_add_test(tst_import_job SOURCES tst_import_job.cpp LIBS kivaro_import_core)
# RAR, 7z, tar and folder imports on a real store, with archives the tests write.
kivaro_add_test(tst_import_archives SOURCES tst_import_archives.cpp LIBS kivaro_import_core)
kivaro_add_test(tst_import_batch SOURCES tst_import_batch.cpp LIBS kivaro_testsupport_ui)
