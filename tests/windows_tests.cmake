# The engine's tests in a Windows build, run under Wine by scripts/test-windows.sh (no ctest
# discovery: the programs do not run on the build machine itself). The test server and 7-Zip run
# on the Linux side (support/linux_side.py). Test files left out here need what a Windows
# program cannot have under Wine on this machine:
#   files/file_check_paths_test, lists/list_cache_test
#                                  FIFOs and symbolic links made by the test
#   files/run_lock_test            a second process forked and signalled by the test
#   download/resilient_download_test, download/test_server_life_test
#                                  fork, signals and resource limits around the server's process
#   flow/zorv_update_test, flow/zorv_update_network_test, signature/publish_signed_update_test,
#   delivery/delivery_site_test, publish/*
#                                  run the Linux zorv-update and zorv-publish as child programs
#   install/archive_extract_test, install/staging_test, download/download_folder_test
#                                  POSIX modes, owners and root's rights on the files they make
find_package(GTest REQUIRED CONFIG)

add_library(zorv_windows_test_support STATIC support/test_server.cpp support/temp_dir.cpp
    support/hostile_archive.cpp)
target_include_directories(zorv_windows_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(zorv_windows_test_support PUBLIC zorv_engine GTest::gtest)
target_compile_definitions(zorv_windows_test_support PUBLIC
    ZORV_TEST_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/http_test_server.py"
    ZORV_FORWARD_PROXY_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/forward_proxy.py"
    ZORV_PYTHON="/usr/bin/python3")

# zorv_windows_tests(NAME SOURCES...): one test program.
function(zorv_windows_tests name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE zorv_engine zorv_windows_test_support GTest::gtest_main)
    target_include_directories(${name} PRIVATE engine/signature)
    add_dependencies(windows_tests ${name})
endfunction()

add_custom_target(windows_tests)
add_dependencies(windows_tests zorv-update)
# A stand-in for the game's client.exe that reports how it was started.
add_executable(client_standin support/client_standin.cpp)

zorv_windows_tests(windows_engine_tests
    engine/base/utf8_strict_test.cpp
    engine/delivery/segmented_delta_test.cpp
    engine/delivery/manifest_names_test.cpp
    engine/download/archive_url_test.cpp
    engine/files/checksum_test.cpp
    engine/files/entry_names_test.cpp
    engine/files/moved_aside_test.cpp
    engine/files/name_case_test.cpp
    engine/flow/progress_line_test.cpp
    engine/flow/run_progress_test.cpp
    engine/flow/version_file_test.cpp
    engine/platform/client_start_test.cpp
    engine/platform/sha256_test.cpp
    engine/platform/windows_files_test.cpp
    engine/signature/signature_check_test.cpp
)
target_compile_definitions(windows_engine_tests PRIVATE
    ZORV_CLIENT_STANDIN="$<TARGET_FILE:client_standin>")
add_dependencies(windows_engine_tests client_standin)
zorv_windows_tests(windows_network_tests
    engine/lists/remote_lists_test.cpp
    engine/lists/list_fetch_test.cpp
    engine/lists/list_bounds_test.cpp
    engine/flow/delivery_flow_test.cpp
    engine/flow/update_flow_test.cpp
    engine/flow/patch_failure_test.cpp
    engine/flow/hostile_names_test.cpp
    engine/flow/update_cancel_test.cpp
    engine/flow/long_paths_test.cpp
    engine/flow/held_file_flow_test.cpp
    engine/flow/self_update_test.cpp
    engine/install/streaming_install_test.cpp
    engine/signature/signed_site.cpp
    engine/signature/signed_lists_test.cpp
    engine/signature/signed_archives_test.cpp
)
# The self-update test runs a copy of zorv-update.exe on a game folder; the held file test a
# client.exe that keeps running.
target_compile_definitions(windows_network_tests PRIVATE
    ZORV_UPDATE_EXE="$<TARGET_FILE:zorv-update>" ZORV_CLIENT_STANDIN="$<TARGET_FILE:client_standin>")
add_dependencies(windows_network_tests client_standin)
zorv_windows_tests(windows_sevenzip_tests
    engine/sevenzip/sevenzip_corpus.cpp
    engine/sevenzip/sevenzip_corpus_test.cpp
    engine/sevenzip/sevenzip_hostile_test.cpp
    engine/sevenzip/sevenzip_parts_test.cpp
    engine/sevenzip/sevenzip_arriving_test.cpp
    engine/sevenzip/sevenzip_header_claims_test.cpp
)
# The launcher's core: the same tests as on Linux.
zorv_windows_tests(windows_launcher_core_tests
    launcher_core/command_line_test.cpp
    launcher_core/game_folder_hold_test.cpp
    launcher_core/launcher_session_test.cpp
    launcher_core/menu_entries_test.cpp
    launcher_core/play_controls_test.cpp
    launcher_core/run_log_test.cpp
    launcher_core/server_lists_load_test.cpp
    launcher_core/test_player_store.cpp
)
target_link_libraries(windows_launcher_core_tests PRIVATE zorv_launcher_core)

# The Win32 toolkits, under Wine on a real X desktop.
add_subdirectory(translucent_win32)
add_dependencies(windows_tests win32_probe translucent_demo_win32 windows_translucent_tests)
add_subdirectory(webview_win32)
add_dependencies(windows_tests windows_webview_tests)
