# `make bench` builds and runs these.
find_package(benchmark REQUIRED)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
if(BENCH_SOURCES)
    add_executable(korrin_bench ${BENCH_SOURCES})
    target_compile_options(korrin_bench PRIVATE ${KORRIN_WARNINGS})
    target_link_libraries(korrin_bench PRIVATE korrin_static benchmark::benchmark_main)
endif()

add_executable(korrin_startup_count ${CMAKE_SOURCE_DIR}/bench/startup_count.c)
target_include_directories(korrin_startup_count PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(korrin_startup_count PRIVATE korrin_static)
set_target_properties(korrin_startup_count PROPERTIES LINKER_LANGUAGE CXX)

# Warm runners on many threads, against fresh processes (bench/runner_vs_process.sh).
find_package(Threads REQUIRED)
add_executable(korrin_runner_throughput ${CMAKE_SOURCE_DIR}/bench/runner_throughput.cpp)
target_include_directories(korrin_runner_throughput PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(korrin_runner_throughput PRIVATE ${KORRIN_WARNINGS})
target_link_libraries(korrin_runner_throughput PRIVATE korrin_shared Threads::Threads)
