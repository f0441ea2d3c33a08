#!/usr/bin/env python3
"""Writes a HEIC whose primary picture is a grid of identical tiles, as phone
cameras code large photos: make_grid_heic.py TILE.heic OUT.heic WIDTH HEIGHT.
TILE.heic is a one-picture HEIC of the tile (libheif writes one); every tile of
the grid points to its coded bytes, so the file stays small."""
import struct, sys

def box(kind, body):
    return struct.pack('>I4s', 8 + len(body), kind) + body

def full_box(kind, version, flags, body):
    return box(kind, struct.pack('>I', (version << 24) | flags) + body)

def children(data, start, end):
    while start < end:
        size, kind = struct.unpack('>I4s', data[start:start + 8])
        yield kind, start, size
        start += size

tile_file, out, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
tile = open(tile_file, 'rb').read()
top = {kind: (at, size) for kind, at, size in children(tile, 0, len(tile))}
meta_at, meta_size = top[b'meta']
meta = {kind: (at, size) for kind, at, size in children(tile, meta_at + 12, meta_at + meta_size)}
iprp_at, iprp_size = meta[b'iprp']
ipco_at, ipco_size = dict((k, (a, s)) for k, a, s in children(tile, iprp_at + 8, iprp_at + iprp_size))[b'ipco']
props = {kind: tile[at:at + size] for kind, at, size in children(tile, ipco_at + 8, ipco_at + ipco_size)}
hvcc = props[b'hvcC']
tile_ispe = props[b'ispe']
tile_w, tile_h = struct.unpack('>II', tile_ispe[12:20])
mdat_at, mdat_size = top[b'mdat']
coded = tile[mdat_at + 8:mdat_at + mdat_size]

columns = (width + tile_w - 1) // tile_w
rows = (height + tile_h - 1) // tile_h
count = columns * rows
grid = struct.pack('>BBBBII', 0, 1, rows - 1, columns - 1, width, height)  # 32-bit sides
grid_ispe = full_box(b'ispe', 0, 0, struct.pack('>II', width, height))

items = [1] + [2 + i for i in range(count)]
infe = [full_box(b'infe', 2, 0, struct.pack('>HH4s', 1, 0, b'grid') + b'\0')]
infe += [full_box(b'infe', 2, 1, struct.pack('>HH4s', item, 0, b'hvc1') + b'\0') for item in items[1:]]
iinf = full_box(b'iinf', 0, 0, struct.pack('>H', len(infe)) + b''.join(infe))
iref = full_box(b'iref', 0, 0, box(b'dimg', struct.pack('>HH', 1, count) + b''.join(struct.pack('>H', i) for i in items[1:])))
ipco = box(b'ipco', hvcc + tile_ispe + grid_ispe)
# Properties are numbered from 1: hvcC (essential), the tile's ispe, the grid's ispe.
assoc = [struct.pack('>HB', 1, 1) + bytes([3])]
assoc += [struct.pack('>HB', item, 2) + bytes([0x81, 2]) for item in items[1:]]
ipma = full_box(b'ipma', 0, 0, struct.pack('>I', len(assoc)) + b''.join(assoc))
iprp = box(b'iprp', ipco + ipma)
hdlr = full_box(b'hdlr', 0, 0, struct.pack('>I4s', 0, b'pict') + b'\0' * 12 + b'\0')
pitm = full_box(b'pitm', 0, 0, struct.pack('>H', 1))
ftyp = box(b'ftyp', b'heic' + struct.pack('>I', 0) + b'mif1heic')

def iloc_for(mdat_data_start):
    # version 0, offset and length of 4 bytes, no base offset; one extent each.
    entries = [struct.pack('>HHHII', 1, 0, 1, mdat_data_start + len(coded), len(grid))]
    entries += [struct.pack('>HHHII', item, 0, 1, mdat_data_start, len(coded)) for item in items[1:]]
    return full_box(b'iloc', 0, 0, struct.pack('>BBH', 0x44, 0x00, len(entries)) + b''.join(entries))

size_without_iloc = len(ftyp) + 12 + len(hdlr) + len(pitm) + len(iinf) + len(iref) + len(iprp)
iloc_size = len(iloc_for(0))
mdat_data_start = size_without_iloc + iloc_size + 8
meta = full_box(b'meta', 0, 0, hdlr + pitm + iloc_for(mdat_data_start) + iinf + iref + iprp)
out_bytes = ftyp + meta + box(b'mdat', coded + grid)
assert len(ftyp) + len(meta) + 8 == mdat_data_start
open(out, 'wb').write(out_bytes)
