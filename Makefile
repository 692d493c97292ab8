# make test: install what is missing, build the test build (sanitizers on) and run every test
#   (CTEST_ARGS="-R Name" runs some; BUILD_JOBS=N limits the build's jobs).
# make run: build the game (release) in build-run/ and start it on the demo data.
# make fuzz: build the libFuzzer targets with the test build's sanitizers (so the compiler cache
#   serves the engine); CI only compiles their sources, into fuzz_replay of the test build.

BUILD_DIR ?= build
FUZZ_DIR  ?= build-fuzz
BENCH_DIR ?= build-bench
RUN_DIR   ?= build-run
CMAKE_COMMON = -G Ninja \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

# Let a fresh clone in another folder reuse this checkout's compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_MAXSIZE ?= 20G

export ASAN_OPTIONS := detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
export LSAN_OPTIONS := suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER ?= offscreen
export SDL_AUDIODRIVER ?= dummy

JOBS ?= $(shell nproc)

.PHONY: deps test build run fuzz bench clean

deps:
	./tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DKAVO_SANITIZE=ON
	cmake --build $(BUILD_DIR) $(if $(BUILD_JOBS),--parallel $(BUILD_JOBS))

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) --timeout 300 $(CTEST_ARGS)

run: deps
	cmake -S . -B $(RUN_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DKAVO_GNU_LD_CHECK=OFF
	cmake --build $(RUN_DIR) --target game $(if $(BUILD_JOBS),--parallel $(BUILD_JOBS))
	./tools/run-game.sh $(RUN_DIR)/bin/game

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DKAVO_SANITIZE=ON -DKAVO_FUZZ=ON
	cmake --build $(FUZZ_DIR) --target fuzz_all $(if $(BUILD_JOBS),--parallel $(BUILD_JOBS))
	./fuzz/make-seeds.py $(FUZZ_DIR)/seeds

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) $(if $(BUILD_JOBS),--parallel $(BUILD_JOBS))

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(BENCH_DIR) $(RUN_DIR)
