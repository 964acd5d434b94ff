#!/bin/sh
# Peak resident memory of zorv-update on an archive swapped under an old signature: 300 MiB that
# decode with a 256 MiB LZMA dictionary, served with a stall of 8 s after its first 2 MiB. The
# signature is found wrong once the download is whole; nothing may be decoded before that.
#
#   bench/unchecked_archive_memory.sh BUILD [WORK]     (prints the peak RSS and what was staged)
set -e
BUILD=$(cd "$1" && pwd)
WORK=${2:-/tmp/zorv-unchecked-bench}
HERE=$(cd "$(dirname "$0")" && pwd)
PUBLISH=$BUILD/tools/zorv-publish
UPDATE=$BUILD/tools/zorv-update
mkdir -p "$WORK"
cd "$WORK"
rm -rf site game small key.txt pub.txt
if [ ! -f big.7z ]; then
    mkdir -p big/data
    python3 -c "
import os
with open('big/data/big.bin', 'wb') as f:
    f.write(os.urandom(8 << 20))
    block = os.urandom(1 << 20)
    for _ in range(292):
        f.write(block)"
    (cd big && 7zz a -bso0 -bsp0 -mx1 -md=256m ../big.7z data)
    rm -rf big
fi
mkdir -p small/data game
echo small > small/data/big.bin
"$PUBLISH" keygen key.txt > pub.txt 2>/dev/null
"$PUBLISH" init site > /dev/null
(cd small && 7zz a -bso0 -bsp0 ../site/Launcher/dat/patch1.7z data)
printf '"patch1.7z"\r\n' > site/Launcher/vsl.evp
echo item > item.csv
"$PUBLISH" server site --name S1 --item-table item.csv --arg s1 > /dev/null
"$PUBLISH" sign site --key key.txt > /dev/null
cp big.7z site/Launcher/dat/patch1.7z  # the old signature stays

python3 "$HERE/../tests/http_test_server.py" --root site > server.out &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT
sleep 1
PORT=$(awk 'NR == 1 {print $2}' server.out)
curl -s -X POST -d '{"/Launcher/dat/patch1.7z": {"stall_after": 2097152, "stall_seconds": 8}}' \
    "http://127.0.0.1:$PORT/__rules"
/usr/bin/time -f "%M" -o rss.txt "$UPDATE" --dir game --server 1 --no-launch \
    --base-url "http://127.0.0.1:$PORT" --public-key "$(head -1 pub.txt)" > update.out 2>&1 || true
echo "peak resident memory: $(($(tail -1 rss.txt) / 1024)) MiB (limit 160 MiB)"
echo "left in the game folder: $(find game -mindepth 1 | wc -l) entries, $(du -sk game | cut -f1) KiB"
tail -1 update.out
