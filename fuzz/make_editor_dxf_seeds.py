#!/usr/bin/python3
# Writes the seed corpus of fuzz_editor_dxf: one small drawing per DXF version ezdxf writes, with
# layers (one frozen, one off), a linetype, a style, nested blocks, attributes and the common
# entities. Run from the repository: fuzz/make_editor_dxf_seeds.py
import os

import ezdxf

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'editor_dxf')
os.makedirs(OUT, exist_ok=True)
for version in ('R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013', 'R2018'):
    doc = ezdxf.new(version, setup=False)
    doc.header['$INSUNITS'] = 4
    doc.layers.add('WALLS', color=3)
    doc.layers.add('FROZEN').freeze()
    doc.layers.add('OFF').off()
    doc.linetypes.add('DASHED2', pattern=[0.75, 0.5, -0.25], description='Dashed __ __')
    doc.styles.add('NOTES', font='txt')
    inner = doc.blocks.new('INNER')
    inner.add_circle((0, 0), 1)
    outer = doc.blocks.new('OUTER')
    outer.add_blockref('INNER', (0, 0))
    outer.add_blockref('INNER', (3, 0), dxfattribs={'rotation': 30})
    outer.add_attdef('TAG', (0, -2), dxfattribs={'height': 0.5})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'WALLS', 'linetype': 'DASHED2'})
    msp.add_arc((5, 5), 2, 0, 90)
    msp.add_lwpolyline([(0, 0), (4, 0, 0.5), (4, 4)]) if version != 'R12' else \
        msp.add_polyline2d([(0, 0), (4, 0), (4, 4)])
    msp.add_text('note', dxfattribs={'style': 'NOTES', 'height': 1}).set_placement((1, 8))
    if version != 'R12':
        msp.add_mtext('two\\Plines', dxfattribs={'style': 'NOTES', 'char_height': 0.7}).set_location((6, 8))
        msp.add_ellipse((0, 0), (3, 0), 0.5)
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 0), (2, 0), (2, 2)])
    ref = msp.add_blockref('OUTER', (20, 0), dxfattribs={'layer': 'FROZEN'})
    ref.add_attrib('TAG', 'A1', (20, -2))
    msp.add_point((1, 1), dxfattribs={'layer': 'OFF'})
    doc.saveas(os.path.join(OUT, version.lower() + '.dxf'))
