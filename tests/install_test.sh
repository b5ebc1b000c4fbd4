#!/usr/bin/env bash
# Installs the build into a scratch prefix: both programs land in bin/ and run, both manual
# pages land in share/man/man1/ and format without a warning.
# Usage: install_test.sh BUILD_DIR VERSION
set -u
build_dir=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

cmake --install "$build_dir" --prefix "$prefix" > "$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install"; exit 1; }
rm -f "$prefix.log"
for prog in pairmerge pairsift; do
  [ -x "$prefix/bin/$prog" ] || fail "bin/$prog not installed"
  "$prefix/bin/$prog" --version | grep -q "^$prog " || fail "installed $prog does not run"
  page=$prefix/share/man/man1/$prog.1
  [ -f "$page" ] || { fail "share/man/man1/$prog.1 not installed"; continue; }
  grep -q "^\.TH .*\"pairmining $version\"" "$page" || fail "$prog.1 does not carry version $version"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$prog.1: $warnings"
  text=$(groff -man -Tascii -P-bcou "$page")
  if command -v man > /dev/null 2>&1; then
    MANWIDTH=80 man -l "$page" > /dev/null 2>&1 || fail "man -l $prog.1"
  fi
  for word in NAME SYNOPSIS OPTIONS --tsv --html "HTML REPORT" --quiet --progress --names "RESULT TABLE"; do
    grep -qF -- "$word" <<< "$text" || fail "$prog.1 does not mention $word"
  done
done
grep -qF -- "--classes" <<< "$(groff -man -Tascii -P-bcou "$prefix/share/man/man1/pairmerge.1")" ||
  fail "pairmerge.1 does not mention --classes"
for word in --format=baskets --format=onehot --separator --left --write-numbered "INPUT FORMATS"; do
  grep -qF -- "$word" <<< "$(groff -man -Tascii -P-bcou "$prefix/share/man/man1/pairsift.1")" ||
    fail "pairsift.1 does not mention $word"
done
exit $failed
