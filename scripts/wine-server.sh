# Sourced after wine-env.sh: keeps one wineserver running for the build tree's prefix while the
# calling script runs, so that each program starts warm. A server that already runs is left alone;
# one started here ends with the script.
wine_server_started=0
if wineserver -p 60 2>/dev/null; then
    wine_server_started=1
fi
stop_wine_server() { [ "$wine_server_started" -eq 1 ] && wineserver -k 2>/dev/null || true; }
trap stop_wine_server EXIT
