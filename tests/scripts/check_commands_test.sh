#!/usr/bin/env bash
# The command check on a small tree of its own: it finds the commands of
# shell scripts (substitutions, pipes, wrappers, functions that run their
# arguments, "bash -c" texts, a variable in front), Makefile recipes, CMake
# COMMAND lines and C++ process launches (by name, or by a path in the
# system's folders), and leaves out what only looks like
# a command (comments, quoted text, array items, case patterns, heredocs, the
# project's own programs, addresses). Against an install script that lists
# one package it names the missing command and the installed command whose
# package that script does not install.
# usage: check_commands_test.sh SOURCE_DIR
set -euo pipefail
src="$(cd "$1" && pwd)"
check="$src/scripts/check-commands.py"
fixture="$src/tests/fixtures/commands"
fail() { echo "check_commands_test: $*" >&2; exit 1; }

listing=$(python3 "$check" --list "$fixture")
diff <(cut -f1 <<<"$listing") "$fixture/expected.txt" >&2 ||
  fail "collected commands differ from expected.txt (< found, > expected)"

# Where each command was found: the Makefile's $(shell), a C++ popen text.
grep -qx $'nproc\tMakefile' <<<"$listing" || fail "nproc not traced to the Makefile"
grep -qx $'head\ttests/launch.cpp' <<<"$listing" || fail "head not traced to the popen text"

set +e
report=$(python3 "$check" --install-script "$fixture/install.sh" "$fixture" 2>&1)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a tree with missing commands passed the check (status $rc): $report"
grep -q "glx-absent-tool: not installed (called by scripts/run.sh)" <<<"$report" ||
  fail "the missing command is not named: $report"
grep -q "/usr/sbin/glx-absent-proxy: not installed (called by tests/launch.cpp)" <<<"$report" ||
  fail "the missing program named by its path is not named: $report"
grep -q "xdotool: comes from the Debian package xdotool, which install.sh does not install" <<<"$report" ||
  fail "the unlisted package is not named: $report"
grep -q "^check-commands: sort:" <<<"$report" && fail "sort (coreutils, listed) was reported: $report"
echo "check_commands_test: commands collected and checked as expected"
