# SPDX-License-Identifier: MIT
# Thin front door over the CMake presets: each target installs what is missing first.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PROGRAM := build/release/app/cardtable

.PHONY: all deps run test test-debug test-asan test-tsan test-clang test-release bench package format clean screenshot docs

all: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

deps:
	@bash scripts/install-deps

# Only the program is built, and the tree is configured only the first time: after that ninja
# re-runs CMake itself when a CMakeLists.txt changes.
run: deps
	@[ -f build/release/build.ninja ] || cmake --preset release
	cmake --build --preset release -j $(JOBS) --target cardtable
	@exec $(PROGRAM)

test: test-debug test-asan test-tsan test-clang test-release

test-debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# The whole tree with Debian's clang, which reads C++ more strictly in places than g++ does; its
# unit tests run, the end-to-end and packaging checks only in the debug build.
test-clang: deps
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang

# The release build as make package makes and packs it: its unit tests, and the checks of its
# packages (hardened, reproducible, installed and started). The end-to-end scenarios run in the
# debug build.
test-release: package
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) ctest --preset release

# The renderer core alone under the thread sanitizer: its threaded turns of large pictures.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

# Each benchmark runs fifteen times, the runs of all of them shuffled together so that a slow
# spell of a shared machine falls on every way alike; the tables use the medians. A turn on all
# threads varies by about a tenth from one run to the next there, as the host's memory traffic
# comes and goes, which nine runs left showing in the medians. The renderer's run writes
# docs/performance.md.
BENCH_RUNS ?= --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
	--benchmark_min_time=0.15 --benchmark_display_aggregates_only=true

bench: deps
	@bash scripts/install-deps libopencv-imgproc-dev
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@if [ -x build/release/bench/rotimg_bench ]; then \
	    build/release/bench/rotimg_bench $(BENCH_RUNS) --performance_page=docs/performance.md; \
	else echo "make bench: no benchmark is part of this build yet" >&2; exit 1; fi
	QT_QPA_PLATFORM=offscreen build/release/bench/cardtable_drag_bench $(BENCH_RUNS)
	build/release/bench/cardtable_start_bench $(BENCH_RUNS)

# The README's pictures of the window, taken from the real program by the end-to-end harness:
# on a screen of ratio 1 and on one of twice the pixel density.
screenshot: deps
	@[ -f build/release/build.ninja ] || cmake --preset release
	cmake --build --preset release -j $(JOBS) --target cardtable
	python3 -B -m pytest -q -p no:cacheprovider --program=$(PROGRAM) \
	    --screenshots=build/release/e2e-screenshots --window-picture=docs/screenshot.png \
	    'e2e/test_table.py::test_start[x]'
	python3 -B -m pytest -q -p no:cacheprovider --program=$(PROGRAM) \
	    --screenshots=build/release/e2e-screenshots --window-picture=docs/screenshot@2x.png \
	    'e2e/test_table.py::test_dense_start[x-2]'

# The rotating image widget's reference, from its public headers; a doxygen warning fails it.
docs: deps
	@[ -f build/release/build.ninja ] || cmake --preset release
	cmake --build --preset release -j $(JOBS) --target rotimg_reference
	@echo "make docs: build/release/docs/html/index.html"

# Packed with the usual umask, which the members of a .deb take their modes from.
package: all
	cd build/release && umask 022 && cpack -G DEB
	@ls build/release/packages/*.deb

# Searches for new inputs with libFuzzer, each target as FUZZ_JOBS jobs on as many workers, then
# reports the executions and coverage of each. FUZZ_RUNS runs each target to that many executions
# in all, for as long as that takes; FUZZ_SECONDS bounds each target's time (60 s when FUZZ_RUNS
# is not given), and a target that it stops short of FUZZ_RUNS fails the run. New corpus entries and any crashing input go under build/fuzz; the
# committed corpus in fuzz/corpus is only read, unless FUZZ_MERGE=1 merges into it the inputs
# that raise its coverage.
FUZZ_SECONDS ?=
FUZZ_JOBS ?= $(JOBS)
FUZZ_BUILD := build/fuzz
FUZZ_TARGETS := fuzz_rotate_pixels fuzz_color_key fuzz_conversions
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

# A million random actions on the real window, from SOAK_SEED when given; the short soak of
# make test is the same test with its default count.
SOAK_EVENTS ?= 1000000

.PHONY: soak
soak: all
	SOAK_EVENTS=$(SOAK_EVENTS) QT_QPA_PLATFORM=offscreen \
	    build/release/app/tests/cardtable_soak_tests randomUseKeepsEveryCard -maxwarnings 1

.PHONY: fuzz
fuzz:
	@bash scripts/install-deps clang libclang-rt-14-dev libfuzzer-14-dev
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DCARDTABLE_FUZZ=ON "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@failed=; for target in $(FUZZ_TARGETS); do \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-qt.supp \
	    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_MERGE=$(FUZZ_MERGE) \
	    bash scripts/fuzz-target $(FUZZ_BUILD)/fuzz/$$target fuzz/corpus/$$target \
	        $(FUZZ_BUILD)/runs/$$target || failed="$$failed $$target"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: failed:$$failed (see above; inputs in $(FUZZ_BUILD)/runs/*/artifacts)" >&2; exit 1; fi

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

clean:
	rm -rf build
