# Entry points; everything real is in CMake.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build test package-test test-sanitize fuzz bench measure run web web-build measure-web clean

deps:
	./scripts/install-deps.sh

# OMBRIX_WEB adds the web version's browser tests to `make test`.
build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBRIX_WEB=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# Installs the toolkit into a fresh prefix and builds and runs an application
# outside this tree against it (find_package(Ombrix)); with the web build
# installed too, the template's page built the same way and loaded in chromium.
package-test: web-build
	tests/package/run.sh build build-web

test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DOMBRIX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

fuzz: deps
	./scripts/run-fuzz.sh

# Builds (installing what is missing) only the example with its tools and
# drivers, and starts it in a window; without a display it says so and ends.
run: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS) --target doc1
	scripts/run-demo.sh

# Every benchmark runs; those that missed a goal are named at the end.
bench: build
	@missed=""; for b in build/bin/bench_*; do echo "== $$b"; $$b || missed="$$missed $$b"; done; \
	if [ -n "$$missed" ]; then echo "goals missed in:$$missed"; exit 1; fi

# The example application's figures (start-up, reaction, idle, memory); about
# a minute, most of it the idle runs. Not part of `make test`.
measure: build
	bench/measure.sh build

# The example in a web page: builds the web version into build-web/ and serves
# it on 127.0.0.1 (PORT, default 8000) with the headers the page needs.
PORT ?= 8000
web: web-build
	python3 web/serve.py build-web/site $(PORT)

web-build: build
	JOBS=$(JOBS) scripts/build-web.sh build build-web

# The web page's figures: download size, first frame, key to canvas, idle
# processor time (headless chromium; about a minute). Not part of `make test`.
measure-web: web-build
	/usr/bin/python3 bench/measure_web.py build-web/site

clean:
	rm -rf build build-sanitize build-fuzz build-web
