# libFuzzer targets, built with clang (make fuzz). The library itself is compiled with
# coverage, so that libFuzzer sees the decoders and not only the few lines of each target.
set(KORRIN_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
foreach(library ${KORRIN_FLOORS})
    target_compile_options(${library} PRIVATE ${KORRIN_FUZZ_COVERAGE})
endforeach()

add_library(korrin_fuzz_harness STATIC ${CMAKE_SOURCE_DIR}/fuzz/harness.cpp)
target_compile_options(korrin_fuzz_harness PRIVATE ${KORRIN_FUZZ_COVERAGE} ${KORRIN_WARNINGS})
target_link_libraries(korrin_fuzz_harness PUBLIC korrin_static)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${KORRIN_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE korrin_fuzz_harness)
endforeach()
