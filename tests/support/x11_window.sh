# Sourced by the tests that run on a real X server.

# find_window PATTERN [xdotool search options...]: prints the id of the first window whose name
# matches PATTERN, waiting up to 30 s for it. Windows come and go while a program starts, and a
# search that meets one already gone fails at once (xdotool's --sync gives up on that error
# too), so the search is simply repeated.
find_window() {
    local pattern=$1 id
    shift
    for _ in $(seq 150); do
        id=$(xdotool search "$@" --name "$pattern" 2>/dev/null | head -n1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
