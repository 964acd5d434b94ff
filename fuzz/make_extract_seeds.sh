#!/bin/sh
# Makes the seed archives of the extraction fuzz target with 7-Zip: a few tiny archives of the
# shapes patches take (methods, folders, a file that replaces one, an empty file, Windows-made
# entries without a Unix mode). Run again only to change the seeds; they are committed.
set -eu
out="$(cd "$(dirname "$0")" && pwd)/corpus/archive_extract"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p tree/data/sub
printf 'MZ the new client\n' > tree/client.exe
printf 'a new file\n' > tree/data/sub/new.txt
printf 'replaced\n' > tree/data/keep.txt
: > tree/empty.txt
chmod 0755 tree/client.exe
mkdir -p out
(cd tree && 7zz a -bd -bso0 ../out/lzma2.7z client.exe data)
(cd tree && 7zz a -bd -bso0 -mx0 ../out/copy.7z data/sub/new.txt empty.txt)
(cd tree && 7zz a -bd -bso0 -m0=LZMA -mf=BCJ ../out/lzma_bcj.7z client.exe)
(cd tree && 7zz a -bd -bso0 -m0=Deflate -mtr- ../out/deflate_windows.7z data/keep.txt)
(cd tree && 7zz a -bd -bso0 -m0=BZip2 -mhc=off ../out/bzip2_plain_header.7z data)
rm -f "$out"/*.7z
cp out/*.7z "$out"/
ls -l "$out"
