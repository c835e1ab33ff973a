# The WebAssembly build (configured with emcmake): the libraries built from
# their Debian sources by build/wasm-deps.sh stand in for the system's, the
# embedded scripts are compiled by the script compiler built for the same
# target (run under node), and the product is korrin.wasm with its loader.

set(KORRIN_WASM_DEPS "" CACHE PATH "prefix that build/wasm-deps.sh filled")
if(NOT EXISTS ${KORRIN_WASM_DEPS}/lib/libcrypto.a OR NOT EXISTS ${KORRIN_WASM_DEPS}/lib/libsecp256k1.a)
    message(FATAL_ERROR "KORRIN_WASM_DEPS must name the prefix of build/wasm-deps.sh")
endif()

foreach(lib OPENSSL:crypto SECP256K1:secp256k1)
    string(REPLACE ":" ";" parts ${lib})
    list(GET parts 0 name)
    list(GET parts 1 file)
    add_library(PkgConfig::${name} STATIC IMPORTED)
    set_target_properties(PkgConfig::${name} PROPERTIES
        IMPORTED_LOCATION ${KORRIN_WASM_DEPS}/lib/lib${file}.a
        INTERFACE_INCLUDE_DIRECTORIES ${KORRIN_WASM_DEPS}/include)
endforeach()
set(STB_INCLUDE_DIR ${KORRIN_WASM_DEPS}/include/stb)

# Lua's errors unwind native frames as C++ exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# emscripten's JavaScript optimizer, run at every link, loads its node
# modules from Debian's folder.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# Tools built for the target (the script compiler) run under this machine's
# node, which takes no experimental flags.
find_program(KORRIN_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORRIN_NODE})
