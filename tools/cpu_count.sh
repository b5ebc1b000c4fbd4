#!/usr/bin/env bash
# Prints how many processors builds and test runs here may keep busy: PAIRMINING_JOBS when it
# is set to a whole number, else what nproc sees, but no more than a cgroup CPU quota allows (a container may see every core of its host while
# being given two of them; running a job per seen core there starves each test past its
# time limit).
set -u
# PAIRMINING_JOBS, a whole number of 1 or more, decides alone.
case ${PAIRMINING_JOBS:-} in
  ''|*[!0-9]*|0) ;;
  *) echo "$PAIRMINING_JOBS"; exit 0 ;;
esac
count=$(nproc 2>/dev/null || echo 2)
quota=""
period=""
if [ -r /sys/fs/cgroup/cpu.max ]; then
  read -r quota period < /sys/fs/cgroup/cpu.max
elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ] && [ -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]; then
  quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
  period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
fi
# "max" (no quota), -1 (v1's no quota) and anything else but a whole number leave the count.
case $quota in
  ''|*[!0-9]*) ;;
  *)
    if [ "${period:-0}" -gt 0 ] 2>/dev/null; then
      allowed=$(( (quota + period - 1) / period ))
      [ "$allowed" -ge 1 ] || allowed=1
      [ "$allowed" -lt "$count" ] && count=$allowed
    fi
    ;;
esac
echo "$count"
