#!/usr/bin/env bash
# Installs what is needed, builds, and shows the registry tool at work on a fresh profile.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh
export LUMEXO_HOME
LUMEXO_HOME="$(mktemp -d)"
trap 'rm -rf "$LUMEXO_HOME"' EXIT
reg=build/bin/lumexo-reg
key='HKCU\Software\Orvane\Lumexo Toolbar for Microsoft Internet Explorer'
set -x
"$reg" add "$key" /v ProxyTestPage /d "http://127.0.0.1:8080/test.htm" /f
"$reg" add "$key" /v ProxyTimeOut /t REG_DWORD /d 30 /f
"$reg" add "$key" /v ProxyList /t REG_MULTI_SZ /d '127.0.0.1:3128\0127.0.0.1:8118' /f
"$reg" query "$key"
"$reg" export "$key" "$LUMEXO_HOME/lumexo.reg"
"$reg" delete "$key" /f
"$reg" query "$key" || true
"$reg" import "$LUMEXO_HOME/lumexo.reg"
"$reg" query "$key" /v ProxyList
LUMEXO_INTEGRITY=low "$reg" add "$key" /v Blocked /d "low integrity" /f || true
LUMEXO_INTEGRITY=low "$reg" add 'HKCU\Software\Microsoft\Internet Explorer\LowRegistry\Demo' /v Allowed /d yes /f
"$reg" query 'HKCU\Software\Microsoft\Internet Explorer\LowRegistry' /s
