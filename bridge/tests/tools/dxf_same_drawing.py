# Compares a DXF file written by the library with the DXF another program exported from the
# same drawing: entity counts per layout, the values of each entity (1e-9 relative), table names
# layer properties and the header variables both files hold, less those that name the file's
# own history (GUIDs, update times, handle seed). Prints "ok" or one line per difference.
import ezdxf, sys
ours, ref = ezdxf.readfile(sys.argv[1]), ezdxf.readfile(sys.argv[2])
KEYS = ('layer', 'color', 'linetype', 'true_color', 'lineweight', 'thickness', 'extrusion', 'start', 'end',
        'center', 'radius', 'start_angle', 'end_angle', 'location', 'major_axis', 'ratio', 'start_param',
        'end_param', 'insert', 'text', 'height', 'rotation', 'elevation', 'const_width', 'flags', 'xscale',
        'yscale', 'zscale', 'width', 'style', 'name', 'defpoint', 'defpoint2', 'defpoint3', 'defpoint4',
        'text_midpoint', 'dimstyle', 'actual_measurement')
def close(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-9 * max(abs(a), abs(b)) + 1e-12
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    try:
        a, b = list(a), list(b)
    except TypeError:
        return a == b
    return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
def value(e, k):
    try:
        return getattr(e.dxf, k)
    except Exception:
        return None
def values(e):
    v = {k: value(e, k) for k in KEYS if e.dxf.is_supported(k)}
    t = e.dxftype()
    if t == 'LWPOLYLINE':
        v['points'] = [tuple(p) for p in e.get_points()]
    elif t == 'MTEXT':
        v['plain'] = e.plain_text()
    elif t in ('POLYLINE',):
        v['points'] = [tuple(x.dxf.location) for x in e.vertices]
    elif t.startswith('DIMENSION'):
        v['measurement'] = e.get_measurement()
    return v
problems = []
for layout in ref.layouts:
    mine = ours.layouts.get(layout.name) if layout.name in ours.layouts else None
    theirs = list(layout)
    got = list(mine) if mine is not None else []
    count = lambda es: sorted((e.dxftype(), sum(1 for x in es if x.dxftype() == e.dxftype())) for e in es)
    if count(got) != count(theirs):
        problems.append(f'{layout.name}: counts {count(got)} against {count(theirs)}')
        continue
    key = lambda e: (e.dxftype(), repr([round(c, 6) for c in (value(e, 'start') or value(e, 'center') or value(e, 'location') or value(e, 'insert') or (0, 0, 0))]))
    for a, b in zip(sorted(got, key=key), sorted(theirs, key=key)):
        va, vb = values(a), values(b)
        for k in vb:
            if not close(va.get(k), vb[k]):
                problems.append(f'{layout.name} {b.dxftype()} {k}: {va.get(k)!r} against {vb[k]!r}')
for table in ('layers', 'linetypes', 'styles', 'dimstyles', 'block_records'):
    names = lambda d: sorted(e.dxf.name.upper() for e in getattr(d, table))
    if names(ours) != names(ref):
        problems.append(f'{table}: {names(ours)} against {names(ref)}')
for l in ref.layers:
    if l.dxf.name in ours.layers:
        m = ours.layers.get(l.dxf.name)
        for k in ('color', 'linetype'):
            if value(m, k) != value(l, k) and not (k == 'linetype' and str(value(m, k)).upper() == str(value(l, k)).upper()):
                problems.append(f'layer {l.dxf.name} {k}: {value(m, k)!r} against {value(l, k)!r}')
skip = {'$ACADVER', '$ACADMAINTVER', '$DWGCODEPAGE', '$FINGERPRINTGUID', '$VERSIONGUID', '$HANDSEED', '$TDUCREATE',
        '$TDUPDATE', '$TDUUPDATE', '$TDINDWG', '$TDUSRTIMER'}
for k in ref.header.varnames():
    if k not in skip and k in ours.header and not close(ours.header[k], ref.header[k]):
        if not (isinstance(ref.header[k], str) and str(ours.header[k]).upper() == ref.header[k].upper()):
            problems.append(f'header {k}: {ours.header[k]!r} against {ref.header[k]!r}')
print('\n'.join(problems) if problems else 'ok')
