#!/usr/bin/env bash
# scripts/install-plugins.sh, for new users with scratch home folders: it puts
# the three plug-ins into the user's plug-in folders and creates the default
# presets folder where the plug-in looks for it (the XDG documents folder when
# ~/.config/user-dirs.dirs names an existing one, else ~/Documents), and a
# second install keeps the presets already there.
#   tests/host/install_plugins_test.sh scripts/install-plugins.sh
set -euo pipefail
install=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Stand-ins for the built plug-ins: the script only copies them.
artefacts=$scratch/artefacts
mkdir -p "$artefacts/VST" "$artefacts/VST3/Kalvo.vst3/Contents" "$artefacts/LV2/Kalvo.lv2"
echo vst2 >"$artefacts/VST/Kalvo.so"
echo vst3 >"$artefacts/VST3/Kalvo.vst3/Contents/module"
echo lv2 >"$artefacts/LV2/Kalvo.lv2/manifest.ttl"

fail() {
    echo "FAIL ($case_name): $*"
    exit 1
}

# new_home NAME [user-dirs.dirs line]: a fresh home folder, HOME set to it.
new_home() {
    case_name=$1
    export HOME=$scratch/$1
    mkdir -p "$HOME"

    if [ $# -gt 1 ]; then
        mkdir -p "$HOME/.config"
        printf '%s\n' "XDG_DESKTOP_DIR=\"\$HOME/Desktop\"" "$2" >"$HOME/.config/user-dirs.dirs"
    fi
}

run_install() {
    "$install" "$artefacts" >"$scratch/out.txt" || fail "install failed: $(cat "$scratch/out.txt")"
}

new_home plain
run_install
for f in .vst/Kalvo.so .vst3/Kalvo.vst3/Contents/module .lv2/Kalvo.lv2/manifest.ttl; do
    [ -f "$HOME/$f" ] || fail "missing $f"
done
[ -d "$HOME/Documents/Orvik/Kalvo" ] || fail "no presets folder in $HOME/Documents"
grep -qF "Presets folder: $HOME/Documents/Orvik/Kalvo" "$scratch/out.txt" || fail "the folder is not reported"

# A second install keeps the user's presets.
echo preset >"$HOME/Documents/Orvik/Kalvo/kick.kalvopatch"
run_install
[ -f "$HOME/Documents/Orvik/Kalvo/kick.kalvopatch" ] || fail "a preset was lost"

new_home xdg "  XDG_DOCUMENTS_DIR=\"\$HOME/Dokumente\""
mkdir -p "$HOME/Dokumente"
run_install
[ -d "$HOME/Dokumente/Orvik/Kalvo" ] || fail "no presets folder in the XDG documents folder"
[ ! -e "$HOME/Documents" ] || fail "$HOME/Documents was made as well"

new_home xdg_missing "XDG_DOCUMENTS_DIR='\$HOME/Gone'"
run_install
[ -d "$HOME/Documents/Orvik/Kalvo" ] || fail "no presets folder in $HOME/Documents when the XDG folder is missing"
[ ! -e "$HOME/Gone" ] || fail "the missing XDG folder was made"

new_home spaces "XDG_DOCUMENTS_DIR=\"\$HOME/My Documents\""
mkdir -p "$HOME/My Documents"
run_install
[ -d "$HOME/My Documents/Orvik/Kalvo" ] || fail "no presets folder in a documents folder with a space"

echo "install: plug-ins and presets folder in place for 4 kinds of home folder"
