#!/usr/bin/env node
// Reads a DWG file with the outside reader @mlightcad/libdxfrw-web 0.1.0 (run by tests as a
// separate process, never linked) and prints its model-space entities, one line each:
//   TYPE HANDLE LAYER
// after a first line "OK version error" (or "FAILED version error"). With a second argument the
// drawing is also written there as ASCII DXF AC1021; that writer gives new handles.
// The package folder comes from $LIBDXFRW_WEB_DIR. Exit status: 0 read, 1 refused, 2 no package.
import { createRequire } from 'node:module';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [input, output] = process.argv.slice(2);
const dir = process.env.LIBDXFRW_WEB_DIR || '';
const entry = join(dir, 'dist', 'libdxfrw.js');
if (!input || !existsSync(entry)) {
  console.error(input ? `@mlightcad/libdxfrw-web not found in '${dir}'` : 'usage: dwg_outside_entities.mjs IN.dwg [OUT.dxf]');
  process.exit(2);
}
const log = [];
const m = await createRequire(import.meta.url)(entry)({ print: (t) => log.push(t), printErr: (t) => log.push(t) });
const names = (e) => Object.fromEntries(Object.entries(e).filter(([, v]) => v && 'value' in v).map(([k, v]) => [v.value, k]));
const db = new m.DRW_Database();
const fh = new m.DRW_FileHandler();
fh.database = db;
let ok = false, version = '?', error = '?';
try {
  const reader = new m.DRW_DwgR(new Uint8Array(readFileSync(input)));
  ok = !!reader.read(fh, false);
  version = names(m.DRW_Version)[reader.getVersion().value];
  error = names(m.DWR_Error)[reader.getError().value];
  reader.delete();
} catch (e) {
  error = 'exception:' + (e && e.message ? e.message : String(e)).replace(/\s+/g, '_');
}
const lines = [`${ok ? 'OK' : 'FAILED'} ${version} ${error}`];
if (ok && db.mBlock) {
  const types = names(m.DRW_ETYPE);
  for (let i = 0; i < db.mBlock.entities.size(); ++i) {
    const e = db.mBlock.entities.get(i);
    lines.push(`${types[e.eType.value] ?? e.eType.value} ${e.handle.toString(16).toUpperCase()} ${e.layer}`);
  }
  if (output) writeFileSync(output, fh.fileExport(m.DRW_Version.AC1021, false, db, false), 'utf8');
}
console.log(lines.join('\n'));
if (!ok) console.error(log.slice(-10).join('\n'));
process.exit(ok ? 0 : 1);
