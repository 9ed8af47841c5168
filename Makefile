# The two commands a newcomer needs:
#   make demo   set up, build, and run a research on the built-in demo data
#   make test   set up, build with sanitizers, and run every test
# Other targets: build, bench, fuzz, clean.  Variables: KEYWORD, MARKET, JOBS.

KEYWORD ?= 空气炸锅
MARKET  ?= MY
JOBS    ?= 2
RELEASE := build/release
ASAN    := build/asan

.PHONY: demo test build setup bench fuzz clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINDRA_TESTS=OFF >/dev/null
	@ninja -C $(RELEASE) -j $(JOBS) zindra >&2

demo: build
	@$(RELEASE)/zindra research "$(KEYWORD)" --market $(MARKET)

# CI (CI=true) also fails the build on any compiler warning.
WERROR := $(if $(filter true,$(CI)),ON,OFF)

test: setup
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZINDRA_SANITIZE=ON -DZINDRA_WERROR=$(WERROR) >/dev/null
	@ninja -C $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: setup
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINDRA_TESTS=OFF -DZINDRA_BENCH=ON >/dev/null
	@ninja -C build/bench -j $(JOBS)
	@$(MAKE) --no-print-directory build
	@scripts/setup.sh hyperfine xdotool
	@bench/run.sh build/bench

fuzz:
	@scripts/setup.sh clang libclang-rt-14-dev
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZINDRA_TESTS=OFF -DZINDRA_FUZZ=ON >/dev/null
	@ninja -C build/fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz $${FUZZ_SECONDS:-60}

clean:
	rm -rf build
