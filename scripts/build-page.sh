#!/usr/bin/env bash
# Builds the page (ui/) into ui/dist, installing its npm modules first when the lockfile changed.
set -euo pipefail
cd "$(dirname "$0")/../ui"
stamp=node_modules/.dustwick-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json "$stamp"
fi
npm run --silent build
