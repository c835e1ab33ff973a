# What `make install` puts in place: the command and its manual page, both
# libraries, the header, pkg-config files, a CMake package, the licence, the
# README, the statement reference, the Lua API and the examples, the bash
# completion and the editor support.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The installed static library is one relocatable object whose hidden names
# are made local: a program that defines its own Z, MEM or EXITCODE links
# against it without a clash, as it does against the shared library.
set(KORRIN_PUBLIC_DIR ${CMAKE_BINARY_DIR}/public)
set(KORRIN_PUBLIC_A ${KORRIN_PUBLIC_DIR}/libkorrin.a)
find_program(KORRIN_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY} REQUIRED)
find_program(KORRIN_LD NAMES ld ${CMAKE_LINKER} REQUIRED)
add_custom_command(
    OUTPUT ${KORRIN_PUBLIC_A}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORRIN_PUBLIC_DIR}
    COMMAND ${KORRIN_LD} -r -o ${KORRIN_PUBLIC_DIR}/korrin.o ${KORRIN_OBJECTS}
    COMMAND ${KORRIN_OBJCOPY} --localize-hidden ${KORRIN_PUBLIC_DIR}/korrin.o
    COMMAND ${CMAKE_COMMAND} -E rm -f ${KORRIN_PUBLIC_A}
    COMMAND ${CMAKE_AR} rcs ${KORRIN_PUBLIC_A} ${KORRIN_PUBLIC_DIR}/korrin.o
    DEPENDS korrin_static
    COMMAND_EXPAND_LISTS
    COMMENT "Sealing the static library")
add_custom_target(korrin_public_static ALL DEPENDS ${KORRIN_PUBLIC_A})

# The C++ runtime and the maths library, which a static link needs beside
# libcrypto and libsecp256k1 (Requires.private).
set(KORRIN_LIBS_PRIVATE "")
foreach(lib ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
    if(lib MATCHES "^(stdc\\+\\+|c\\+\\+|m)$")
        string(APPEND KORRIN_LIBS_PRIVATE " -l${lib}")
    endif()
endforeach()
if(NOT KORRIN_LIBS_PRIVATE MATCHES "-lm")
    string(APPEND KORRIN_LIBS_PRIVATE " -lm")
endif()
string(STRIP "${KORRIN_LIBS_PRIVATE}" KORRIN_LIBS_PRIVATE)
string(REPLACE "-l" "" KORRIN_STATIC_LIBS "${KORRIN_LIBS_PRIVATE}")
string(REPLACE " " ";" KORRIN_STATIC_LIBS "${KORRIN_STATIC_LIBS}")

# Both package files find the installation relative to themselves.
string(REGEX REPLACE "[^/]+" ".." KORRIN_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
string(REGEX REPLACE "[^/]+" ".." KORRIN_CMAKE_UP "${CMAKE_INSTALL_LIBDIR}/cmake/korrin")
configure_file(cmake/korrin.pc.in ${CMAKE_BINARY_DIR}/korrin.pc @ONLY)
# A linker given -lkorrin takes the shared library when both are installed:
# the static link line names the archive itself.
configure_file(cmake/korrin-static.pc.in ${CMAKE_BINARY_DIR}/korrin-static.pc @ONLY)
configure_file(cmake/korrinConfig.cmake.in ${CMAKE_BINARY_DIR}/korrinConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/korrinConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(TARGETS korrin korrin_shared)
install(FILES ${KORRIN_PUBLIC_A} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/korrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_BINARY_DIR}/korrin.pc ${CMAKE_BINARY_DIR}/korrin-static.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_BINARY_DIR}/korrinConfig.cmake ${CMAKE_BINARY_DIR}/korrinConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/korrin)
install(FILES docs/korrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE README.md docs/statements.md docs/lua.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples USE_SOURCE_PERMISSIONS)
install(FILES editors/korrin.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME korrin)
install(DIRECTORY editors/vscode/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korrin/editors/vscode)
