# The public key that updates must be signed with, compiled into the program.
#
# ORVIK_UPDATE_PUBLIC_KEY: the raw Ed25519 public key as 64 hexadecimal digits
# (tools/orvik-sign keygen prints it). A release sets it. Left empty, a build
# that also builds the tests makes a test key pair in the build tree
# (update-test-key/private.pem) and trusts its public half, so that the tests
# and the end-to-end update run against signed releases of their own; a build
# without tests and without a key refuses every self-update.
set(ORVIK_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key for signed updates (64 hex digits)")

set(ORVIK_UPDATE_KEY_HEX "${ORVIK_UPDATE_PUBLIC_KEY}")
set(ORVIK_UPDATE_KEY_IS_TEST 0)
set(ORVIK_UPDATE_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/update-test-key)
if(ORVIK_UPDATE_KEY_HEX STREQUAL "" AND ORVIK_BUILD_TESTS)
  find_program(ORVIK_OPENSSL openssl)
  if(ORVIK_OPENSSL)
    file(MAKE_DIRECTORY ${ORVIK_UPDATE_TEST_KEY_DIR})
    if(NOT EXISTS ${ORVIK_UPDATE_TEST_KEY_DIR}/private.pem)
      execute_process(COMMAND ${ORVIK_OPENSSL} genpkey -algorithm ed25519 -out ${ORVIK_UPDATE_TEST_KEY_DIR}/private.pem
                      RESULT_VARIABLE keygen_result OUTPUT_QUIET ERROR_QUIET)
    endif()
    execute_process(COMMAND ${ORVIK_OPENSSL} pkey -in ${ORVIK_UPDATE_TEST_KEY_DIR}/private.pem -pubout -outform DER
                            -out ${ORVIK_UPDATE_TEST_KEY_DIR}/public.der
                    RESULT_VARIABLE pubkey_result OUTPUT_QUIET ERROR_QUIET)
    if(pubkey_result EQUAL 0)
      # The DER form ends with the 32 raw bytes of the key.
      file(READ ${ORVIK_UPDATE_TEST_KEY_DIR}/public.der der_hex HEX)
      string(LENGTH "${der_hex}" der_length)
      math(EXPR key_start "${der_length} - 64")
      string(SUBSTRING "${der_hex}" ${key_start} 64 ORVIK_UPDATE_KEY_HEX)
      set(ORVIK_UPDATE_KEY_IS_TEST 1)
      message(STATUS "Update signing: a test key pair of this build (${ORVIK_UPDATE_TEST_KEY_DIR}); "
                     "a release sets ORVIK_UPDATE_PUBLIC_KEY")
    endif()
  endif()
endif()
if(ORVIK_UPDATE_KEY_HEX STREQUAL "")
  message(STATUS "Update signing: no key; this build refuses every self-update")
elseif(NOT ORVIK_UPDATE_KEY_HEX MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "ORVIK_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
else()
  string(LENGTH "${ORVIK_UPDATE_KEY_HEX}" key_length)
  if(NOT key_length EQUAL 64)
    message(FATAL_ERROR "ORVIK_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
  endif()
endif()
