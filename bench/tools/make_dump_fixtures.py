# Writes DXF files of many kinds with python3-ezdxf into the folder given, as input of
# ostrel_dxf_dump: every version ezdxf writes, ASCII and binary, with tables, blocks, the common
# entities, hatches, images sharing a definition, dimensions, text and objects.
import math
import os
import sys

import ezdxf

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def fill(doc, images):
    msp = doc.modelspace()
    doc.layers.add("WALLS", color=3, linetype="DASHED" if "DASHED" in doc.linetypes else "Continuous")
    doc.layers.add("Doors", color=5)
    blk = doc.blocks.new("DOOR")
    blk.add_line((0, 0), (1, 0))
    blk.add_arc((0, 0), 1, 0, 90)
    blk.add_attdef("TAG", (0, 0.5), dxfattribs={"height": 0.2})
    for i in range(40):
        x = i * 3.0
        msp.add_line((x, 0), (x + 1, 2.5), dxfattribs={"layer": "WALLS" if i % 2 else "0"})
        msp.add_circle((x, 5), 0.25 + i * 0.01, dxfattribs={"color": i % 255 + 1})
        msp.add_arc((x, 8), 1.5, 10 * i, 10 * i + 200)
        msp.add_point((x, 11, 0.5 * i))
        msp.add_text("T%03d é" % i, dxfattribs={"height": 0.3, "insert": (x, 13), "rotation": i})
        ins = msp.add_blockref("DOOR", (x, 16), dxfattribs={"layer": "Doors", "rotation": 7 * i})
        ins.add_attrib("TAG", "D%d" % i, (x, 16.5))
        if doc.dxfversion > "AC1009":
            msp.add_lwpolyline([(x, 20), (x + 1, 20.5, 0.2), (x + 2, 21)], dxfattribs={"closed": i % 2 == 0})
            msp.add_ellipse((x, 24), major_axis=(1, 0.3), ratio=0.4)
            msp.add_mtext("line one\\Pline two %d" % i, dxfattribs={"insert": (x, 27), "char_height": 0.2})
            msp.add_spline([(x, 30), (x + 1, 31), (x + 2, 30), (x + 3, 32)])
            h = msp.add_hatch(color=i % 7 + 1)
            h.paths.add_polyline_path([(x, 35), (x + 2, 35), (x + 2, 37), (x, 37)], is_closed=True)
            if i % 3 == 0:
                h.set_pattern_fill("ANSI31", scale=0.5)
            e = msp.add_hatch()
            ep = e.paths.add_edge_path()
            ep.add_line((x, 40), (x + 2, 40))
            ep.add_arc((x + 2, 41), 1, -90, 90)
            ep.add_line((x + 2, 42), (x, 42))
            ep.add_line((x, 42), (x, 40))
        else:
            msp.add_polyline2d([(x, 20), (x + 1, 20.5), (x + 2, 21)])
        msp.add_polyline3d([(x, 45, 0), (x + 1, 46, 1), (x + 2, 45, 2)])
        msp.add_solid([(x, 50), (x + 1, 50), (x, 51), (x + 1, 51)])
        msp.add_3dface([(x, 55, 0), (x + 1, 55, 0), (x + 1, 56, 1), (x, 56, 1)])
    if doc.dxfversion > "AC1009":
        dim = msp.add_linear_dim(base=(0, -3), p1=(0, 0), p2=(9, 0))
        dim.render()
        msp.add_leader([(0, -6), (2, -7), (4, -7)])
        doc.objects.add_xrecord(doc.rootdict.dxf.handle).reset([(1, "text"), (40, 3.5), (70, 7)])
        if images:
            for d in range(2):
                definition = doc.add_image_def(filename="photo%d.png" % d, size_in_pixel=(640, 480))
                for i in range(30):
                    image = msp.add_image(definition, insert=(i * 2.0, 60 + d * 5), size_in_units=(1.5, 1.0))
                    if i % 2:
                        image.set_boundary_path([(10, 10), (600, 10), (600, 400), (10, 400)])
    ps = doc.layout("Layout1")
    ps.add_line((0, 0), (10, 10))
    ps.add_circle((5, 5), 2)


for version in ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]:
    doc = ezdxf.new(version, setup=True)
    fill(doc, images=True)
    doc.saveas(os.path.join(out, "ezdxf_%s.dxf" % version))
    doc.saveas(os.path.join(out, "ezdxf_%s_binary.dxf" % version), fmt="bin")
