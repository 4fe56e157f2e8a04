# The kit's bench names each failed test in its verdict ("test 8 (slt)") from
# a $readmemh file written here from the image's test table
# (image/include/tests.hpp, kSuiteTests: the boot image's twenty tests are its
# first twenty, so one file serves both suites). hdl/sim.sh gives it to the
# bench as +test_names=FILE; a bench run without it numbers the tests alone.
#
#   build/hdl/sbst_test_names.hex       in the build tree
#   share/sbst/hdl/core/sbst_test_names.hex   installed, beside the bench
#
# One line per test: "@N" (hex) and the name's ASCII, right-aligned in 16
# bytes (32 hex digits), as the bench's 128-bit words hold it.
#
# In script mode (cmake -P) it writes the file: -D TABLE=tests.hpp -D OUT=file
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${TABLE}" text)
  string(FIND "${text}" "kSuiteTests = {{" at)
  if(at LESS 0)
    message(FATAL_ERROR "${TABLE}: no kSuiteTests table")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "}};" end)
  string(SUBSTRING "${text}" 0 ${end} text)
  string(REGEX MATCHALL "{([0-9]+), \"([a-z0-9_]+)\"," rows "${text}")
  set(out "// the tests' names for sbst_tb's verdict, written from image/include/tests.hpp\n")
  set(expected 1)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "{([0-9]+), \"([a-z0-9_]+)\"," _ "${row}")
    set(number ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(NOT number EQUAL expected)
      message(FATAL_ERROR "${TABLE}: test ${number} where test ${expected} was expected")
    endif()
    string(LENGTH "${name}" length)
    if(length GREATER 16 OR number GREATER 255)
      message(FATAL_ERROR "${TABLE}: test ${number} (${name}) does not fit the bench's names (255 tests, 16 characters)")
    endif()
    string(HEX "${name}" hex)
    math(EXPR pad "32 - 2 * ${length}")
    string(REPEAT "0" ${pad} zeros)
    math(EXPR address "${number}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" address "${address}")
    string(APPEND out "@${address} ${zeros}${hex}\n")
    math(EXPR expected "${expected} + 1")
  endforeach()
  if(expected EQUAL 1)
    message(FATAL_ERROR "${TABLE}: kSuiteTests has no rows this script can read")
  endif()
  # Written whole or not at all.
  file(WRITE "${OUT}.tmp" "${out}")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

set(SBST_TEST_NAMES ${CMAKE_BINARY_DIR}/hdl/sbst_test_names.hex)
add_custom_command(
  OUTPUT ${SBST_TEST_NAMES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/hdl
  COMMAND ${CMAKE_COMMAND} -D TABLE=${CMAKE_SOURCE_DIR}/image/include/tests.hpp -D OUT=${SBST_TEST_NAMES}
          -P ${CMAKE_SOURCE_DIR}/cmake/test_names.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/image/include/tests.hpp ${CMAKE_SOURCE_DIR}/cmake/test_names.cmake
  COMMENT "Writing the bench's test names from the test table"
  VERBATIM)
add_custom_target(sbst_test_names ALL DEPENDS ${SBST_TEST_NAMES})
install(FILES ${SBST_TEST_NAMES} DESTINATION ${CMAKE_INSTALL_DATADIR}/sbst/hdl/core)
# The RTL tests read it (tests/hdl: their runs name the tests as a user's do).
if(TARGET test_hdl)
  add_dependencies(test_hdl sbst_test_names)
endif()
