#!/bin/sh
# Copies the built bundles where hosts look for them and says where each one went.
set -eu
artefacts="$1"
install_bundle() {  # $1 = built bundle, $2 = destination folder
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed $(basename "$1") into $2"
}
install_bundle "$artefacts/VST3/ZEPHIN.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/ZEPHIN.lv2" "$HOME/.lv2"
echo "Standalone app: $(cd "$artefacts/Standalone" && pwd)/ZEPHIN"
