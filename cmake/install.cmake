# Installing sbst: the binary, its man page and its shell completions, where
# the usual tools look for them under the prefix:
#   bin/sbst
#   share/man/man1/sbst.1
#   share/bash-completion/completions/sbst
#   share/zsh/site-functions/_sbst
#   lib/libsbst_cosim.a, include/sbst/sbst_cosim.h, include/sbst/dpi.h, include/sbst/sbst_cosim.svh
#                         the lock-step checker for a testbench (C API and DPI-C)
#   lib/sbst/sbst_cosim.vpi
#                         the same checker for Icarus Verilog (when its vpi_user.h was found)
#   lib/pkgconfig/sbst-cosim.pc, lib/cmake/sbst/
#                         pkg-config's and CMake's descriptions of the checker
#   share/sbst/hdl/       the HDL kit (hdl/ of the source tree, with sim.sh)
# The man page and the completion are written by the sbst just built, from its
# own option tables ('sbst help --man', 'sbst help --completion bash|zsh'), so they
# always match the binary beside them.
#
#   cmake --install build --prefix /usr/local     (make install PREFIX=...)
include(GNUInstallDirs)

set(SBST_GENERATED ${CMAKE_BINARY_DIR}/generated)
set(SBST_MAN_PAGE ${SBST_GENERATED}/sbst.1)
set(SBST_BASH_COMPLETION ${SBST_GENERATED}/sbst.bash)
set(SBST_ZSH_COMPLETION ${SBST_GENERATED}/sbst.zsh)

add_custom_command(
  OUTPUT ${SBST_MAN_PAGE} ${SBST_BASH_COMPLETION} ${SBST_ZSH_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SBST_GENERATED}
  COMMAND $<TARGET_FILE:sbst> help --man -o ${SBST_MAN_PAGE}
  COMMAND $<TARGET_FILE:sbst> help --completion bash -o ${SBST_BASH_COMPLETION}
  COMMAND $<TARGET_FILE:sbst> help --completion zsh -o ${SBST_ZSH_COMPLETION}
  DEPENDS sbst
  COMMENT "Writing the man page and the shell completions of sbst"
  VERBATIM)
add_custom_target(sbst_docs ALL DEPENDS ${SBST_MAN_PAGE} ${SBST_BASH_COMPLETION} ${SBST_ZSH_COMPLETION})

install(TARGETS sbst RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SBST_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SBST_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME sbst)
install(FILES ${SBST_ZSH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions RENAME _sbst)

# The command-line tests install into a temporary prefix and read the
# generated files; they also test the option parser directly.
if(TARGET test_cli_ux)
  add_dependencies(test_cli_ux sbst_docs)
  # The test's sources compile in an object library of their own when the
  # test build has one; the definitions go where the sources are.
  set(cli_ux_sources test_cli_ux)
  if(TARGET test_cli_ux_objects)
    set(cli_ux_sources test_cli_ux_objects)
  endif()
  target_sources(test_cli_ux PRIVATE ${CMAKE_SOURCE_DIR}/cli/options.cpp)
  target_compile_definitions(${cli_ux_sources} PRIVATE SBST_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             SBST_CMAKE="${CMAKE_COMMAND}" SBST_CXX="${CMAKE_CXX_COMPILER}")
endif()

# The lock-step checker as one static library for a testbench to link: the C
# API, its DPI-C adapter and everything under them (the reference core, the
# image, the ELF reader), so a link needs this one archive and the C++
# run-time library. It is built beside the layer libraries, in lib/ of the
# build tree, as lib/libsbst_cosim.a (the lockstep layer's own archive,
# libsbst_lockstep.a, holds only its own objects). The objects are position
# independent, so that the archive also links into a shared object (the VPI
# module below, a testbench's plug-in); -fno-semantic-interposition keeps
# the inlining a position-dependent build has. The tool links the same
# objects: the benchmarks show no cost (bench/sbst_bench: the image with the pauses in
# 0.013-0.014 s, the campaign at 7,400-7,600 faults/s on 4 jobs, both with
# the objects position dependent or not; the pause figure moves between 0.013
# and 0.023 s from one build to another with the code's layout alone).
set(SBST_COSIM_PARTS sbst_lockstep sbst_diff sbst_commits sbst_run sbst_faults sbst_rom sbst_core sbst_image sbst_elf sbst_isa sbst_util)
set(SBST_COSIM_OBJECTS)
foreach(part ${SBST_COSIM_PARTS})
  set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${part} PRIVATE -fno-semantic-interposition)
  endif()
  list(APPEND SBST_COSIM_OBJECTS $<TARGET_OBJECTS:${part}>)
