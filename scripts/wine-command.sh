#!/usr/bin/env bash
# Sourced by the scripts that start Wine: vn_wine runs wine, and vn_no_aslr prefixes Wine's other tools.
#
# Debian's Wine runs without its preloader, so the host places each Wine process's heap at random in a
# range that holds the address Wine maps its shared user data at; about one start in a few thousand then
# ends at once with c0000018 ("failed to map the shared user data"), whatever the program. With address
# randomisation off for Wine's processes (the ones they start inherit it), the heap always begins right
# after the loader. Where the host refuses that, Wine runs as it is.
vn_no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then vn_no_aslr=(setarch "$(uname -m)" -R); fi
vn_wine() { "${vn_no_aslr[@]}" wine "$@"; }
