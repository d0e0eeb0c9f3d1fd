#!/usr/bin/python3
# Writes the seed corpus of fuzz_dxf_reader: small ASCII files and their binary twins (16-bit
# codes for R2000, 8-bit codes for R12). Run from the repository: fuzz/make_dxf_reader_seeds.py
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'dxf_reader')


def asc(groups):
    return ''.join('%3d\n%s\n' % (c, v) for c, v in groups).encode('cp1252')


def kind(c):
    if 310 <= c <= 319 or c == 1004:
        return 'x'
    if 0 <= c <= 9 or 100 <= c <= 102 or c == 105 or 300 <= c <= 369 or 390 <= c <= 399 or \
            410 <= c <= 419 or 430 <= c <= 439 or 470 <= c <= 481 or c == 999 or 1000 <= c <= 1009:
        return 's'
    if 10 <= c <= 59 or 110 <= c <= 149 or 210 <= c <= 239 or 460 <= c <= 469 or 1010 <= c <= 1059:
        return 'd'
    if 90 <= c <= 99 or 420 <= c <= 429 or 440 <= c <= 459 or c == 1071:
        return 'i'
    if 160 <= c <= 169:
        return 'l'
    if 290 <= c <= 299:
        return 'b'
    return 'h'


def binary(groups, eight_bit):
    out = bytearray(b'AutoCAD Binary DXF\r\n\x1a\x00')
    for c, v in groups:
        if eight_bit:
            out += bytes([c]) if c < 255 else b'\xff' + struct.pack('<h', c)
        else:
            out += struct.pack('<h', c)
        k = kind(c)
        if k == 's':
            out += v.encode('cp1252') + b'\x00'
        elif k == 'd':
            out += struct.pack('<d', float(v))
        elif k == 'i':
            out += struct.pack('<i', int(v))
        elif k == 'l':
            out += struct.pack('<q', int(v))
        elif k == 'b':
            out += bytes([int(v)])
        elif k == 'x':
            b = bytes.fromhex(v)
            out += bytes([len(b)]) + b
        else:
            out += struct.pack('<h', int(v))
    return bytes(out)


def sec(name, body):
    return [(0, 'SECTION'), (2, name)] + body + [(0, 'ENDSEC')]


hdr15 = sec('HEADER', [(9, '$ACADVER'), (1, 'AC1015'), (9, '$DWGCODEPAGE'), (3, 'ANSI_1252'), (9, '$HANDSEED'),
                       (5, '40'), (9, '$EXTMIN'), (10, '0'), (20, '0'), (30, '0')])
hdr09 = sec('HEADER', [(9, '$ACADVER'), (1, 'AC1009'), (9, '$LTSCALE'), (40, '1')])
classes = sec('CLASSES', [(0, 'CLASS'), (1, 'MYENT'), (2, 'AcDbMyEnt'), (3, 'App'), (90, '0'), (280, '0'), (281, '1')])
tables = sec('TABLES', [
    (0, 'TABLE'), (2, 'LAYER'), (5, '2'), (330, '0'), (100, 'AcDbSymbolTable'), (70, '1'),
    (0, 'LAYER'), (5, '10'), (330, '2'), (100, 'AcDbSymbolTableRecord'), (100, 'AcDbLayerTableRecord'),
    (2, 'Walls'), (70, '0'), (62, '-5'), (6, 'Continuous'), (0, 'ENDTAB'),
    (0, 'TABLE'), (2, 'LTYPE'), (5, '5'), (100, 'AcDbSymbolTable'), (70, '1'),
    (0, 'LTYPE'), (5, '11'), (100, 'AcDbSymbolTableRecord'), (100, 'AcDbLinetypeTableRecord'), (2, 'DASH'),
    (70, '0'), (3, 'dash'), (72, '65'), (73, '2'), (40, '1'), (49, '0.5'), (74, '0'), (49, '-0.5'), (74, '0'),
    (0, 'ENDTAB'),
    (0, 'TABLE'), (2, 'DIMSTYLE'), (5, 'A'), (100, 'AcDbSymbolTable'), (70, '1'), (100, 'AcDbDimStyleTable'),
    (71, '0'),
    (0, 'DIMSTYLE'), (105, '12'), (100, 'AcDbSymbolTableRecord'), (100, 'AcDbDimStyleTableRecord'),
    (2, 'Standard'), (70, '0'), (40, '-1'), (41, '2.5'), (176, '1'), (0, 'ENDTAB')])