endforeach()
add_library(sbst_cosim_lib STATIC ${SBST_COSIM_OBJECTS})
set_target_properties(sbst_cosim_lib PROPERTIES OUTPUT_NAME sbst_cosim ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                      LINKER_LANGUAGE CXX EXPORT_NAME cosim)
# What a C or C++ testbench that links the archive also needs.
set(SBST_COSIM_LINK_LIBS stdc++ m)
target_include_directories(sbst_cosim_lib INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(sbst_cosim_lib INTERFACE $<INSTALL_INTERFACE:${SBST_COSIM_LINK_LIBS}>)

install(TARGETS sbst_cosim_lib EXPORT sbstTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
set(SBST_COSIM_HEADERS ${CMAKE_SOURCE_DIR}/lockstep/sbst_cosim.h ${CMAKE_SOURCE_DIR}/lockstep/dpi.h
    ${CMAKE_SOURCE_DIR}/lockstep/sbst_cosim.svh)
install(FILES ${SBST_COSIM_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sbst)

# The checker for Icarus Verilog: a VPI module over the same archive, when
# Icarus's vpi_user.h is there (Debian package iverilog). vvp provides the
# vpi_* functions when it loads the module.
find_path(SBST_VPI_INCLUDE vpi_user.h PATH_SUFFIXES iverilog)
if(SBST_VPI_INCLUDE)
  add_library(sbst_cosim_vpi MODULE ${CMAKE_SOURCE_DIR}/lockstep/vpi.cpp)
  target_include_directories(sbst_cosim_vpi PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(sbst_cosim_vpi SYSTEM PRIVATE ${SBST_VPI_INCLUDE})
  target_link_libraries(sbst_cosim_vpi PRIVATE sbst_cosim_lib)
  set_target_properties(sbst_cosim_vpi PROPERTIES PREFIX "" SUFFIX ".vpi" OUTPUT_NAME sbst_cosim
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  install(TARGETS sbst_cosim_vpi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/sbst)
  set(SBST_VPI_LINE "vpidir=\${libdir}/sbst")
else()
  message(STATUS "vpi_user.h not found (Debian package iverilog): no lock-step module for Icarus Verilog")
endif()

# The HDL kit: the files its manifest (hdl/kit.txt) names, and the manifest,
# which hdl/sim.sh and sbst mutate read from where they are installed.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hdl/kit.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/hdl/kit.txt SBST_KIT_LINES)
foreach(line ${SBST_KIT_LINES})
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(NOT line MATCHES "^([a-z-]+)[ \t]+([^ \t]+)[ \t]*$")
    continue()  # blank, or a line of flags
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  get_filename_component(dir ${file} DIRECTORY)
  if(kind STREQUAL "script")
    install(PROGRAMS ${CMAKE_SOURCE_DIR}/hdl/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/sbst/hdl/${dir})
  elseif(NOT kind MATCHES "^(verilator|make)$")
    install(FILES ${CMAKE_SOURCE_DIR}/hdl/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/sbst/hdl/${dir})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/hdl/kit.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/sbst/hdl)

# pkg-config: sbst-cosim.pc, installed (paths relative to the file, so an
# install moved or made with DESTDIR still finds itself) and one for the
# build tree in build/lib/pkgconfig (absolute paths into the build and the
# sources), so that one command line works with either:
#   PKG_CONFIG_PATH=PREFIX/lib/pkgconfig  or  PKG_CONFIG_PATH=build/lib/pkgconfig
# Variables beside Cflags and Libs: hdldir (the kit's Verilog), svincludedir
# (sbst_cosim.svh and dpi.h, for +incdir+ and -include), vpidir (the folder
# of sbst_cosim.vpi, for vvp -M).
file(RELATIVE_PATH SBST_PC_UP /sbst/${CMAKE_INSTALL_LIBDIR}/pkgconfig /sbst)
file(RELATIVE_PATH SBST_CMAKE_UP /sbst/${CMAKE_INSTALL_LIBDIR}/cmake/sbst /sbst)
# Some CMake versions end the relative path with a slash: the variables
# below add their own, and pkg-config would print both ("../..//share").
string(REGEX REPLACE "/+$" "" SBST_PC_UP "${SBST_PC_UP}")
string(REGEX REPLACE "/+$" "" SBST_CMAKE_UP "${SBST_CMAKE_UP}")
string(REPLACE ";" " -l" SBST_PC_LIBS "-lsbst_cosim;${SBST_COSIM_LINK_LIBS}")
set(SBST_PC_BODY "Name: sbst-cosim
Description: lock-step checker of a core's commits against the sbst reference core (C API, DPI-C, VPI)
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}
Libs: -L\${libdir} ${SBST_PC_LIBS}
")
file(WRITE ${CMAKE_BINARY_DIR}/generated/sbst-cosim.pc
"prefix=\${pcfiledir}/${SBST_PC_UP}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}
svincludedir=\${includedir}/sbst
hdldir=\${prefix}/${CMAKE_INSTALL_DATADIR}/sbst/hdl
${SBST_VPI_LINE}
${SBST_PC_BODY}")
install(FILES ${CMAKE_BINARY_DIR}/generated/sbst-cosim.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The build tree's: the headers copied to build/include/sbst/, as they are
# installed, so that #include <sbst/sbst_cosim.h> reads the same from both.
foreach(h ${SBST_COSIM_HEADERS})
  get_filename_component(name ${h} NAME)
  configure_file(${h} ${CMAKE_BINARY_DIR}/include/sbst/${name} COPYONLY)
endforeach()
if(SBST_VPI_INCLUDE)
  set(SBST_VPI_LINE "vpidir=${CMAKE_BINARY_DIR}/lib")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/lib/pkgconfig/sbst-cosim.pc
"libdir=${CMAKE_BINARY_DIR}/lib
includedir=${CMAKE_BINARY_DIR}/include
svincludedir=\${includedir}/sbst
hdldir=${CMAKE_SOURCE_DIR}/hdl
${SBST_VPI_LINE}
${SBST_PC_BODY}")

# CMake: find_package(sbst) gives the imported target sbst::cosim (the
# archive, its include folder and what it links) and SBST_HDL_DIR,
# SBST_SVH_DIR, SBST_VPI_DIR, SBST_SIM_SH (the kit's runner), and the
# function sbst_add_core_test (cmake/sbstCoreTest.cmake): a ctest test of a
# core of one's own on the kit's bench.
include(CMakePackageConfigHelpers)
install(EXPORT sbstTargets NAMESPACE sbst:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sbst)
file(WRITE ${CMAKE_BINARY_DIR}/generated/sbstConfig.cmake
"# The sbst lock-step checker: target sbst::cosim, and where the HDL kit is.
include(\"\${CMAKE_CURRENT_LIST_DIR}/sbstTargets.cmake\")
get_filename_component(_sbst_prefix \"\${CMAKE_CURRENT_LIST_DIR}/${SBST_CMAKE_UP}\" ABSOLUTE)
set(SBST_HDL_DIR \"\${_sbst_prefix}/${CMAKE_INSTALL_DATADIR}/sbst/hdl\")
set(SBST_SVH_DIR \"\${_sbst_prefix}/${CMAKE_INSTALL_INCLUDEDIR}/sbst\")
set(SBST_VPI_DIR \"\${_sbst_prefix}/${CMAKE_INSTALL_LIBDIR}/sbst\")
set(SBST_SIM_SH \"\${SBST_HDL_DIR}/sim.sh\")
unset(_sbst_prefix)
include(\"\${CMAKE_CURRENT_LIST_DIR}/sbstCoreTest.cmake\")
")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/sbstConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/sbstConfig.cmake ${CMAKE_BINARY_DIR}/generated/sbstConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/sbstCoreTest.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sbst)

# Everything a testbench outside the tree uses, built by one target (make kit):
# the tool, its man page, the archive, the VPI module, the pkg-config files.
add_custom_target(sbst_kit)
add_dependencies(sbst_kit sbst sbst_docs sbst_cosim_lib)
if(TARGET sbst_cosim_vpi)
  add_dependencies(sbst_kit sbst_cosim_vpi)
endif()
