# make demo   converts the bundled sample picture (installs what is missing)
# make test   builds everything and runs every test, then the suite under
#             ASan/UBSan/LSan, valgrind on damaged pictures, and a short
#             run of every fuzz target (FUZZ_SECONDS each, default 20)
# make bench  runs the colour engine's benchmarks
# make long   runs the fixed-point library's long differential run
# make fuzz   runs every fuzz target longer (FUZZ_SECONDS, default 300)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test bench long fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHAM4Q_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

demo: build
	@scripts/demo.sh $(BUILD)

test: build
	@scripts/ci.sh $(BUILD) $(JOBS)

bench: build
	@scripts/bench.sh $(BUILD)

long: build
	@scripts/long-tests.sh $(BUILD)

fuzz: deps
	@scripts/fuzz.sh $(or $(FUZZ_SECONDS),300) $(JOBS)

clean:
	rm -rf $(BUILD)
