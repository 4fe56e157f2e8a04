# Installing sbst: the binary, its man page and its shell completions, where
# the usual tools look for them under the prefix:
#   bin/sbst
#   share/man/man1/sbst.1
#   share/bash-completion/completions/sbst
#   share/zsh/site-functions/_sbst
#   lib/libsbst_cosim.a, include/sbst/sbst_cosim.h, include/sbst/sbst_cosim.svh
#                         the lock-step checker for a testbench (C API and DPI-C)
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
# image, the ELF reader), so a link needs this one archive and nothing else.
# It is built beside the layer libraries, in lib/ of the build tree.
set(SBST_COSIM_PARTS sbst_cosim sbst_run sbst_faults sbst_rom sbst_core sbst_image sbst_elf sbst_isa sbst_util)
set(SBST_COSIM_OBJECTS)
foreach(part ${SBST_COSIM_PARTS})
  list(APPEND SBST_COSIM_OBJECTS $<TARGET_OBJECTS:${part}>)
endforeach()
add_library(sbst_cosim_lib STATIC ${SBST_COSIM_OBJECTS})
set_target_properties(sbst_cosim_lib PROPERTIES OUTPUT_NAME sbst_cosim ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set_target_properties(sbst_cosim_lib PROPERTIES LINKER_LANGUAGE CXX)

install(TARGETS sbst_cosim_lib ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/cosim/sbst_cosim.h ${CMAKE_SOURCE_DIR}/cosim/dpi.h ${CMAKE_SOURCE_DIR}/cosim/sbst_cosim.svh
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sbst)
