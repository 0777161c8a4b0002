# SPDX-License-Identifier: MIT
# Thin front door over the CMake presets: each target installs what is missing first.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PROGRAM := build/release/app/cardtable

.PHONY: all deps run test test-debug test-asan bench package format clean

all: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

deps:
	@bash scripts/install-deps

run: all
	@if [ -x $(PROGRAM) ]; then exec $(PROGRAM); \
	else echo "make run: the card table program is not part of this build yet" >&2; exit 1; fi

test: test-debug test-asan

test-debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@if [ -x build/release/bench/rotimg_bench ]; then build/release/bench/rotimg_bench; \
	else echo "make bench: no benchmark is part of this build yet" >&2; exit 1; fi

package: all
	cd build/release && cpack -G DEB
	@ls build/release/packages/*.deb

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

clean:
	rm -rf build
