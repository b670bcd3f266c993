#!/bin/sh
# Writes a program's manual page from its own --help and --version, with
# help2man, compressed as Debian wants it.
# Usage: make-man.sh PROGRAM SECTION NAME INCLUDE OUT.gz
# help2man runs this script for the texts: it reads one usage line a form
# ("Usage:" and then "or:"), so a help that lists its forms under a
# "Usage:" heading has each form joined onto one line first.
set -eu
case "${1:-}" in
  --version) exec "$EGGFALL_MAN_PROGRAM" --version ;;
  --help)
    "$EGGFALL_MAN_PROGRAM" --help | awk '
      state == 0 && /^Usage:$/ { state = 1; next }
      state == 1 && /^  [^ ]/ {
        if (form != "") forms[++n] = form
        form = substr($0, 3)
        sub(/   +.*$/, "", form)  # a form with a note after it
        next
      }
      state == 1 && /^    / { sub(/^ +/, " "); form = form $0; next }
      state == 1 {
        if (form != "") forms[++n] = form
        for (i = 1; i <= n; i++) print (i == 1 ? "Usage: " : "  or:  ") forms[i]
        state = 2
      }
      { print }'
    exit 0
    ;;
esac
[ $# -eq 5 ] || { echo "usage: make-man.sh PROGRAM SECTION NAME INCLUDE OUT.gz" >&2; exit 2; }
EGGFALL_MAN_PROGRAM=$1
export EGGFALL_MAN_PROGRAM
page=$(help2man --no-info --section "$2" --name "$3" --include "$4" "$0")
printf '%s\n' "$page" | gzip -9n >"$5.tmp"
mv "$5.tmp" "$5"
