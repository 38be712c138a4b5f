#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quorvane need.
# Runs apt-get directly as root, through sudo otherwise; does nothing when all are present.
# Also generates the de_DE.UTF-8 locale the tests use.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libcurl4-openssl-dev libflac-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev libgif-dev zlib1g-dev
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
    libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    fonts-symbola fonts-droid-fallback  # emoji and CJK in the chat, which the font tests draw
    ladspa-sdk
    libfftw3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libclang-rt-19-dev
    xvfb xauth
    ardour python3  # a real DAW (its headless Lua tool) for the round-trip test in tests/host
    locales
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number-formatting tests run under a locale with a decimal comma, as some hosts set.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    # Not fatal: the test that needs it makes one of its own or skips.
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 could not be generated"
fi
