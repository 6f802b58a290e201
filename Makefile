# Thin wrapper around CMake. `make demo` builds build/zorvit and tours it on a
# simulated platform; `make test` also builds the sanitized test tree and runs
# every unit and end-to-end test; `make check` runs the format, lint and
# layering checks.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-test
# Where `make package` leaves the .deb.
PACKAGE_DIR ?= $(BUILD)
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 30

.PHONY: all deps build test check demo sandbox install package fuzz format clean

# A build prints one line a step: the nested builds' make would announce every
# directory it enters and leaves, and CMake every target it finds up to date.
MAKEFLAGS += --no-print-directory
CONFIGURE := -DCMAKE_TARGET_MESSAGES=OFF

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CONFIGURE) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZORVIT_SANITIZE=ON -DZORVIT_TESTS=ON $(CONFIGURE) >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	@cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# A guided tour of the main commands on a simulated platform (fake cf, fake UAA).
demo: build
	@python3 sandbox/demo.py --zorvit $(BUILD)/zorvit

# An interactive bash on the same simulated platform, with completion loaded.
sandbox: build
	@python3 sandbox/shell.py --zorvit $(BUILD)/zorvit

# libFuzzer targets (clang): each runs FUZZ_SECONDS on a copy of its corpus.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIT_FUZZ=ON $(CONFIGURE) >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	@tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cd $(BUILD) && cpack -G DEB -B $(abspath $(PACKAGE_DIR))

# clang-format over src/ and tests/, clang-tidy over src/ (with the compile
# commands of build/; its count of the warnings it filtered out is kept in
# build/clang-tidy.log) and the layering check: each fails on the first fault.
check: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CONFIGURE) >/dev/null
	@echo "clang-format: src/ tests/"
	@find src tests -name '*.h' -o -name '*.cpp' | xargs clang-format --dry-run -Werror
	@echo "clang-tidy: src/"
	@find src -name '*.cpp' | sort | xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet \
	  --warnings-as-errors='*' 2>$(BUILD)/clang-tidy.log \
	  || { grep -v 'warnings generated' $(BUILD)/clang-tidy.log >&2; exit 1; }
	@echo "layering: src/"
	@python3 tests/layering_check.py src

format:
	@find src tests -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) $(TEST_BUILD)
	@rm -rf $(FUZZ_BUILD)
