#!/usr/bin/env node
// Reads DWG files with the outside reader @mlightcad/libdxfrw-web 0.1.0 (run by tests as a
// separate process, never linked) and prints, for each input in turn:
//   FILE path
//   OK|PARTIAL|FAILED version error
//   TYPE LAYER            (one line per model-space entity; paper-space viewports among them;
//                          with $OUTSIDE_HANDLES set, followed by the entity's handle in hex)
//   IN BLOCK TYPE [N]     (with $OUTSIDE_BLOCKS set: one line per entity of every other block;
//                          N: a polyline's vertex count)
// PARTIAL: the reader gave up after reading the model space (it still lists what it read).
// With $OUTSIDE_DXF_DIR set, each drawing read is also written there as NAME.dxf (ASCII DXF
// AC1021, new handles; the package's writer leaves dimensions out).
// The package folder comes from $LIBDXFRW_WEB_DIR. Exit status: 0, or 2 without the package.
import { createRequire } from 'node:module';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const inputs = process.argv.slice(2);
const entry = join(process.env.LIBDXFRW_WEB_DIR || '', 'dist', 'libdxfrw.js');
if (!inputs.length || !existsSync(entry)) {
  console.error(inputs.length ? `@mlightcad/libdxfrw-web not found in '${process.env.LIBDXFRW_WEB_DIR}'`
                              : 'usage: dwg_outside_model.mjs IN.dwg...');
  process.exit(2);
}
const m = await createRequire(import.meta.url)(entry)({ print: () => {}, printErr: () => {} });
const names = (e) => Object.fromEntries(Object.entries(e).filter(([, v]) => v && 'value' in v).map(([k, v]) => [v.value, k]));
const types = names(m.DRW_ETYPE), versions = names(m.DRW_Version), errors = names(m.DWR_Error);
const lines = [];
for (const input of inputs) {
  lines.push('FILE ' + input);
  const db = new m.DRW_Database();
  const fh = new m.DRW_FileHandler();
  fh.database = db;
  let ok = false, version = '?', error = '?';
  try {
    const reader = new m.DRW_DwgR(new Uint8Array(readFileSync(input)));
    ok = !!reader.read(fh, false);
    version = versions[reader.getVersion().value];
    error = errors[reader.getError().value];
    reader.delete();
  } catch (e) {
    error = 'exception:' + (e && e.message ? e.message : String(e)).replace(/\s+/g, '_');
  }
  const read = !!db.mBlock && db.mBlock.entities.size() > 0;
  lines.push(`${ok ? 'OK' : read ? 'PARTIAL' : 'FAILED'} ${version} ${error}`);
  if (ok || read) {
    for (let i = 0; i < db.mBlock.entities.size(); ++i) {
      const e = db.mBlock.entities.get(i);
      const handle = process.env.OUTSIDE_HANDLES ? ' ' + e.handle.toString(16).toUpperCase() : '';
      lines.push(`${types[e.eType.value] ?? e.eType.value} ${e.layer.replace(/\0/g, '')}${handle}`);
    }
    if (process.env.OUTSIDE_BLOCKS)
      for (let b = 0; b < db.blocks.size(); ++b) {
        const block = db.blocks.get(b);
        for (let i = 0; i < block.entities.size(); ++i) {
          const e = block.entities.get(i);
          const vertices = e.getVertexList ? ' ' + e.getVertexList().size() : '';
          lines.push(`IN ${block.name} ${types[e.eType.value] ?? e.eType.value}${vertices}`);
        }
      }
    if (process.env.OUTSIDE_DXF_DIR)
      writeFileSync(join(process.env.OUTSIDE_DXF_DIR, basename(input).replace(/\.dwg$/i, '') + '.dxf'),
                    fh.fileExport(m.DRW_Version.AC1021, false, db, false), 'utf8');
  }
  fh.delete();
  db.delete();
}
console.log(lines.join('\n'));
