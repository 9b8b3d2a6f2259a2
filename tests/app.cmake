# Application shell and library: start-up with the password gate, main window, title list, desk.
kivaro_add_test(tst_startup SOURCES tst_startup.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_titlelist SOURCES tst_titlelist.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_settings SOURCES tst_settings.cpp LIBS kivaro_testsupport_ui)
kivaro_add_test(tst_preferences SOURCES tst_preferences.cpp LIBS kivaro_app_core)
# The real program is started twice, too.
kivaro_add_test(tst_single_instance SOURCES tst_single_instance.cpp LIBS kivaro_app_core)
target_compile_definitions(tst_single_instance PRIVATE KIVARO_EXECUTABLE="$<TARGET_FILE:kivaro>")
add_dependencies(tst_single_instance kivaro)
# Installing into a temporary prefix: program, desktop entry, icons and AppStream metadata.
add_test(NAME tst_install COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install-check.sh
                                  ${CMAKE_BINARY_DIR})
set_tests_properties(tst_install PROPERTIES TIMEOUT ${KIVARO_TEST_TIMEOUT})
