#!/bin/sh
# Runs a web view test the way a desktop session would, but sealed off: its
# own X server, its own session bus, and HOME and XDG folders in a fresh
# temporary folder that is removed afterwards.
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/holmvik-e2e.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache"
export XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_STATE_HOME="$scratch/home/.local/state"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export GTK_A11Y=none
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- "$@"
