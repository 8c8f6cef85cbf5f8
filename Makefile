# The two commands of the README: `make demo` and `make test`.
JOBS := $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES := g++ cmake make libncurses-dev python3
# The compiler runtime of the fuzz build is named after the release's clang: see ensure-packages.sh.
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev tmux clang 'libclang-rt-dev|libclang-rt-{clang}-dev' pkgconf libvterm-dev \
  cups-daemon cups-client cups-filters poppler-utils fonts-dejavu-core

.PHONY: build program demo test test-plain test-sanitize test-fuzz clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j$(JOBS)

# The program alone, without the tests and benchmarks: what the demo needs.
program:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j$(JOBS) --target letters

demo:
	@scripts/ensure-packages.sh $(BUILD_PACKAGES)
	@$(MAKE) --no-print-directory program
	@scripts/demo-package.sh demo
	cd demo && ../build/letters

test:
	@scripts/ensure-packages.sh $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-fuzz

test-plain: build
	ctest --test-dir build --output-on-failure -j$(JOBS)

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLETTERS_SANITIZE=ON
	cmake --build build-sanitize -j$(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j$(JOBS)

# Every reader of outside bytes under libFuzzer, about 30 seconds each.
test-fuzz:
	scripts/run-fuzzers.sh

clean:
	rm -rf build build-sanitize build-fuzz
