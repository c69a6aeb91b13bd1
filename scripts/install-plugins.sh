#!/usr/bin/env bash
# Installs built plug-ins for the current user, as an installer would: the
# VST 2, VST3 and LV2 plug-ins go into ~/.vst, ~/.vst3 and ~/.lv2, and the
# default presets folder is created (the plug-in itself never creates it, so
# without it a new user's first preset save has nowhere to go).
#   scripts/install-plugins.sh ARTEFACTS_DIR
# ARTEFACTS_DIR is the build's Kalvo_artefacts/Release folder.
set -euo pipefail
artefacts=$1

mkdir -p "$HOME/.vst" "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Kalvo.vst3" "$HOME/.lv2/Kalvo.lv2"
cp "$artefacts/VST/Kalvo.so" "$HOME/.vst/Kalvo.so"
cp -R "$artefacts/VST3/Kalvo.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Kalvo.lv2" "$HOME/.lv2/"
echo "Installed Kalvo into $HOME/.vst, $HOME/.vst3 and $HOME/.lv2"

# The user's documents folder as the plug-in finds it: the first
# XDG_DOCUMENTS_DIR line of ~/.config/user-dirs.dirs that names an existing
# folder ($HOME expanded, quotes removed), else ~/Documents.
documents_folder() {
    local dirs=$HOME/.config/user-dirs.dirs line value

    if [ -f "$dirs" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            line=${line#"${line%%[![:space:]]*}"}

            case $line in
                XDG_DOCUMENTS_DIR*=*)
                    value=${line//\$HOME/$HOME}
                    value=${value#*=}
                    value=${value#"${value%%[![:space:]]*}"}
                    value=${value%"${value##*[![:space:]]}"}
                    value=${value#[\"\']}
                    value=${value%[\"\']}

                    if [ -d "$value" ]; then
                        echo "$value"
                        return
                    fi
                    ;;
            esac
        done <"$dirs"
    fi

    echo "$HOME/Documents"
}

presets="$(documents_folder)/Orvik/Kalvo"
mkdir -p "$presets"
echo "Presets folder: $presets"
