# The front door over CMake. `make` installs what is missing, builds and runs
# an example; `make test` builds and runs every test.

BUILD ?= out/build
ASAN_BUILD ?= out/asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build example test test-asan test-tsan test-clang bench install clean fuzz fuzz-ci fuzz-build ct-check \
        wasm js-tests test-js test-playground playground bench-wasm

all: build example

deps:
	@./build/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

example: build
	@./examples/run-example $(BUILD)/korrin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if [ "$(JS_TESTS)" = 0 ]; then :; \
	elif [ -f $(WASM_BUILD)/vm/build.ninja ] || command -v emcc >/dev/null; then \
	    $(MAKE) --no-print-directory wasm js-tests; \
	else echo "korrin: JavaScript tests skipped: no emscripten (make test-js installs it)"; fi

# The WebAssembly build and the npm package's files in js/dist (emscripten and
# the libraries' Debian sources installed or fetched when missing).
WASM_BUILD ?= out/wasm

wasm:
	@./build/install-deps.sh wasm
	JOBS=$(JOBS) ./build/wasm-build.sh $(WASM_BUILD)

js-tests:
	cd js && KORRIN_NATIVE=$(abspath $(BUILD))/korrin node --test test/*.test.mjs test/*.test.cjs

# The package's tests, against the native build where they compare with it.
test-js: build wasm
	$(MAKE) --no-print-directory js-tests

# The playground in a real headless browser (Chromium, its driver and Selenium
# installed when missing).
test-playground: wasm
	@./build/install-deps.sh browser
	/usr/bin/python3 js/test/playground_test.py

# Serves the playground on http://127.0.0.1:$(PLAYGROUND_PORT)/playground/.
PLAYGROUND_PORT ?= 8000
playground: wasm
	@echo "korrin playground: http://127.0.0.1:$(PLAYGROUND_PORT)/playground/"
	/usr/bin/python3 -m http.server $(PLAYGROUND_PORT) --bind 127.0.0.1 --directory js

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIN_SANITIZE=ON -DKORRIN_BENCH=OFF

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The tests of many runs at once, under ThreadSanitizer, in their own tree.
TSAN_BUILD ?= out/tsan
TSAN_TESTS = korrin_runner_threads_test korrin_runner_test korrin_capi_test

$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIN_TSAN=ON -DKORRIN_BENCH=OFF

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --test-dir $(TSAN_BUILD) --output-on-failure -R '^(runtime/runner_threads|capi/runner|capi)$$'

# The same tests built with clang (installed when missing), in their own tree.
CLANG_BUILD ?= out/clang

test-clang:
	@./build/install-deps.sh clang
	$(MAKE) test BUILD=$(CLANG_BUILD) CC=clang CXX=clang++ CMAKE_FLAGS=-DKORRIN_BENCH=OFF JS_TESTS=0

# Fuzzing, out of tree with clang: `make fuzz` runs every target for FUZZ_SECONDS each,
# `make fuzz-ci` for a few seconds each (CI). FUZZ_TARGETS picks some of them.
FUZZ_BUILD ?= out/fuzz
FUZZ_SECONDS ?= 300
FUZZ_CI_SECONDS ?= 5
FUZZ_TARGETS ?=

$(FUZZ_BUILD)/build.ninja:
	@./build/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DKORRIN_FUZZ=ON -DKORRIN_TESTS=OFF -DKORRIN_BENCH=OFF

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	./fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-ci: fuzz-build
	./fuzz/run $(FUZZ_BUILD) $(FUZZ_CI_SECONDS) $(FUZZ_TARGETS)

# The constant-time check of the kit's and the classes' secret operations under valgrind
# (installed when missing), on the GCC build, the clang build and a GCC build of the portable
# field code (no assembly kernels); only the checker is built in the last two trees.
CT_PORTABLE_BUILD ?= out/ct-portable

ct-check: build
	@./build/install-deps.sh ct
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target korrin_ct_check
	./tests/ct/run $(BUILD)/korrin_ct_check
	@./build/install-deps.sh clang
	$(MAKE) configure BUILD=$(CLANG_BUILD) CC=clang CXX=clang++ CMAKE_FLAGS=-DKORRIN_BENCH=OFF
	cmake -S . -B $(CLANG_BUILD) >/dev/null
	cmake --build $(CLANG_BUILD) -j $(JOBS) --target korrin_ct_check
	./tests/ct/run $(CLANG_BUILD)/korrin_ct_check
	$(MAKE) configure BUILD=$(CT_PORTABLE_BUILD) \
	    CMAKE_FLAGS="-DKORRIN_BENCH=OFF -DCMAKE_CXX_FLAGS=-DKOR_KIT_NO_ASM"
	cmake --build $(CT_PORTABLE_BUILD) -j $(JOBS) --target korrin_ct_check
	./tests/ct/run $(CT_PORTABLE_BUILD)/korrin_ct_check

bench: build
	./bench/run $(BUILD)

# One pairing, a G1 multiplication and a Coconut verification in the
# WebAssembly build under node, beside the native build.
bench-wasm: build wasm
	node js/bench/bench.mjs $(BUILD)/korrin

# Installs under CMake's default prefix, /usr/local, or under PREFIX=/dir.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf out
