# Import: small rules, the page image encoder, the import dialog, the Open action and ZIP import.
add_library(kivaro_import_fixtures STATIC tst_import_fixtures.h tst_import_fixtures.cpp)
# Public folder: the benchmarks write their archives with writeZip too.
target_include_directories(kivaro_import_fixtures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kivaro_import_fixtures PUBLIC Qt6::Gui Qt6::Test SQLiteCpp PkgConfig::LIBZIP)
kivaro_add_test(tst_import_rules SOURCES tst_import_rules.cpp LIBS kivaro_ui)
kivaro_add_test(tst_import_encoder SOURCES tst_import_encoder.cpp LIBS kivaro_ui kivaro_import_fixtures)
kivaro_add_test(tst_import_dialog SOURCES tst_import_dialog.cpp LIBS kivaro_ui kivaro_import_fixtures)
kivaro_add_test(tst_import_zip SOURCES tst_import_zip.cpp LIBS kivaro_ui kivaro_import_fixtures)
kivaro_add_test(tst_import_pdf SOURCES tst_import_pdf.cpp LIBS kivaro_ui kivaro_import_fixtures)
