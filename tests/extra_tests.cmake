# Test entries beyond the discovered GoogleTest cases: suites that need a
# service started around them. Included from the top-level CMakeLists.txt.

# The credential-store suite against a real Secret Service, inside a private
# D-Bus session with a throw-away keyring. The script fails when the keyring
# cannot be started, so the suite never passes by skipping.
add_test(NAME secret_store_keyring
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/with_keyring.sh
          $<TARGET_FILE:zindra_tests> --gtest_filter=SecretStoreKeyring.*)
set_tests_properties(secret_store_keyring PROPERTIES TIMEOUT 120)
