#!/usr/bin/env bash
# The main job: installs what is needed, builds, installs the toolbar into a profile (the module
# and the broker in a folder of their own), registers it with lumexo-regsvr and the broker's
# elevation policy, and starts the browser with the toolbar.
#
# With a display, lumexo-browser opens its window (Protected Mode unless LUMEXO_PROTECTED=no).
# Without one (or with LUMEXO_DEMO=headless), a headless script shows the toolbar: it prints
# the toolbar's controls and the module's about page in the browser, and saves screenshots
# into $LUMEXO_SCREENS (default: the profile's "screens" folder).
#
# The profile is $LUMEXO_HOME when set (kept), else a fresh folder that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh

bin="$PWD/build/bin"
if [ -z "${LUMEXO_HOME:-}" ]; then
    LUMEXO_HOME="$(mktemp -d)"
    trap 'rm -rf "$LUMEXO_HOME"' EXIT
fi
export LUMEXO_HOME
screens="${LUMEXO_SCREENS:-$LUMEXO_HOME/screens}"
mkdir -p "$screens"

# Install: the module and the broker side by side, as setup places them.
install_dir="$LUMEXO_HOME/Program Files/Lumexo"
mkdir -p "$install_dir"
cp "$bin/Lumexo.dll" "$bin/LumexoHelper.exe" "$install_dir/"

# The browser is installed: its program is the local server of the browser's automation class,
# which the toolbar's registration starts to make the new toolbar visible.
"$bin/lumexo-reg" add 'HKCR\CLSID\{0002DF01-0000-0000-C000-000000000046}\LocalServer32' /ve /d "$bin/lumexo-browser" /f
# Register the toolbar, then the broker's elevation policy (medium integrity without asking).
"$bin/lumexo-regsvr" "$install_dir/Lumexo.dll"
policy='HKLM\Software\Microsoft\Internet Explorer\Low Rights\ElevationPolicy\{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}'
"$bin/lumexo-reg" add "$policy" /v AppPath /d "$install_dir" /f
"$bin/lumexo-reg" add "$policy" /v AppName /d LumexoHelper.exe /f
"$bin/lumexo-reg" add "$policy" /v Policy /t REG_DWORD /d 3 /f
"$bin/lumexo-reg" query 'HKLM\Software\Microsoft\Internet Explorer\Toolbar'

mode_flag=()
if [ "${LUMEXO_PROTECTED:-yes}" = "no" ]; then mode_flag=(--no-protected-mode); fi

if [ "${LUMEXO_DEMO:-}" != "headless" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$bin/lumexo-browser" "${mode_flag[@]}" "file://$PWD/tests/e2e/data/page.htm"
fi

script="$LUMEXO_HOME/demo-script.txt"
cat > "$script" <<SCRIPT
# The toolbar in a browser window, without a display.
navigate "file://$PWD/tests/e2e/data/page.htm"
dump-toolbar
screenshot "$screens/toolbar.png"
navigate "res://$install_dir/Lumexo.dll/about.htm"
dump-page
screenshot "$screens/about-page.png"
new-window
dump-toolbar
screenshot "$screens/second-window.png"
close-window
quit
SCRIPT
"$bin/lumexo-browser" --headless --script "$script" "${mode_flag[@]}"
echo "Screenshots: $screens"
ls "$screens"
# In Protected Mode the toolbar kept its settings under the browser's writable key.
"$bin/lumexo-reg" query 'HKCU\Software\Microsoft\Internet Explorer\LowRegistry\Software\Orvane\Lumexo Toolbar for Microsoft Internet Explorer' /v FirstRun || true
