# One ctest test per GoogleTest suite of a test binary: the suite's tests run
# in one process, so what they share (a built image, a reference run, a table
# of cases) is made once, and a run of the whole tree starts a few hundred
# processes instead of a thousand. The binary is asked for its suites when
# ctest starts, as gtest_discover_tests does it with DISCOVERY_MODE PRE_TEST,
# so the tests of a binary built after configuring are found.
#
#   sbst_discover_suites(TARGET PREFIX COST)
#
# names each test PREFIX + suite ("rom.Formats/RoundTrip") and runs it as
# `TARGET --gtest_filter=SUITE.*` in the binary's folder, with the ctest COST
# of one of its tests times their number (ctest starts the costliest first).
# Tests named DISABLED_ are not run, as GoogleTest has it.
#
# In script mode (cmake -P, from the include file ctest reads) it writes the
# ctest file: -D EXE=... PREFIX=... COST=... WORKDIR=... CTEST_FILE=...
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # The listing failed: one test that lists again shows why, and fails.
    file(WRITE "${CTEST_FILE}" "add_test([==[${PREFIX}LISTING]==] [==[${EXE}]==] --gtest_list_tests)\n")
    return()
  endif()
  # Only the names matter: the printed parameter values (after "  #") may hold
  # anything, brackets and semicolons that a CMake list would split on.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REGEX REPLACE "[][;]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  set(suite "")
  set(count 0)
  macro(sbst_flush_suite)
    if(NOT suite STREQUAL "" AND count GREATER 0)
      math(EXPR cost "${COST} * ${count}")
      string(APPEND content
        "add_test([==[${PREFIX}${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${PREFIX}${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] COST ${cost})\n")
    endif()
    set(suite "")
    set(count 0)
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      sbst_flush_suite()
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        set(suite "")
      endif()
    elseif(NOT suite STREQUAL "" AND line MATCHES "^  ([^ ]+)$")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR count "${count} + 1")
      endif()
    endif()
  endforeach()
  sbst_flush_suite()
  if(content STREQUAL "")
    # A binary that lists no test (its tests failed to register, or a filter
    # left none) must not pass for having run nothing: one test that fails.
    set(content "add_test([==[${PREFIX}NO_TESTS]==] [==[${EXE}]==] --gtest_filter=-*)\nset_tests_properties([==[${PREFIX}NO_TESTS]==] PROPERTIES WILL_FAIL TRUE)\n")
  endif()
  file(WRITE "${CTEST_FILE}" "${content}")
  return()
endif()

set(SBST_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(sbst_discover_suites target prefix cost)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(exe "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==] -D [==[EXE=${exe}]==] -D [==[PREFIX=${prefix}]==] -D COST=${cost}
                            -D [==[WORKDIR=${CMAKE_CURRENT_BINARY_DIR}]==] -D [==[CTEST_FILE=${ctest_file}]==]
                            -P [==[${SBST_TEST_SUITES_SCRIPT}]==])
  endif()
  include([==[${ctest_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
