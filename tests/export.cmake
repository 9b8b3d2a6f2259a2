# Getting the library out and keeping it safe: the CBZ export (read back by the ZIP import), the
# backup opened by the page store, the check of a damaged library; then the commands in the window.
kivaro_add_test(tst_library_tasks SOURCES tst_library_tasks.cpp
                LIBS kivaro_export_core kivaro_import_core)
kivaro_add_test(tst_library_commands SOURCES tst_library_commands.cpp LIBS kivaro_testsupport_ui)
