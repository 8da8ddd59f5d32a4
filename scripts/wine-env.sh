# Sourced: the environment of every Wine call of this build tree.
# Expects $build to name the build directory.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY
