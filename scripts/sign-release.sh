#!/usr/bin/env bash
# Signs a release file for the updater with minisign. The trusted comment names the release's
# version ("version:0.2.0"): the signature covers it together with the file, and the updater
# installs a file only as the version its signature names, so an older signed release cannot be
# offered as a newer one.
#
#   scripts/sign-release.sh FILE [VERSION]
#
# Writes FILE.minisig and prints its Base64 text, the "signature" of FILE's entry in the update
# description. VERSION defaults to the project's version in CMakeLists.txt. MINISIGN_KEY names
# the secret key (default: minisign's own, ~/.minisign/minisign.key); minisign asks for the key's
# password when it has one. MINISIGN_PUB, when set, names the public key to check the result with.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: scripts/sign-release.sh FILE [VERSION]" >&2
    exit 2
fi
file="$1"
if [ ! -f "$file" ]; then
    echo "sign-release.sh: $file is not a file" >&2
    exit 1
fi
if [ $# -eq 2 ]; then
    version="$2"
else
    version="$(sed -n 's/^project(Dustwick VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")"
fi
# The updater compares versions as semantic versions and the comment's fields are separated by
# blanks: a version it could not read would make a signature it always refuses.
number='(0|[1-9][0-9]*)'
identifiers='[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*'
if ! [[ "$version" =~ ^$number\.$number\.$number(-$identifiers)?(\+$identifiers)?$ ]]; then
    echo "sign-release.sh: '$version' is not a semantic version such as 0.2.0" >&2
    exit 1
fi
if ! command -v minisign >/dev/null; then
    echo "sign-release.sh: minisign is missing (Debian package minisign)" >&2
    exit 1
fi

key_args=()
if [ -n "${MINISIGN_KEY:-}" ]; then
    key_args=(-s "$MINISIGN_KEY")
fi
# minisign's own messages go to stderr, so stdout carries the signature text alone.
minisign -S "${key_args[@]}" -m "$file" -x "$file.minisig" -t "version:$version" >&2
if [ -n "${MINISIGN_PUB:-}" ]; then
    minisign -V -q -p "$MINISIGN_PUB" -m "$file" -x "$file.minisig" >&2
fi
base64 -w0 "$file.minisig"
echo
