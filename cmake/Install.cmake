# Installation: `cmake --install BUILD --prefix PREFIX` and the Debian package (cpack -G DEB).
#
#   PREFIX/bin/ZOLmEval, PREFIX/bin/zolm
#   PREFIX/share/man/man1/ZOLmEval.1, zolm.1      made from the programs' own help (help2man)
#   PREFIX/share/bash-completion/completions/zolm
#   PREFIX/share/doc/zolm/                        README and the user documents
#   PREFIX/lib/python3/dist-packages/zolm/        the Python package, where Debian's
#                                                 /usr/bin/python3 looks for it under /usr
include(GNUInstallDirs)

install(TARGETS ZOLmEval zolm_exe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The bash completion, made by the program from its own commands and options.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zolm-completion.bash
  COMMAND zolm_exe completion -o ${CMAKE_BINARY_DIR}/zolm-completion.bash
  DEPENDS zolm_exe VERBATIM)
add_custom_target(zolm_completion ALL DEPENDS ${CMAKE_BINARY_DIR}/zolm-completion.bash)
install(FILES ${CMAKE_BINARY_DIR}/zolm-completion.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zolm)

# Manual pages from the programs' help texts, so they never disagree with the programs.
find_program(ZOLM_HELP2MAN help2man)
if(ZOLM_HELP2MAN)
  set(_man ${CMAKE_BINARY_DIR}/man)
  add_custom_command(OUTPUT ${_man}/ZOLmEval.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
    COMMAND ${ZOLM_HELP2MAN} --no-info --no-discard-stderr --help-option=-help
            --version-string=${PROJECT_VERSION}
            "--name=evaluate options with a qualitative multi-criteria decision model"
            --output=${_man}/ZOLmEval.1 $<TARGET_FILE:ZOLmEval>
    DEPENDS ZOLmEval VERBATIM)
  add_custom_command(OUTPUT ${_man}/zolm.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
    COMMAND ${ZOLM_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
            "--name=the toolkit for qualitative multi-criteria decision models"
            --output=${_man}/zolm.1 $<TARGET_FILE:zolm_exe>
    DEPENDS zolm_exe VERBATIM)
  add_custom_target(zolm_man ALL DEPENDS ${_man}/ZOLmEval.1 ${_man}/zolm.1)
  install(FILES ${_man}/ZOLmEval.1 ${_man}/zolm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "Manual pages skipped (needs help2man)")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zolm)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zolm/docs
        PATTERN "ARCHITECTURE.md" EXCLUDE PATTERN "CONTRIBUTING.md" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zolm/examples)

set(ZOLM_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Folder under the prefix that receives the Python package zolm")
if(ZOLM_BUILD_PYTHON AND TARGET zolm_python)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/python/zolm DESTINATION ${ZOLM_PYTHON_INSTALL_DIR}
          PATTERN "__pycache__" EXCLUDE)
endif()

# The Debian package: `./build.sh package`, or cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZOLmEval developers <zolm-dev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "qualitative multi-criteria decision models: evaluator, toolkit, editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZOLmEval evaluates decision alternatives with a qualitative multi-criteria model\n\
(a tree of attributes with small scales and rule tables), from tab or CSV files.\n\
The zolm toolkit checks, edits, analyses, converts and renders models and serves\n\
a model editor in the browser; the Python package zolm evaluates pandas frames.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link (Graphviz's among them) come from dpkg-shlibdeps; the module
# is built for the system's Python 3.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ZOLM_BUILD_PYTHON AND TARGET zolm_python)
  set(_py ${ZOLM_PYTHON_VERSION_MAJOR}.${ZOLM_PYTHON_VERSION_MINOR})
  math(EXPR _next "${ZOLM_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${_py}), python3 (<< ${ZOLM_PYTHON_VERSION_MAJOR}.${_next}), python3-numpy, python3-pandas")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed, chromium")
else()
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium")
endif()
include(CPack)
