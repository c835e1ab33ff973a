# korrin.wasm and its loader: the exported entry points of include/korrin.h,
# the C library's allocator for the caller's buffers, and nothing of a file
# system. The loader is told the module's bytes by the package (js/), so it
# never fetches a path itself.

set(KORRIN_WASM_EXPORTS
    _malloc _free
    _korrin_runner_create _korrin_runner_free _korrin_runner_run
    _korrin_runner_output _korrin_runner_logs _korrin_runner_exit_code
    _korrin_runner_error _korrin_runner_error_line _korrin_status_text _korrin_version)
list(JOIN KORRIN_WASM_EXPORTS "," korrin_wasm_exports)

add_executable(korrin_wasm ${KORRIN_OBJECTS})
set_target_properties(korrin_wasm PROPERTIES OUTPUT_NAME korrin SUFFIX .js)
target_link_libraries(korrin_wasm PRIVATE PkgConfig::OPENSSL PkgConfig::SECP256K1)
target_link_options(korrin_wasm PRIVATE
    -O3
    -sMODULARIZE=1
    -sEXPORT_NAME=createKorrinModule
    -sENVIRONMENT=web,worker
    -sFILESYSTEM=0
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    -sEXPORTED_FUNCTIONS=${korrin_wasm_exports}
    -sEXPORTED_RUNTIME_METHODS=[]
    -sINCOMING_MODULE_JS_API=[wasmBinary,instantiateWasm,print,printErr]
    -sDYNAMIC_EXECUTION=0
    -sTEXTDECODER=2)

# The script compiler runs under node at build time and reads the scripts from
# the disk; its module is embedded in its loader, which node then reads
# without a fetch.
target_link_options(korrin_compile_scripts PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

