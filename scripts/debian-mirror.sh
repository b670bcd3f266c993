#!/bin/sh
# Prints the Debian archive this machine's apt already uses for its release
# (not the security archive), so the scripts that fetch from Debian follow the
# machine's own configuration instead of naming a mirror of their own.
#   debian-mirror.sh [SUITE]   SUITE defaults to this machine's release
set -eu
suite=${1:-$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")}
# apt's own view first; before any 'apt-get update' it lists nothing, so the
# source files themselves (one-line and deb822 forms) come next.
uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
  awk -v suite="$suite" '$2 == suite { print $1; exit }')
if [ -z "$uri" ]; then
  uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk -v suite="$suite" '$1 == "deb" {
      i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == suite) { print $i; exit } }')
fi
if [ -z "$uri" ]; then
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$suite" '
    function flush() { if (!done && deb && hit && first != "") { print first; done = 1; exit } deb = hit = 0; first = "" }
    /^[[:space:]]*$/ { flush(); next }
    tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
    tolower($1) == "uris:" { first = $2 }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
    END { flush() }')
fi
if [ -z "$uri" ]; then
  echo "debian-mirror: apt has no archive for '$suite' configured (name one in EGGFALL_MIRROR)" >&2
  exit 1
fi
echo "${uri%/}"
