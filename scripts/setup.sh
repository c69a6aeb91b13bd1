#!/usr/bin/env bash
# Installs the Debian packages that building the plug-ins and rendering the
# drum loop need (scripts/run.sh), and with --tests also those of the tests,
# the benchmarks, the sanitizer builds and the source checks (scripts/test.sh).
# Safe to run again: apt skips what is already installed.
#   scripts/setup.sh [--tests]
set -euo pipefail

# The compiler and build tools, the framework's modules (which bring the
# headers of ALSA, FreeType, OpenGL and X11 with them) and the VST 2 headers,
# named here as the build includes them. The LV2 headers and the VST3 SDK come
# with the framework's modules.
packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source fst-dev
    libasound2-dev libfreetype-dev libgl-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
)

# The tests' packages only add to those above: apt installs them with -y, so
# one that conflicts with a package the list above brings would remove it
# without asking (libcurl4-openssl-dev did so with the framework's
# libcurl4-gnutls-dev). tests/setup_packages_test.sh checks this through
# scripts/package-plan.sh.
test_packages=(
    ccache python3 lv2-dev
    libjack-jackd2-dev libfontconfig1-dev libxcomposite-dev libxrender-dev
    libgl1-mesa-dri mesa-utils
    googletest libgtest-dev libbenchmark-dev valgrind
    lilv-utils jalv jackd2
    xvfb xauth imagemagick x11-utils openbox xdotool
    clang libclang-rt-14-dev clang-format
)

case ${1:-} in
    "") ;;
    --tests) packages+=("${test_packages[@]}") ;;
    *)
        echo "setup.sh: unknown argument \"$1\"; usage: scripts/setup.sh [--tests]" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

    # jackd2 asks about real-time priority; answer for it.
    if [[ " ${missing[*]} " == *" jackd2 "* ]]; then
        echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
    fi

    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
