# Set-up, build, lint, tests and gallery. `make test` and `make gallery` work on a fresh machine.
PYTHON ?= python3
VENV := .venv
VPY := $(VENV)/bin/python
DEPS_STAMP := $(VENV)/.deps-installed
BUILD_STAMP := $(VENV)/.module-installed
SOURCES := $(shell find src tools -type f 2>/dev/null) CMakeLists.txt pyproject.toml
CPP_BUILD := build/cpp-tests
# The same tests built with only the baseline copies of the vector kernels: those that compare
# a kernel bit for bit with its plain reference run again there, on any processor.
CPP_BASELINE_BUILD := build/cpp-tests-baseline
BASELINE_TESTS := simd_test.*:series_test.simplified_*:series_test.bulk_*:scale_test.bulk_*:neuquant_test.*:image_colormap_test.*:codec_adler32_test.*:png_encode_test.*
SAN_BUILD := build/sanitize
TSAN_BUILD := build/tsan
# Seconds each fuzz target runs under `make fuzz`.
FUZZ_SECONDS ?= 60
# The C++ tests that run threads: the pool, banded and stamped renders, the PNG encoder, the
# row-parallel image resampling and colour mapping, lines simplified in segments.
TSAN_TESTS := pool_test.*:series_test.*:raster_test.*:raster_stamp_test.*:png_encode_test.*:resample_rows_test.*:image_colormap_test.*:raster_image_test.*:deflate_encoder_test.*

.PHONY: all setup system-packages build test test-cpp test-py gallery sanitize tsan fuzz bench lint clean

all: build

system-packages:
	@bash tools/system_packages.sh

$(VPY):
	$(PYTHON) -m venv $(VENV)

# Build tools and test dependencies, once (again only when pyproject.toml changes).
$(DEPS_STAMP): pyproject.toml requirements-dev.txt | $(VPY)
	$(VPY) -m pip install -q --upgrade pip
	$(VPY) -m pip install -q -r requirements-dev.txt
	touch $@

setup: system-packages $(DEPS_STAMP)

# The module, rebuilt incrementally (build/<wheel tag>) only when a source changed.
$(BUILD_STAMP): $(SOURCES) $(DEPS_STAMP)
	$(VPY) -m pip install -q --no-build-isolation --no-deps .
	touch $@

build: system-packages $(BUILD_STAMP)

test-cpp: build
	@cmake -S . -B $(CPP_BUILD) -G Ninja -DCORVANE_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
	  -DPython_EXECUTABLE=$(abspath $(VPY)) -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) > /dev/null
	@cmake --build $(CPP_BUILD) --target corvane_cpp_tests > $(CPP_BUILD)/build.log 2>&1 || \
	  { cat $(CPP_BUILD)/build.log; exit 1; }
	@$(CPP_BUILD)/tests/cpp/corvane_cpp_tests --gtest_brief=1
	@ctest --test-dir $(CPP_BUILD) -L boundaries --output-on-failure > $(CPP_BUILD)/boundaries.log 2>&1 || \
	  { cat $(CPP_BUILD)/boundaries.log; exit 1; }
	@echo "component boundaries: $$(grep -E '^[0-9]+% tests passed' $(CPP_BUILD)/boundaries.log)"
	@cmake -S . -B $(CPP_BASELINE_BUILD) -G Ninja -DCORVANE_BUILD_TESTS=ON -DCORVANE_SIMD_BASELINE=ON \
	  -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE=$(abspath $(VPY)) \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) > /dev/null
	@cmake --build $(CPP_BASELINE_BUILD) --target corvane_cpp_tests > $(CPP_BASELINE_BUILD)/build.log 2>&1 || \
	  { cat $(CPP_BASELINE_BUILD)/build.log; exit 1; }
	@$(CPP_BASELINE_BUILD)/tests/cpp/corvane_cpp_tests --gtest_brief=1 --gtest_filter='$(BASELINE_TESTS)'

test-py: build
	$(VPY) -m pytest -q $(PYTEST_ARGS)

# Formatting, C++ unit tests and the component boundary probes first, so the run ends with
# pytest's closing line.
test: lint test-cpp test-py

gallery: build
	$(VPY) examples/make_gallery.py gallery

bench: build
	$(VPY) bench/run.py

# The C++ tests and the whole Python suite against AddressSanitizer and UBSan builds.
sanitize: system-packages $(DEPS_STAMP)
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_TESTS=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython_EXECUTABLE=$(abspath $(VPY)) \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) > /dev/null
	@cmake --build $(SAN_BUILD) --target _corvane_core corvane_cpp_tests > $(SAN_BUILD)/build.log 2>&1 || \
	  { cat $(SAN_BUILD)/build.log; exit 1; }
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(SAN_BUILD)/tests/cpp/corvane_cpp_tests --gtest_brief=1
	PYTHONPATH=$(abspath $(SAN_BUILD)) LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  $(VPY) -m pytest -q -p no:cacheprovider $(PYTEST_ARGS)

# The threaded C++ tests, then the Python thread tests and stress tests, against a
# ThreadSanitizer build; the interpreter itself is not instrumented, so reports inside it are
# suppressed (tools/tsan.supp). Only the baseline vector kernels are built: the resolvers that
# pick a processor's copy run before the sanitizer's runtime is ready.
tsan: system-packages $(DEPS_STAMP)
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCORVANE_TSAN=ON -DCORVANE_BUILD_TESTS=ON -DCORVANE_SIMD_BASELINE=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython_EXECUTABLE=$(abspath $(VPY)) \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) > /dev/null
	@cmake --build $(TSAN_BUILD) --target _corvane_core corvane_cpp_tests > $(TSAN_BUILD)/build.log 2>&1 || \
	  { cat $(TSAN_BUILD)/build.log; exit 1; }
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 setarch -R \
	  $(TSAN_BUILD)/tests/cpp/corvane_cpp_tests --gtest_brief=1 --gtest_filter='$(TSAN_TESTS)'
	PYTHONPATH=$(abspath $(TSAN_BUILD)) LD_PRELOAD="$$(g++ -print-file-name=libtsan.so)" \
	  TSAN_OPTIONS=halt_on_error=1:suppressions=$(abspath tools/tsan.supp) setarch -R \
	  $(VPY) -m pytest -q -p no:cacheprovider tests/py/test_concurrency.py \
	  tests/text/test_text_threads.py tests/data/test_lock_release.py $(PYTEST_ARGS)

# Every fuzz target for FUZZ_SECONDS; failing inputs are saved into tests/fuzz/corpus.
fuzz: build
	$(VPY) tools/fuzz.py --seconds $(FUZZ_SECONDS)

lint: system-packages
	clang-format --dry-run --Werror $$(find src tests/cpp -name '*.cpp' -o -name '*.h')

clean:
	rm -rf build $(BUILD_STAMP)
