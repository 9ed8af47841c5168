# Test entries beyond the discovered GoogleTest cases: suites that need a
# service started around them. Included from the top-level CMakeLists.txt.

# The credential-store suite against a real Secret Service, inside a private
# D-Bus session with a throw-away keyring. The script fails when the keyring
# cannot be started, so the suite never passes by skipping.
add_test(NAME secret_store_keyring
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_keyring.sh
          $<TARGET_FILE:zindra_tests> --gtest_filter=SecretStoreKeyring.*)
set_tests_properties(secret_store_keyring PROPERTIES TIMEOUT 120)

# The desktop window on a private virtual display: start-up, a screenshot and
# local storage that survives a restart. The display script fails when Xvfb
# cannot start, so this never passes by skipping. `zindra` starts the window
# program next to it, so both must be built.
add_test(NAME desktop_smoke
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_xvfb.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_smoke_test.sh $<TARGET_FILE:zindra>)
set_tests_properties(desktop_smoke PROPERTIES TIMEOUT 900)
# The window driven with synthetic keys and clicks: its minimum size, copy
# and paste, the save dialog. Its own display keeps the input and the
# clipboard away from any other test's window.
add_test(NAME desktop_input
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_xvfb.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_input_test.sh $<TARGET_FILE:zindra>)
set_tests_properties(desktop_input PROPERTIES TIMEOUT 600)

# Live sources against a real MCP server on the reference SDK, which the
# script installs from its lock file and starts on loopback. The slow server
# holds every tool call for ten minutes, so only a stop that reaches the call
# in flight lets its suite finish inside the time limit.
add_test(NAME mcp_sdk_server
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_mcp_server.sh
          $<TARGET_FILE:zindra_tests> --gtest_filter=McpSdkServer.*)
add_test(NAME mcp_sdk_slow_server
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_mcp_server.sh --delay-ms 600000
          $<TARGET_FILE:zindra_tests> --gtest_filter=McpSdkSlowServer.*)
set_tests_properties(mcp_sdk_server PROPERTIES TIMEOUT 180 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")
set_tests_properties(mcp_sdk_slow_server PROPERTIES TIMEOUT 120
  ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>;ZINDRA_TEST_MCP_SLOW=1")

# Browser mode end to end: Debian's chromium, driven by playwright-core,
# takes the seller's path through `zindra serve` and the real bridge: demo
# runs, the word pack, the history, a follow-up; then a live run against the
# loopback MCP server and a fake model gateway.
add_test(NAME browser_mode_e2e
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_mcp_server.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/run_browser_e2e.sh browser_mode.mjs)
set_tests_properties(browser_mode_e2e PROPERTIES TIMEOUT 400 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")
# The first-run setup and the settings sheet in the browser: fake coding-agent
# tools, a model gateway, and the test MCP server behind an authorisation gate.
add_test(NAME setup_e2e
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_mcp_server.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/run_browser_e2e.sh setup.mjs)
set_tests_properties(setup_e2e PROPERTIES TIMEOUT 300 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")
# The report after a demo research, checked against the native report model,
# in a wide and a narrow window.
add_test(NAME report_e2e COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/run_browser_e2e.sh report.mjs)
set_tests_properties(report_e2e PROPERTIES TIMEOUT 300 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")

# The UI's own logic under Vitest (the stores, the Host's transports, the
# views, the report drawn as text only). The UI build step has installed its
# packages.
add_test(NAME ui_unit COMMAND npm --prefix ${CMAKE_CURRENT_SOURCE_DIR}/ui test --silent)
set_tests_properties(ui_unit PROPERTIES TIMEOUT 300)
# The window's controls as a seller presses them: stops during the
# countdown, a source that never answers, a follow-up, a resumed demo run,
# a keyword beyond the bound and a long one in a 700-pixel window.
add_test(NAME controls_e2e COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/run_browser_e2e.sh controls.mjs)
set_tests_properties(controls_e2e PROPERTIES TIMEOUT 400 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")
# Two servers on one data folder, each in its own page: neither loses the
# other's runs, and each drawer follows the other's changes.
add_test(NAME two_doors_e2e COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/run_browser_e2e.sh two_doors.mjs)
set_tests_properties(two_doors_e2e PROPERTIES TIMEOUT 300 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")
# Malaysia beside Singapore: two demo runs compared from the report, the
# comparison checked against `compare_runs` in a wide and a narrow window.
add_test(NAME compare_e2e COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/run_browser_e2e.sh compare.mjs)
set_tests_properties(compare_e2e PROPERTIES TIMEOUT 300 ENVIRONMENT "ZINDRA_BIN=$<TARGET_FILE:zindra>")
