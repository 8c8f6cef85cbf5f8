# The two commands of the README: `make demo` and `make test`.
JOBS := $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES := g++ cmake make libncurses-dev python3 pkgconf libcups2-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core libhunspell-dev
# The compiler runtime of the fuzz build is named after the release's clang: see ensure-packages.sh.
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev tmux clang 'libclang-rt-dev|libclang-rt-{clang}-dev' pkgconf libvterm-dev \
  cups-daemon cups-client cups-filters poppler-utils fonts-dejavu-core locales glusterfs-server glusterfs-client strace \
  hunspell hunspell-en-us hunspell-en-gb hunspell-de-de hunspell-fr faketime

# The tests work in a temporary directory of this checkout's own (scripts/test-leftovers.sh),
# and each part of the test command ends by checking that they left nothing behind there: no
# process and no file.
TEST_TMPDIR := $(shell scripts/test-leftovers.sh dir)

.PHONY: build program demo test test-plain test-sanitize test-fuzz test-leftovers clean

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
	@$(MAKE) --no-print-directory test-leftovers

# A failing run still has its leftovers counted (and cleared); it fails either way.
test-plain: build
	@scripts/test-leftovers.sh prepare
	@TMPDIR=$(TEST_TMPDIR) ctest --test-dir build --output-on-failure -j$(JOBS); status=$$?; \
	  scripts/test-leftovers.sh check || exit 1; exit $$status

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLETTERS_SANITIZE=ON
	cmake --build build-sanitize -j$(JOBS)
	@scripts/test-leftovers.sh prepare
	@TMPDIR=$(TEST_TMPDIR) ctest --test-dir build-sanitize --output-on-failure -j$(JOBS); status=$$?; \
	  scripts/test-leftovers.sh check || exit 1; exit $$status

# Every reader of outside bytes under libFuzzer, about 30 seconds each.
test-fuzz:
	@scripts/test-leftovers.sh prepare
	@TMPDIR=$(TEST_TMPDIR) scripts/run-fuzzers.sh; status=$$?; \
	  scripts/test-leftovers.sh check || exit 1; exit $$status

# No process started by the tests still runs, and nothing is left in their directory.
test-leftovers:
	@scripts/test-leftovers.sh check

clean:
	rm -rf build build-sanitize build-fuzz
