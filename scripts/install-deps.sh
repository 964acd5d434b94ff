#!/bin/sh
# Installs every Debian 12 package the launcher, its tests and its demo need.
set -e
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y \
    g++ cmake make pkg-config python3 \
    libcurl4-openssl-dev libssl-dev libarchive-dev libisal-dev libsodium-dev liblzma-dev libzstd-dev 7zip \
    libgtest-dev curl unicode-data \
    clang libclang-rt-14-dev \
    qt6-base-dev qt6-webengine-dev \
    fonts-liberation fonts-dejavu-core \
    xvfb picom openbox xdotool imagemagick x11-utils \
    nginx-light apache2 squid rsync rclone openssh-server openssh-client
