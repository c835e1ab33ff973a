# The constant-time check: the kit's secret operations under valgrind's memcheck (make ct-check,
# which installs valgrind). Without valgrind's headers there is nothing to build.
find_path(VALGRIND_INCLUDE_DIR valgrind/memcheck.h)
if(VALGRIND_INCLUDE_DIR)
    add_executable(korrin_ct_check ${CMAKE_SOURCE_DIR}/tests/ct/ct_check.cpp)
    target_include_directories(korrin_ct_check SYSTEM PRIVATE ${VALGRIND_INCLUDE_DIR})
    target_compile_options(korrin_ct_check PRIVATE ${KORRIN_WARNINGS})
    target_link_libraries(korrin_ct_check PRIVATE korrin_static)
endif()