blocks = sec('BLOCKS', [
    (0, 'BLOCK'), (5, '20'), (8, '0'), (2, 'PART'), (70, '0'), (10, '1'), (20, '2'), (30, '0'), (3, 'PART'),
    (0, 'CIRCLE'), (5, '21'), (8, '0'), (10, '0'), (20, '0'), (40, '1'), (0, 'ENDBLK'), (5, '22'), (8, '0')])
ents = sec('ENTITIES', [
    (0, 'LINE'), (5, '30'), (100, 'AcDbEntity'), (8, 'Walls'), (62, '1'), (100, 'AcDbLine'), (10, '1'),
    (20, '2'), (30, '3'), (11, '4'), (21, '5'), (31, '6'),
    (1001, 'MYAPP'), (1000, 'text'), (1002, '{'), (1010, '1'), (1020, '2'), (1030, '3'), (1002, '}'),
    (1040, '1.5'), (1070, '3'), (1071, '70000'), (1005, '30'),
    (0, 'ARC'), (5, '31'), (102, '{ACAD_REACTORS'), (330, '1'), (102, '}'), (100, 'AcDbEntity'), (8, '0'),
    (100, 'AcDbCircle'), (10, '0'), (20, '0'), (40, '3'), (100, 'AcDbArc'), (50, '10'), (51, '200'),
    (0, 'TRACE'), (8, '0'), (10, '0'), (20, '0'), (11, '1'), (21, '0'), (12, '1'), (22, '1'), (13, '0'), (23, '1'),
    (0, 'MYENT'), (5, '32'), (8, '0'), (100, 'AcDbMyEnt'), (70, '1'),
    (0, 'POINT'), (8, '0'), (10, '5'), (20, '5')])
acds = sec('ACDSDATA', [
    (70, '2'), (71, '6'), (0, 'ACDSSCHEMA'), (90, '0'), (1, 'AcDb3DSolid_ASM_Data'), (2, 'AcDbDs::ID'),
    (280, '10'), (91, '8'), (2, 'ASM_Data'), (280, '15'), (91, '0'), (101, 'ACDSRECORD'), (95, '0'), (90, '2'),
    (2, 'AcDbDs::TreatedAsObjectData'), (280, '1'), (291, '1'),
    (0, 'ACDSRECORD'), (90, '0'), (2, 'AcDbDs::ID'), (280, '10'), (320, '30'), (2, 'ASM_Data'), (280, '15'),
    (94, '4'), (310, '00010203')])
objs = sec('OBJECTS', [(0, 'DICTIONARY'), (5, 'C'), (330, '0'), (100, 'AcDbDictionary'), (281, '1')])
eof = [(0, 'EOF')]
full15 = hdr15 + classes + tables + blocks + ents + objs + acds + eof
full09 = hdr09 + blocks + sec('ENTITIES', [(0, 'LINE'), (8, '0'), (10, '0'), (20, '0'), (11, '1'), (21, '1'),
                                           (0, 'POINT'), (8, '0'), (10, '1'), (20, '1')]) + eof

os.makedirs(OUT, exist_ok=True)
for name, data in [('ascii_r2000', asc(full15)), ('ascii_r12', asc(full09)), ('entities_only', asc(ents + eof)),
                   ('binary_r2000', binary(full15, False)), ('binary_r12', binary(full09, True))]:
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)
