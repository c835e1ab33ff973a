# How the korrin command is linked. Every run is a new process, so what the
# process does before main and at exit is part of every run's cost.
#
# Linked against the shared libraries, a start spends most of its time in the
# dynamic loader: mapping libcrypto, libsecp256k1, the C++ runtime and the C
# library, resolving their symbols and relocating their tables. The command
# therefore builds everything in, the C library too, as a static
# position-independent executable: the process maps one file, nothing is
# looked up by name, and the image still loads at a random address. What is
# left at start is applying the relative relocations of the tables linked in
# (packed, where the linker can) and copying the pages they are on.
#
# KORRIN_COMMAND_PIE=OFF links a fixed-address executable instead, which needs
# no relocation at all and starts faster, at the price of address-space
# randomisation of the command's code and data. The sanitizer runtimes need
# the shared forms, so those builds link dynamically; so does a toolchain
# whose static link fails the check below. Embedders link libkorrin as before.

find_library(KORRIN_LIBCRYPTO_A libcrypto.a)
find_library(KORRIN_LIBSECP256K1_A libsecp256k1.a)

if(NOT KORRIN_STATIC_COMMAND OR KORRIN_SANITIZE OR KORRIN_FUZZ OR KORRIN_TSAN
   OR NOT KORRIN_LIBCRYPTO_A OR NOT KORRIN_LIBSECP256K1_A)
    target_link_libraries(korrin PRIVATE korrin_static)
    return()
endif()

find_package(Threads REQUIRED)
target_link_libraries(korrin PRIVATE ${KORRIN_OBJECTS} ${KORRIN_LIBCRYPTO_A}
    ${KORRIN_LIBSECP256K1_A} Threads::Threads)
target_include_directories(korrin PRIVATE src include ${STB_INCLUDE_DIR})
target_include_directories(korrin SYSTEM PRIVATE ${LUA_SRC})
target_compile_definitions(korrin PRIVATE
    $<TARGET_PROPERTY:korrin_lua,INTERFACE_COMPILE_DEFINITIONS>)

include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" KORRIN_LINKER_PACKS_RELOCATIONS)
set(KORRIN_COMMAND_RELOCATIONS "")
if(KORRIN_LINKER_PACKS_RELOCATIONS)
    set(KORRIN_COMMAND_RELOCATIONS -Wl,-z,pack-relative-relocs)
endif()

# Each form has its own cached check result, so that switching the option
# checks the form now asked for.
if(KORRIN_COMMAND_PIE)
    set(KORRIN_COMMAND_STATIC -static-pie)
    set(KORRIN_STATIC_CHECK KORRIN_STATIC_PIE_LINK_RUNS)
else()
    set(KORRIN_COMMAND_STATIC -static -no-pie)
    set(KORRIN_STATIC_CHECK KORRIN_STATIC_FIXED_LINK_RUNS)
endif()

# A static link can succeed and still give a program that does not start
# (a toolchain without the static C library's start files for the form
# asked for): the check runs a program that uses the C++ runtime, throws and
# catches, and starts a thread.
include(CheckCXXSourceRuns)
set(CMAKE_REQUIRED_LINK_OPTIONS ${KORRIN_COMMAND_STATIC} ${KORRIN_COMMAND_RELOCATIONS})
set(CMAKE_REQUIRED_LIBRARIES Threads::Threads)
check_cxx_source_runs([[
#include <stdexcept>
#include <string>
#include <thread>
int main() {
    std::string text = "static";
    std::thread worker([&text] { text += " link"; });
    worker.join();
    try {
        throw std::runtime_error(text);
    } catch (const std::exception &e) {
        return std::string(e.what()) == "static link" ? 0 : 1;
    }
}
]] ${KORRIN_STATIC_CHECK})
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_LIBRARIES)

# What the crypto library can load or resolve goes to the failing forms of
# src/cli/no_dynamic_loading.cpp in a static command: the C library's own
# would need its shared libraries (and the linker says so on every build).
set(KORRIN_COMMAND_WRAPS dlopen dlsym dlclose dlerror dladdr getaddrinfo freeaddrinfo gai_strerror
    getnameinfo gethostbyname)
list(TRANSFORM KORRIN_COMMAND_WRAPS PREPEND "-Wl,--wrap=")

if(${KORRIN_STATIC_CHECK})
    target_link_options(korrin PRIVATE ${KORRIN_COMMAND_STATIC} ${KORRIN_COMMAND_RELOCATIONS}
        ${KORRIN_COMMAND_WRAPS})
else()
    # Only the C library stays shared.
    target_link_options(korrin PRIVATE -static-libstdc++ -static-libgcc
        ${KORRIN_COMMAND_RELOCATIONS})
endif()
