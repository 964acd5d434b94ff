#!/bin/sh
# Peak resident memory when names are deep rather than many (the name checks must hold memory
# in proportion to the bytes of the names, not to their depth times their length):
#   signed    zorv-update on an archive of ENTRIES small files, each 1990 folders deep on a chain
#             of its own (a packed header of a few KB), swapped under an old signature and
#             served with a stall of 8 s after its first 2 MiB: refused once the signature is
#             found wrong
#   unsigned  the same archive on a site without keys: refused with its reason (deeper than the
#             system makes folders)
#   installed 100 such files 999 folders deep on a site without keys: installed
#   manifest  zorv-bench parsing a manifest of 300 folders 2000 deep (1.2 MB)
#
#   bench/deep_names_memory.sh BUILD [ENTRIES [WORK]]      (ENTRIES 800 unless given)
set -e
BUILD=$(cd "$1" && pwd)
ENTRIES=${2:-800}
WORK=${3:-/tmp/zorv-deep-names-bench}
HERE=$(cd "$(dirname "$0")" && pwd)
PUBLISH=$BUILD/tools/zorv-publish
UPDATE=$BUILD/tools/zorv-update
mkdir -p "$WORK"
cd "$WORK"
rm -rf site game small key.txt pub.txt deep.7z deep999.7z
python3 "$HERE/deep_names.py" archive deep.7z "$ENTRIES"
python3 "$HERE/deep_names.py" archive deep999.7z 100 999
python3 "$HERE/deep_names.py" manifest deep.manifest

SERVER=
trap 'test -n "$SERVER" && kill $SERVER 2>/dev/null' EXIT

# A site with patch1.7z, signed when $1 is "signed", then archive $2 in its place.
serve() {
    [ -n "$SERVER" ] && kill $SERVER && wait $SERVER 2>/dev/null || true
    rm -rf site game small
    mkdir -p small/data game
    echo small > small/data/small.bin
    "$PUBLISH" init site > /dev/null
    (cd small && 7zz a -bso0 -bsp0 ../site/Launcher/dat/patch1.7z data)
    printf '"patch1.7z"\r\n' > site/Launcher/vsl.evp
    echo item > item.csv
    "$PUBLISH" server site --name S1 --item-table item.csv --arg s1 > /dev/null
    if [ "$1" = signed ]; then
        "$PUBLISH" keygen key.txt > pub.txt 2>/dev/null
        "$PUBLISH" sign site --key key.txt svl.evp ipl.evp vsl.evp dat/item_s1.7z \
            dat/patch1.7z > /dev/null
    fi
    cp "$2" site/Launcher/dat/patch1.7z  # an old signature stays, when there is one
    python3 "$HERE/../tests/http_test_server.py" --root site > server.out &
    SERVER=$!
    sleep 1
    PORT=$(awk 'NR == 1 {print $2}' server.out)
    curl -s -X POST -d '{"/Launcher/dat/patch1.7z": {"stall_after": 2097152, "stall_seconds": 8}}' \
        "http://127.0.0.1:$PORT/__rules"
}

# Runs zorv-update with "$@" and prints its peak memory and its last line.
update() {
    /usr/bin/time -f "%M %e" -o rss.txt "$UPDATE" --dir game --server 1 --no-launch \
        --base-url "http://127.0.0.1:$PORT" "$@" > update.out 2>&1 || true
    set -- $(tail -1 rss.txt)
    echo "  peak resident memory $(($1 / 1024)) MiB, $2 s (limit 256 MiB)"
    echo "  left in the game folder: $(find game -mindepth 1 -maxdepth 1 | wc -l) entries"
    echo "  $(tail -1 update.out | sed 's|\(a/\)\{20,\}|a/.../|g' | cut -c1-200)"
}

echo "signed, $ENTRIES entries 1990 deep, swapped under an old signature:"
serve signed deep.7z
update --public-key "$(head -1 pub.txt)"
echo "unsigned, the same archive:"
serve unsigned deep.7z
update
echo "unsigned, 100 entries 999 deep:"
serve unsigned deep999.7z
update
echo "manifest of 300 folders 2000 deep:"
/usr/bin/time -f "%M %e" -o rss.txt "$BUILD/bench/zorv-bench" manifest deep.manifest > parse.out 2>&1 ||
    true
set -- $(tail -1 rss.txt)
echo "  peak resident memory $(($1 / 1024)) MiB, $2 s (limit 256 MiB); $(cut -c1-200 parse.out)"
