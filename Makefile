# Thin wrapper around CMake. `make demo` builds build/zorvit and tours it on a
# simulated platform; `make test` also builds the sanitized test tree and runs
# every unit and end-to-end test.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-test
# Where `make package` leaves the .deb.
PACKAGE_DIR ?= $(BUILD)

.PHONY: all deps build test demo sandbox install package format clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZORVIT_SANITIZE=ON -DZORVIT_TESTS=ON >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	@cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# A guided tour of the main commands on a simulated platform (fake cf, fake UAA).
demo: build
	@python3 sandbox/demo.py --zorvit $(BUILD)/zorvit

# An interactive bash on the same simulated platform, with completion loaded.
sandbox: build
	@python3 sandbox/shell.py --zorvit $(BUILD)/zorvit

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cd $(BUILD) && cpack -G DEB -B $(abspath $(PACKAGE_DIR))

format:
	@find src tests -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) $(TEST_BUILD)
