#!/usr/bin/env python3
"""Writes the binary reader cases of this folder (input files only; each case's `expect` is
written by the reader test with SPINDARA_UPDATE_GOLDEN=1 and checked by hand)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(case, name, data):
    os.makedirs(os.path.join(HERE, case), exist_ok=True)
    with open(os.path.join(HERE, case, name), 'wb') as f:
        f.write(data)


# Unit cube with outward normals.
V = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
T = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4), (1, 2, 6), (1, 6, 5), (2, 3, 7),
     (2, 7, 6), (3, 0, 4), (3, 4, 7)]


def stl_record(corners):
    return struct.pack('<3f', 0, 0, 0) + b''.join(struct.pack('<3f', *c) for c in corners) + b'\0\0'


def stl(count, triangles, tail=b''):
    header = b'solid cube written as binary'.ljust(80, b' ')
    return header + struct.pack('<i', count) + b''.join(stl_record(t) for t in triangles) + tail


cube = [[V[i] for i in t] for t in T]
# Bytes after the counted records are ignored.
put('stl_binary_cube', 'input.stl', stl(12, cube, b'\x01\x02 trailing bytes'))
# A 200-byte file of text is binary by its length, and holds no record.
put('stl_binary_short_text_file', 'input.stl', (b'solid facet vertex ' * 20)[:200])
put('stl_binary_zero_count', 'input.stl', stl(0, []))
put('stl_binary_negative_count', 'input.stl', stl(-5, cube[:2]))
put('stl_binary_count_beyond_file', 'input.stl', stl(0x7FFFFFFF, cube[:2]))
put('stl_binary_truncated_record', 'input.stl', stl(3, cube[:3])[:-20])


def ff_header(count):
    return struct.pack('<5i', 7, 7, count, 7, 7) + struct.pack('<8d', *range(8))


def ff(count, triangles, cut=0):
    body = b''.join(struct.pack('<9f', *[x for c in t for x in c]) + b'\xAA' * 4 for t in triangles)
    data = ff_header(count) + body
    return data[:len(data) - cut]


# Two triangles over a square whose shared corners differ by less than 1e-6.
square = [[(0, 0, 0), (10, 0, 0), (10, 10, 0)], [(10.0000005, 10, 0), (0, 10, 0), (0, 0.0000004, 0)]]
put('ff_square', 'input.ff', ff(2, square))
put('ff_zero_count', 'input.ff', ff(0, square))
put('ff_negative_count', 'input.FF', ff(-1, square))
put('ff_count_beyond_file', 'input.ff', ff(0x7FFFFFFF, square))
put('ff_truncated_record', 'input.ff', ff(2, square, cut=6))
# A known format under an extension spelled otherwise is not read.
put('ff_extension_mixed_case', 'input.Ff', ff(2, square))


def fx_header():
    return ff_header(1) + struct.pack('<2i', 0, 0)


def fx_block(vertices, triangles, trailing, counts=None, text=None):
    v, t, e = counts if counts else (len(vertices), len(triangles), trailing)
    head = text if text is not None else ('blk %d %d %d' % (v, t, e)).encode().ljust(36, b' ')
    assert len(head) == 36
    body = b''.join(struct.pack('<3d', *p) + b'\x55' * 24 for p in vertices)
    body += b''.join(struct.pack('<3i', *tri) for tri in triangles)
    body += b'\x77' * (12 * trailing)
    return head + body


quad = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 0)]   # the last repeats the first
tris = [(0, 1, 2), (2, 3, 0)]
# A block of two triangles with trailing records, an empty block of points only, and one more
# block whose vertex repeating another stays a vertex of its own.
put('fx_blocks', 'input.fx',
    fx_header() + fx_block(quad[:4], tris, 3) + fx_block(quad[:2], [], 2) +
    fx_block(quad, [(0, 1, 2), (2, 3, 4)], 0))
put('fx_only_empty_blocks', 'input.FX', fx_header() + fx_block(quad[:3], [], 0) + b'short tail')
put('fx_header_third_field_zero', 'input.fx', ff_header(0) + struct.pack('<2i', 0, 0) + fx_block(quad[:4], tris, 0))
put('fx_negative_count', 'input.fx', fx_header() + fx_block(quad[:4], tris, 0, counts=(4, -2, 0)))
put('fx_negative_trailing_count', 'input.fx', fx_header() + fx_block(quad[:4], tris, 0, counts=(4, 2, -1)))
put('fx_count_beyond_file', 'input.fx', fx_header() + fx_block(quad[:4], tris, 0, counts=(4, 2000000000, 0)))
put('fx_index_outside_block', 'input.fx', fx_header() + fx_block(quad[:4], [(0, 1, 2), (2, 3, 4)], 0))
put('fx_negative_index', 'input.fx', fx_header() + fx_block(quad[:4], [(0, 1, 2), (2, -3, 0)], 0))
# A block header whose text fills its 36 bytes: nothing but its length ends it.
put('fx_header_unterminated', 'input.fx', fx_header() + fx_block(quad[:4], tris, 0, text=b'blk 4 2 0' + b'#' * 27))
