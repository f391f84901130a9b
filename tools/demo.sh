#!/usr/bin/env bash
# The main job: installs what is needed, builds, installs the toolbar into a profile the way a
# user does (LumexoSetup.exe runs the installer package through the ".msi" association, makes
# the installed files readable for everyone and registers the broker's elevation policy), and
# starts the browser with the toolbar from the installed folder.
#
# With a display, setup shows the installer's wizard and lumexo-browser opens its window
# (Protected Mode unless LUMEXO_PROTECTED=no). Without one (or with LUMEXO_DEMO=headless),
# setup runs quietly and a headless script shows the toolbar: it prints the toolbar's controls
# and the module's about page in the browser, and saves screenshots into $LUMEXO_SCREENS
# (default: the profile's "screens" folder).
#
# The profile is $LUMEXO_HOME when set (kept), else a fresh folder that is removed afterwards.
# Remove the toolbar again with: build/bin/lumexo-msiexec /x {E8D2F195-47B6-4C0A-83FD-5A9C61E7B204}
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

headless=no
if [ "${LUMEXO_DEMO:-}" = "headless" ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
    headless=yes
fi

# The installer is installed: packages open with lumexo-msiexec.
"$bin/lumexo-msiexec" /regserver
# The browser is installed: its program is the local server of the browser's automation class,
# which the toolbar's registration starts to make the new toolbar visible.
"$bin/lumexo-reg" add 'HKCR\CLSID\{0002DF01-0000-0000-C000-000000000046}\LocalServer32' /ve /d "$bin/lumexo-browser" /f

# Setup: the wizard where there is a display, quietly where there is none.
if [ "$headless" = yes ]; then
    "$bin/LumexoSetup.exe" /quiet
else
    "$bin/LumexoSetup.exe"
fi
"$bin/lumexo-msiexec" /list
install_dir="$("$bin/lumexo-msiexec" /list | awk -F'\t' '$2 == "Lumexo Toolbar" { print $5 }')"
if [ -z "$install_dir" ]; then
    echo "demo: the toolbar was not installed" >&2
    exit 1
fi
echo "Installed into: $install_dir"
"$bin/lumexo-reg" query 'HKLM\Software\Microsoft\Internet Explorer\Toolbar'
"$bin/lumexo-reg" query 'HKLM\Software\Microsoft\Internet Explorer\Low Rights\ElevationPolicy\{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}'

mode_flag=()
if [ "${LUMEXO_PROTECTED:-yes}" = "no" ]; then mode_flag=(--no-protected-mode); fi

if [ "$headless" = no ]; then
    cd "$install_dir"
    exec "$bin/lumexo-browser" "${mode_flag[@]}" "file://$OLDPWD/tests/e2e/data/page.htm"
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
(cd "$install_dir" && "$bin/lumexo-browser" --headless --script "$script" "${mode_flag[@]}")
echo "Screenshots: $screens"
ls "$screens"
# In Protected Mode the toolbar kept its settings under the browser's writable key.
"$bin/lumexo-reg" query 'HKCU\Software\Microsoft\Internet Explorer\LowRegistry\Software\Orvane\Lumexo Toolbar for Microsoft Internet Explorer' /v FirstRun || true
