# The Windows build's tests run under Wine: CTest starts each test program through tests/wine/run, which
# runs it in the build folder's own Wine prefix, one without a display (Wine's null display driver: windows
# exist, nothing shows them). The test wine_prefix makes that prefix (the first time takes a minute) and
# keeps one Wine server running for the whole test run.
set(TELVORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(TELVORA_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/run)

add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_LIST_DIR}/prepare-prefix --headless ${TELVORA_WINEPREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
# The test certificates, made with openssl on this side (tests/wine/make-certificates).
set(TELVORA_TEST_CERTIFICATES ${CMAKE_BINARY_DIR}/test-certificates)
add_test(NAME wine_certificates COMMAND ${CMAKE_CURRENT_LIST_DIR}/make-certificates ${TELVORA_TEST_CERTIFICATES})
set_tests_properties(wine_certificates PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
add_test(NAME wine_prefix_done COMMAND ${CMAKE_CURRENT_LIST_DIR}/prepare-prefix --stop ${TELVORA_WINEPREFIX})
set_tests_properties(wine_prefix_done PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

# telvora_run_under_wine(test [QTEST]): runs the test's program under Wine, on the offscreen platform unless
# the test says otherwise. QTEST: a QtTest program, whose report goes to a file (Wine loses it on a pipe).
function(telvora_run_under_wine name)
    cmake_parse_arguments(W "QTEST" "" "" ${ARGN})
    qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${TELVORA_WINE_RUN}")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
        "WINEPREFIX=${TELVORA_WINEPREFIX};TELVORA_WINE_QTEST=$<BOOL:${W_QTEST}>;TELVORA_TEST_CERTIFICATES=${TELVORA_TEST_CERTIFICATES}")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()

# tests/wine/tls adds its authority to the Windows certificate store with this.
add_executable(trust_authority ${CMAKE_CURRENT_LIST_DIR}/trust-authority.cpp)
set_target_properties(trust_authority PROPERTIES OUTPUT_NAME "trust-authority" AUTOMOC OFF)
target_link_libraries(trust_authority PRIVATE crypt32)
