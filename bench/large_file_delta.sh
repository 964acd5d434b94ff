#!/bin/sh
# An update of a file too large for one delta window: 1.5 GiB of data in which version 2 inserts
# 1 MiB at 700 MiB and rewrites 4 KiB near the end. zorv-publish writes its delta in segments; the
# player rebuilds it from the file it has. Prints the bytes fetched against the bytes that are new
# (limit 1.2x plus 2 MiB), the peak resident memory of the update (limit 1 GiB) and its time.
#
#   bench/large_file_delta.sh BUILD [WORK]      (WORK needs about 7 GiB free)
set -e
BUILD=$(cd "$1" && pwd)
WORK=${2:-/tmp/zorv-large-delta-bench}
HERE=$(cd "$(dirname "$0")" && pwd)
PUBLISH=$BUILD/tools/zorv-publish
UPDATE=$BUILD/tools/zorv-update
mkdir -p "$WORK"
cd "$WORK"
rm -rf site game v1 v2 empty
mkdir -p v1/data v2/data empty game
python3 - <<'PY'
import os
mib = 1 << 20
with open("v1/data/huge.pak", "wb") as f:
    for i in range(1536):
        f.write(os.urandom(mib))
with open("v1/data/huge.pak", "rb") as src, open("v2/data/huge.pak", "wb") as dst:
    for i in range(1536):
        block = src.read(mib)
        if i == 700:
            dst.write(os.urandom(mib))          # inserted
        if i == 1500:
            block = block[:1000] + os.urandom(4096) + block[5096:]  # rewritten
        dst.write(block)
PY
echo item > item.csv
"$PUBLISH" init site > /dev/null
"$PUBLISH" version site --from empty --to v1 > /dev/null
start=$(date +%s.%N)
"$PUBLISH" version site --from v1 --to v2 | grep "archive in"
publish=$(echo "$(date +%s.%N) - $start" | bc)
"$PUBLISH" server site --name S1 --item-table item.csv --arg s1 > /dev/null
rm -f site/Launcher/dat/patch*.7z  # only the delivery data is used; spare the disk

python3 "$HERE/../tests/http_test_server.py" --root site > server.out &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT
sleep 1
PORT=$(awk 'NR == 1 {print $2}' server.out)
BASE="http://127.0.0.1:$PORT"
# Version 1 in place, as a player has it.
mkdir -p game/data && cp v1/data/huge.pak game/data/ && printf 1 > game/game.ver
curl -s -X POST "$BASE/__reset" > /dev/null  # the request log starts here
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o rss.txt "$UPDATE" --dir game --server 1 --no-launch --base-url "$BASE" \
    > update.out 2>&1
took=$(echo "$(date +%s.%N) - $start" | bc)
cmp -s game/data/huge.pak v2/data/huge.pak && echo "the file is version 2, byte for byte"
fetched=$(curl -s "$BASE/__log" | python3 -c "
import json, sys
print(sum(r.get('sent', 0) for r in json.load(sys.stdin)))")
new=$((1048576 + 4096))
echo "fetched $fetched bytes for $new new: $(echo "scale=3; $fetched / $new" | bc)x (limit 1.2x + 2 MiB)"
echo "peak resident memory: $(($(tail -1 rss.txt) / 1024)) MiB (limit 1024 MiB)"
echo "update $took s; publishing version 2 $publish s"
