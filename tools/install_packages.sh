#!/usr/bin/env bash
# Installs the Debian packages named as arguments (none: nothing to do), with sudo when not
# run as root. Waits up to ten minutes for another process that holds the package manager's
# lock (an unattended upgrade, a second build) instead of failing at once.
set -euo pipefail
[ $# -gt 0 ] || exit 0
echo "installing $*"
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
lock_wait=(-o DPkg::Lock::Timeout=600)
$sudo_cmd apt-get "${lock_wait[@]}" update -q
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get "${lock_wait[@]}" install -y -q "$@"
