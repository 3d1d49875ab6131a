#!/usr/bin/env python3
"""Writes tiny.ttf: a TrueType font of four glyphs (.notdef, I, o, V) without a capital M, with a
cap height of 700 in its OS/2 table, a cell (Windows ascent + descent) of 1000 units and one
kerning pair (I, V) of -100. The text tests and the font fuzz corpus use it."""
import struct
import sys

UPEM = 1000


def glyph(contours):
    """contours: lists of (x, y, on_curve)."""
    if not contours:
        return b''
    pts = [p for c in contours for p in c]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    out = struct.pack('>hhhhh', len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack('>H', end)
    out += struct.pack('>H', 0)  # no instructions
    out += bytes(1 if p[2] else 0 for p in pts)
    x = y = 0
    dx, dy = b'', b''
    for p in pts:
        dx += struct.pack('>h', p[0] - x)
        dy += struct.pack('>h', p[1] - y)
        x, y = p[0], p[1]
    out += dx + dy
    return out + b'\0' * (-len(out) % 4)


glyphs = [
    ('.notdef', None, [], 500),
    ('I', ord('I'), [[(100, 0, 1), (100, 700, 1), (200, 700, 1), (200, 0, 1)]], 300),
    ('o', ord('o'), [
        [(250, 0, 1), (50, 0, 0), (50, 250, 1), (50, 500, 0), (250, 500, 1), (450, 500, 0), (450, 250, 1),
         (450, 0, 0)],
        [(250, 100, 1), (350, 100, 0), (350, 250, 1), (350, 400, 0), (250, 400, 1), (150, 400, 0), (150, 250, 1),
         (150, 100, 0)]], 500),
    ('V', ord('V'), [[(0, 700, 1), (120, 700, 1), (300, 120, 1), (480, 700, 1), (600, 700, 1), (360, 0, 1),
                      (240, 0, 1)]], 600),
]

glyf, loca = b'', []
for _, _, contours, _ in glyphs:
    loca.append(len(glyf) // 2)
    glyf += glyph(contours)
loca.append(len(glyf) // 2)
n = len(glyphs)

head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, UPEM, 0, 0,
                   0, 0, 600, 700, 0, 8, 2, 0, 0)
hhea = struct.pack('>IhhhHhhhhhhhhhhhH', 0x00010000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, n)
maxp = struct.pack('>IHHHHHHHHHHHHHH', 0x00010000, n, 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
os2 = struct.pack('>HhHHH', 2, 450, 400, 5, 0) + struct.pack('>10h', *([0] * 10)) + struct.pack('>h', 0) \
    + bytes(10) + bytes(16) + b'TEST' + struct.pack('>HHHhhhHH', 0x40, 0x49, 0x76, 800, -200, 0, 800, 200) \
    + bytes(8) + struct.pack('>hhHHH', 500, 700, 0, 32, 1)
assert len(os2) == 96
# Left side bearings equal each glyph's xMin, as TrueType requires.
hmtx = b''.join(struct.pack('>Hh', adv, min((p[0] for c in contours for p in c), default=0))
                for _, _, contours, adv in glyphs)
loca_t = b''.join(struct.pack('>H', v) for v in loca)

# cmap: format 4, one segment per character and the closing one.
chars = sorted((code, gid) for gid, (_, code, _, _) in enumerate(glyphs) if code is not None)
segs = [(c, c, (g - c) & 0xFFFF) for c, g in chars] + [(0xFFFF, 0xFFFF, 1)]
segx2 = 2 * len(segs)
sub = struct.pack('>HHHHHHH', 4, 16 + 8 * len(segs), 0, segx2, 8, 2, segx2 - 8)
sub += b''.join(struct.pack('>H', s[1]) for s in segs) + b'\0\0'
sub += b''.join(struct.pack('>H', s[0]) for s in segs)
sub += b''.join(struct.pack('>H', s[2]) for s in segs)
sub += b''.join(struct.pack('>H', 0) for s in segs)
sub = struct.pack('>HHH', 4, len(sub), 0) + sub[6:]
cmap = struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub

kern_pairs = [(1, 3, -100)]
ksub = struct.pack('>HHHHHHH', 0, 14 + 6 * len(kern_pairs), 0x0001, len(kern_pairs), 6, 0, 0)
ksub += b''.join(struct.pack('>HHh', *p) for p in kern_pairs)
kern = struct.pack('>HH', 0, 1) + ksub

tables = {b'OS/2': os2, b'cmap': cmap, b'glyf': glyf, b'head': head, b'hhea': hhea, b'hmtx': hmtx,
          b'kern': kern, b'loca': loca_t, b'maxp': maxp}


def checksum(data):
    data += b'\0' * (-len(data) % 4)
    return sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xFFFFFFFF


tags = sorted(tables)
offset = 12 + 16 * len(tags)
directory, body = b'', b''
for tag in tags:
    data = tables[tag]
    directory += struct.pack('>4sIII', tag, checksum(data), offset + len(body), len(data))
    body += data + b'\0' * (-len(data) % 4)
font = struct.pack('>IHHHH', 0x00010000, len(tags), 128, 3, 16 * len(tags) - 128) + directory + body
with open(sys.argv[1] if len(sys.argv) > 1 else 'tiny.ttf', 'wb') as f:
    f.write(font)
