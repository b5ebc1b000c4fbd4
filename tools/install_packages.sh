#!/usr/bin/env bash
# Installs the Debian packages named as arguments (none: nothing to do), with sudo when not
# run as root.
set -euo pipefail
[ $# -gt 0 ] || exit 0
echo "installing $*"
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "$@"
