# Every test registers with CTest; `make test` runs them all.
find_package(GTest REQUIRED)
include(GoogleTest)
find_library(GMP_LIBRARY gmp REQUIRED)

file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
if(UNIT_SOURCES)
    # The command's system-call filter is tested on its own, in forked children.
    add_executable(korrin_unit ${UNIT_SOURCES} ${CMAKE_SOURCE_DIR}/src/cli/syscall_filter.cpp)
    target_compile_options(korrin_unit PRIVATE ${KORRIN_WARNINGS})
    target_compile_definitions(korrin_unit PRIVATE
        KORRIN_VECTORS_DIR="${CMAKE_SOURCE_DIR}/tests/vectors"
        KORRIN_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")
    target_link_libraries(korrin_unit PRIVATE korrin_static GTest::gtest_main ${GMP_LIBRARY})
    # One CTest entry per GoogleTest case, each in its own process. The list is
    # taken when CTest runs, so a sanitizer build lists under the same
    # environment as it tests.
    gtest_discover_tests(korrin_unit TEST_PREFIX unit/ NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST)
endif()

# The C API, through the public header only.
add_executable(korrin_capi_test ${CMAKE_SOURCE_DIR}/tests/capi/capi_test.c)
target_include_directories(korrin_capi_test PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(korrin_capi_test PRIVATE -Wall -Wextra -Werror)
target_link_libraries(korrin_capi_test PRIVATE korrin_shared)
add_test(NAME capi COMMAND korrin_capi_test)

# The runner API, through the public header only.
add_executable(korrin_runner_test ${CMAKE_SOURCE_DIR}/tests/capi/runner_test.c)
target_include_directories(korrin_runner_test PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(korrin_runner_test PRIVATE -Wall -Wextra -Werror)
target_link_libraries(korrin_runner_test PRIVATE korrin_shared)
add_test(NAME capi/runner COMMAND korrin_runner_test)

# Runners on many threads at once, and a runner used for many runs.
find_package(Threads REQUIRED)
foreach(name runner_threads runner_memory)
    add_executable(korrin_${name}_test ${CMAKE_SOURCE_DIR}/tests/runtime/${name}_test.cpp)
    target_include_directories(korrin_${name}_test PRIVATE ${CMAKE_SOURCE_DIR}/include)
    target_compile_options(korrin_${name}_test PRIVATE ${KORRIN_WARNINGS})
    target_link_libraries(korrin_${name}_test PRIVATE korrin_shared Threads::Threads)
endforeach()
add_test(NAME runtime/runner_threads COMMAND korrin_runner_threads_test)
# Resident memory means little under a sanitizer's own bookkeeping.
if(NOT KORRIN_SANITIZE AND NOT KORRIN_TSAN)
    add_test(NAME runtime/runner_memory COMMAND korrin_runner_memory_test 10000)
endif()

# The example of korrin.h and the README, built and run as a user would.
add_executable(korrin_runner_example ${CMAKE_SOURCE_DIR}/examples/c/runner_example.c)
target_include_directories(korrin_runner_example PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(korrin_runner_example PRIVATE -Wall -Wextra -Werror)
target_link_libraries(korrin_runner_example PRIVATE korrin_shared)
add_test(NAME examples/runner_example COMMAND korrin_runner_example)
set_tests_properties(examples/runner_example PROPERTIES
    PASS_REGULAR_EXPRESSION "\"signature\":")

# A program with its own Z, MEM and EXITCODE, against the shared library and
# against the sealed static library that `make install` installs.
add_executable(korrin_own_names_shared ${CMAKE_SOURCE_DIR}/tests/capi/own_names_test.c)
target_link_libraries(korrin_own_names_shared PRIVATE korrin_shared)
add_executable(korrin_own_names_static ${CMAKE_SOURCE_DIR}/tests/capi/own_names_test.c)
add_dependencies(korrin_own_names_static korrin_public_static)
target_link_libraries(korrin_own_names_static PRIVATE ${KORRIN_PUBLIC_A} PkgConfig::OPENSSL
                      PkgConfig::SECP256K1 ${KORRIN_STATIC_LIBS})
foreach(kind shared static)
    target_include_directories(korrin_own_names_${kind} PRIVATE ${CMAKE_SOURCE_DIR}/include)
    target_compile_options(korrin_own_names_${kind} PRIVATE -Wall -Wextra -Werror)
    add_test(NAME capi/own_names_${kind} COMMAND korrin_own_names_${kind})
endforeach()

# Lua scripts run by the command; a first line "--! conf: ..." sets the configuration.
file(GLOB LUA_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/lua/*.lua)
foreach(test ${LUA_TESTS})
    get_filename_component(name ${test} NAME_WE)
    add_test(NAME lua/${name}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/lua/run-lua-test $<TARGET_FILE:korrin> ${test})
endforeach()

# Command-line behaviour.
file(GLOB CLI_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/cli/*.sh)
foreach(test ${CLI_TESTS})
    get_filename_component(name ${test} NAME_WE)
    add_test(NAME cli/${name} COMMAND bash ${test} $<TARGET_FILE:korrin>)
    if(KORRIN_SANITIZE OR KORRIN_FUZZ)
        # Sanitizer runtimes make system calls of their own (on every unwind,
        # for one), which protected mode's filter forbids.
        set_tests_properties(cli/${name} PROPERTIES ENVIRONMENT KORRIN_SANITIZED=1)
    endif()
endforeach()

# Editor support: the grammar tokenises every program of the examples and
# case tables as it should, and the completion offers what the command takes.
find_program(KORRIN_PYTHON3 python3 REQUIRED)
add_test(NAME editors/grammar
         COMMAND ${KORRIN_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/editors/tokenise.py
                 ${CMAKE_SOURCE_DIR}/editors/vscode/syntaxes/korscript.tmLanguage.json
                 ${CMAKE_SOURCE_DIR})
add_test(NAME editors/completion
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/editors/completion.sh $<TARGET_FILE:korrin>)

# Multi-party flows: one run's output is the next run's input.
file(GLOB FLOW_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/flows/*.sh)
foreach(test ${FLOW_TESTS})
    get_filename_component(name ${test} NAME_WE)
    add_test(NAME flows/${name} COMMAND bash ${test} $<TARGET_FILE:korrin>)
endforeach()

# The host stands alone: a program of the kit, the interpreter and the host only.
add_executable(korrin_host_alone ${CMAKE_SOURCE_DIR}/tests/host/host_alone_test.cpp
               $<TARGET_OBJECTS:korrin_host> $<TARGET_OBJECTS:korrin_lua>
               $<TARGET_OBJECTS:korrin_kit>)
target_compile_options(korrin_host_alone PRIVATE ${KORRIN_WARNINGS})
target_include_directories(korrin_host_alone PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(korrin_host_alone SYSTEM PRIVATE ${LUA_SRC})
target_compile_definitions(korrin_host_alone PRIVATE
    $<TARGET_PROPERTY:korrin_lua,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(korrin_host_alone PRIVATE PkgConfig::OPENSSL PkgConfig::SECP256K1)
add_test(NAME host/alone COMMAND korrin_host_alone)

# The floors keep their order, in the include graph and in the symbols of the
# object files: the host names nothing of the classes, the kit nothing of ours;
# the second test shows that the check refuses what it must.
add_test(NAME build/layers COMMAND bash ${CMAKE_SOURCE_DIR}/build/check-layers.sh
                                   ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR})
add_test(NAME build/layer_check_cases
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/check_layers.sh
                 ${CMAKE_SOURCE_DIR}/build/check-layers.sh)
