# sbst_add_core_test(NAME ATTACH file RTL file... [TOP module] [INCDIRS dir...]
#                    [DEFINES name...] [SIM icarus|verilator] [LOCKSTEP elf]
#                    [MAX_CYCLES n] ROM boot.hex)
# A ctest test that runs the boot image on a core of one's own through the
# kit's runner (SBST_SIM_SH, --attach): the bench built in the build folder
# (sbst-NAME/), its commit log beside it (sbst-NAME.log). The runner's exit
# status is the verdict, so the test passes on PASSED alone (FAILED is 1, no
# verdict 2).
function(sbst_add_core_test name)
  cmake_parse_arguments(SBST_CT "" "ATTACH;TOP;SIM;LOCKSTEP;MAX_CYCLES;ROM" "RTL;INCDIRS;DEFINES" ${ARGN})
  if(NOT SBST_CT_ATTACH OR NOT SBST_CT_RTL OR NOT SBST_CT_ROM)
    message(FATAL_ERROR "sbst_add_core_test(${name}): ATTACH, RTL and ROM are needed")
  endif()
  set(args --attach ${SBST_CT_ATTACH})
  foreach(f IN LISTS SBST_CT_RTL)
    list(APPEND args --rtl ${f})
  endforeach()
  foreach(d IN LISTS SBST_CT_INCDIRS)
    list(APPEND args --incdir ${d})
  endforeach()
  foreach(d IN LISTS SBST_CT_DEFINES)
    list(APPEND args --define ${d})
  endforeach()
  if(SBST_CT_TOP)
    list(APPEND args --top ${SBST_CT_TOP})
  endif()
  if(SBST_CT_SIM)
    list(APPEND args --sim ${SBST_CT_SIM})
  endif()
  if(SBST_CT_LOCKSTEP)
    list(APPEND args --lockstep ${SBST_CT_LOCKSTEP})
  endif()
  if(SBST_CT_MAX_CYCLES)
    list(APPEND args --max-cycles ${SBST_CT_MAX_CYCLES})
  endif()
  add_test(NAME ${name}
           COMMAND ${SBST_SIM_SH} ${args} --build ${CMAKE_CURRENT_BINARY_DIR}/sbst-${name}
                   --log ${CMAKE_CURRENT_BINARY_DIR}/sbst-${name}.log ${SBST_CT_ROM})
endfunction()
