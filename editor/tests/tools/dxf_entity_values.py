# Compares the entities of DXF files as ezdxf reads them: type, layer, colour, points, radii,
# texts and insert names, per block (model and paper space included). Usage: SOURCE COPY...;
# prints one line per copy: "same", "differs: ..." or "error: ...".
import json
import sys

import ezdxf

POINTS = ("insert", "start", "end", "center", "location", "defpoint", "defpoint2", "defpoint3", "defpoint4",
          "defpoint5", "align_point", "vtx0", "vtx1", "vtx2", "vtx3")
# Blocks a writer makes anew from their entities: dimension pictures and the writers' own.
GENERATED = ("*D", "*KV_", "*T")


def num(x):
    v = round(float(x), 6)
    return 0.0 if v == 0 else v


def pt(p):
    return [num(c) for c in p]


def attr(e, name, default=None):
    try:
        return e.dxf.get(name, default)
    except Exception:
        return default


def values(e):
    t = e.dxftype()
    v = {"type": t, "layer": str(attr(e, "layer", "0")).upper(), "color": attr(e, "color", 256)}
    for a in POINTS:
        p = attr(e, a)
        if p is not None:
            v[a] = pt(p)
    if attr(e, "radius") is not None:
        v["radius"] = num(e.dxf.radius)
    if t in ("TEXT", "ATTRIB", "ATTDEF"):
        v["text"] = attr(e, "text", "")
    elif t == "MTEXT":
        v["text"] = e.text
    elif t == "INSERT":
        v["name"] = e.dxf.name.upper()
    elif t == "LWPOLYLINE":
        v["points"] = [pt(p) for p in e.get_points("xy")]
    elif t == "POLYLINE":
        if e.is_poly_face_mesh:
            # The corners of the faces that name at least three vertices.
            v["points"] = [list(p) for p in sorted({tuple(pt(x.dxf.location)) for f in e.faces() if len(f) > 3
                                                    for x in f[:-1]})]
        else:
            v["points"] = [pt(x.dxf.location) for x in e.vertices]
    elif t == "SPLINE":
        v["points"] = [pt(p) for p in e.control_points] + [pt(p) for p in e.fit_points]
    elif t in ("WIPEOUT", "IMAGE"):
        # The clip outline in the drawing; writers may choose other pixel vectors for it.
        v.pop("insert", None)
        v["points"] = [pt(p) for p in e.boundary_path_wcs()]
    if t in ("TEXT", "ATTRIB", "ATTDEF") and not attr(e, "halign", 0) and not attr(e, "valign", 0):
        v.pop("align_point", None)  # not used by left-aligned text on the base line
    if t in ("DIMENSION", "ARC_DIMENSION"):
        v.setdefault("insert", [0.0, 0.0, 0.0])
        v.pop("defpoint5", None)
        # The text of a dimension is placed by each program's own text rules.
        v.pop("text_midpoint", None)
    return v


def blocks(doc):
    out = {}
    for b in doc.blocks:
        name = b.name.upper()
        if name.startswith(GENERATED):
            continue
        out[name] = sorted(json.dumps(values(e), sort_keys=True) for e in b)
    return out


def main():
    try:
        source = blocks(ezdxf.readfile(sys.argv[1]))
    except Exception as e:
        print("error: source:", e)
        return
    for path in sys.argv[2:]:
        try:
            copy = blocks(ezdxf.readfile(path))
        except Exception as e:
            print("error:", type(e).__name__, e)
            continue
        diffs = []
        for name in sorted(set(source) | set(copy)):
            a, b = source.get(name, []), copy.get(name, [])
            if a == b:
                continue
            lost = sorted(set(a) - set(b))
            added = sorted(set(b) - set(a))
            diffs.append("block %s has %d entities, the copy %d; lost %s; added %s" %
                         (name, len(a), len(b), lost[:2], added[:2]))
        print("same" if not diffs else "differs: " + " | ".join(diffs)[:4000])


main()
