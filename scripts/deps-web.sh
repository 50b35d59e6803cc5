#!/usr/bin/env bash
# Installs the npm packages of the API page and its tests into web/node_modules with `npm ci`,
# exactly as web/package-lock.json pins them: js-md5 (bundled into the page), @redocly/cli (lints
# the OpenAPI document) and playwright-core (drives Debian's Chromium; it downloads no browser).
# Does nothing when they are installed from the same lock file already. scripts/deps.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/../web"

stamp=node_modules/.installed-package-lock.json
if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then
  exit 0
fi
command -v npm >/dev/null 2>&1 || { echo "deps-web: npm is not installed" >&2; exit 1; }
echo "deps: npm ci in web/ (js-md5, @redocly/cli, playwright-core)"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
