#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets: small diary files of every
# layout the store meets, a few stored rows, and small stored photos. Pages of 512 bytes keep the
# files small, so the fuzzer mutates what matters. Needs the sqlite3 shell
# and python3.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
db="$here/corpus/open_diary"
rows="$here/corpus/note_row"
photos="$here/corpus/stored_photo"
mkdir -p "$db" "$rows" "$photos"

schema="CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE);
CREATE TABLE observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE);
CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, date TEXT, observer_name TEXT,
  emotion_text TEXT, growth_text TEXT, learning_text TEXT, mood_low TEXT, mood_high TEXT%s, UNIQUE(user_id, date));"
notes="INSERT INTO users (name) VALUES ('하늘'), ('바다');
INSERT INTO observers (name) VALUES ('엄마');
INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high%s)
VALUES (1, '2025-02-14', '엄마', '기뻤다', '더 잘하자', '분수', '슬픈,,피곤한', '기쁜,행복한'%s),
       (1, '2025-02-01', '', '', '', '', '', ''%s),
       (2, '2024-12-31', '아빠', '눈', '', '', '', '차분한'%s);"

make() { # name, sql
  rm -f "$db/$1"
  printf '%s' "PRAGMA page_size = 512; $2" | sqlite3 "$db/$1"
}

make empty-diary "$(printf "$schema" ", photo_data BLOB")"
make diary "$(printf "$schema" ", photo_data BLOB") $(printf "$notes" ", photo_data" ", x'89504e470d0a1a0a'" ", NULL" ", zeroblob(700)")"
make old-layout "$(printf "$schema" "") $(printf "$notes" "" "" "" "")"
make extra-columns "$(printf "$schema" ", photo_data BLOB, weather TEXT") $(printf "$notes" ", weather" ", '맑음'" ", NULL" ", 3")"
make other-program "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO contacts (name) VALUES ('김');"
make utf16 "PRAGMA encoding = 'UTF-16le'; $(printf "$schema" ", photo_data BLOB") $(printf "$notes" ", photo_data" ", NULL" ", NULL" ", NULL")"
: > "$db/empty-file"

# Rows: a type byte (null, integer, real, UTF-8 text, blob, raw UTF-16) and its payload, per column.
text() { printf '\x03'; printf "\\x$(printf '%02x' "$(printf '%s' "$1" | wc -c)")"; printf '%s' "$1"; }
{ printf '\x01\x01\0\0\0\0\0\0\0\x01\x02\0\0\0\0\0\0\0'; text 2025-02-14; text 엄마; text a; text b; text c
  text '슬픈,,피곤한'; text '기쁜'; printf '\x04\x02\x89PNG\r\n\x1a\n'; } > "$rows/full-row"
{ printf '\x00\x00'; text 2025-01-01; } > "$rows/short-row"
{ printf '\x02\x01\x02\x03\x04\x05\x06\x07\x08\x05\x03\x00\xd8\x00\x41\x00\x2c'; } > "$rows/odd-types"
: > "$rows/empty"

# Stored photos: PNGs written row filter by row filter, of the kinds libspng
# reads and of some handed to the toolkit.
python3 - "$photos" <<'PY'
import os, struct, sys, zlib
out = sys.argv[1]
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
def png(width, height, channels, colour, filters, interlace=0, split=None, extra=b''):
    raw, previous = b'', bytes(width * channels)
    for y in range(height):
        row = bytes((x * 31 + y * 17 + c * 7) % 256 for x in range(width) for c in range(channels))
        kind = filters[y % len(filters)]
        filtered = bytearray([kind])
        for i in range(len(row)):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            filtered.append((row[i] - [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]) & 255)
        raw += bytes(filtered)
        previous = row
    data = zlib.compress(raw, 6)
    pieces = [data] if not split else [data[i:i + split] for i in range(0, len(data), split)]
    header = struct.pack('>IIBBBBB', width, height, 8, colour, 0, 0, interlace)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + extra
            + b''.join(chunk(b'IDAT', p) for p in pieces) + chunk(b'IEND', b''))
seeds = {
    'rgb-every-filter': png(7, 6, 3, 2, [0, 1, 2, 3, 4]),
    'rgba-every-filter': png(5, 5, 4, 6, [4, 3, 2, 1, 0]),
    'rgb-many-chunks': png(6, 4, 3, 2, [1, 4], split=9,
                           extra=chunk(b'tEXt', b'Comment\x00note') + chunk(b'pHYs', bytes.fromhex('00000b1300000b1301'))),
    'rgb-gamma': png(4, 4, 3, 2, [2], extra=chunk(b'gAMA', bytes.fromhex('0000b18f'))),
    'grey': png(6, 3, 1, 0, [1]),
    'interlace-flag': png(4, 4, 3, 2, [0], interlace=1),
    'not-a-picture': '도란일기'.encode(),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
PY
