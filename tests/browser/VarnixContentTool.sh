#!/usr/bin/env bash
# VarnixContent from outside: build an archive from a folder, mount it, list it, read a file back
# through the content file system in a later process, scan it and a folder into the index, and
# read the index with the sqlite3 shell.
set -euo pipefail
tool=$1
sample=$2
probe=${3:-}
player=${4:-}
phrase=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VARNIX_HOME="$work/home"
mkdir -p "$work/src/Sub" "$work/loose"
cp "$sample" "$work/src/tone.wav"
printf 'hello\n' > "$work/src/Sub/note.txt"
cp "$sample" "$work/loose/kick.wav"
guid=0C2F6B4E1D2A4B7C9E115A6B7C8D9E0F
built=$("$tool" build "$work/src" "$work/out.vxb" --name "Tone Set" --short Tone \
        --guid "{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}" --manufacturer Quillmark)
grep -qx "Archive Export successfully!" <<<"$built"
mounted=$("$tool" mount "$work/out.vxb")
grep -qx "mounted $guid" <<<"$mounted"
grep -qx "ShortName: Tone" <<<"$mounted"
# A file cut short is not mounted, and the tool says why.
head -c 100 "$work/out.vxb" > "$work/cut.vxb"
if "$tool" mount "$work/cut.vxb" 2> "$work/cut.err"; then exit 1; fi
grep -q "^cannot mount $work/cut.vxb: .*cut short" "$work/cut.err"
listing=$("$tool" list "archive://$guid")
grep -q "^tone.wav" <<<"$listing"
grep -qx "Sub/" <<<"$listing"
"$tool" cat "archive://$guid/tone.wav" | cmp - "$sample"
"$tool" scan "$work/loose" "archive://$guid/" | grep -q "rows$"
# A folder that is not there is named in the tool's message, and the scan ends (a cap far beyond a
# normal run only ends one that would hang).
missing=$(timeout 120 "$tool" scan "$work/nowhere")
grep -qx "The Folder $work/nowhere" <<<"$missing"
grep -qx " does not exist." <<<"$missing"
index=$("$tool" index)
[ -f "$index" ]
sqlite3 "$index" '.schema' | grep -q "CREATE TABLE fileTypes (ext TEXT, code INTEGER);"
rows=$(sqlite3 "$index" 'select path, folder from files order by path')
grep -qx "$work/loose/kick.wav|0" <<<"$rows"
grep -qx "archive://$guid/tone.wav|0" <<<"$rows"
# The instrument itself streams the sample out of the archive, found again through the cache.
if [ -n "$probe" ]; then
  rendered=$("$probe" "$player" --program "archive://$guid/tone.wav" --midi "$phrase" --out "$work/p.wav")
  grep -q "program archive://$guid/tone.wav loaded" <<<"$rendered"
  grep -Eq "peak 0\.[0-9]*[1-9]" <<<"$rendered"
fi
echo "VarnixContent: built, mounted, listed, read back, scanned and indexed"
