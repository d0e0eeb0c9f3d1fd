#!/usr/bin/env node
// Reads a DWG file with the outside reader @mlightcad/libdxfrw-web 0.1.0 (run by tests as a
// separate process, never linked) and prints one JSON line:
//   {"ok":bool,"version":"AC1015","error":"BAD_NONE","layers":[...],"blocks":[...],"counts":{"LINE":2}}
// The package folder comes from $LIBDXFRW_WEB_DIR, else node_modules under the current folder.
// With $OUTSIDE_TRACE set the reader runs in its debug mode and its trace (record sizes, text
// stream positions in bytes and bits, the values it reads) goes to stderr.
// Exit status: 0 read, 1 refused by the reader, 2 no package or no input.
import { createRequire } from 'node:module';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const input = process.argv[2];
const dir = process.env.LIBDXFRW_WEB_DIR || resolve('node_modules/@mlightcad/libdxfrw-web');
const entry = join(dir, 'dist', 'libdxfrw.js');
if (!input || !existsSync(entry)) {
  console.error(input ? `@mlightcad/libdxfrw-web not found in ${dir}` : 'usage: dwg_outside_read.mjs IN.dwg');
  process.exit(2);
}
const messages = [];
const lib = await createRequire(import.meta.url)(entry)({ print: (t) => messages.push(t), printErr: (t) => messages.push(t) });
const byValue = (e) => Object.fromEntries(Object.entries(e).filter(([, v]) => v && 'value' in v).map(([k, v]) => [v.value, k]));

const out = { ok: false };
const database = new lib.DRW_Database();
const handler = new lib.DRW_FileHandler();
handler.database = database;
let reader;
try {
  reader = new lib.DRW_DwgR(new Uint8Array(readFileSync(input)));
  if (process.env.OUTSIDE_TRACE) reader.setDebug(lib.DRW_DebugLevel.Debug);
  out.ok = !!reader.read(handler, false);
  out.version = byValue(lib.DRW_Version)[reader.getVersion().value];
  out.error = byValue(lib.DWR_Error)[reader.getError().value];
  if (out.ok) {
    const each = (list, f) => Array.from({ length: list.size() }, (_, i) => f(list.get(i)));
    out.layers = each(database.layers, (l) => l.name);
    out.blocks = each(database.blocks, (b) => b.name);
    out.counts = {};
    if (database.mBlock)
      each(database.mBlock.entities, (e) => byValue(lib.DRW_ETYPE)[e.eType.value] ?? String(e.eType.value))
        .forEach((t) => { out.counts[t] = (out.counts[t] ?? 0) + 1; });
  }
} catch (e) {
  out.error = 'exception: ' + (e && e.message ? e.message : String(e));
}
if (reader) reader.delete();
handler.delete();
database.delete();
if (process.env.OUTSIDE_TRACE) console.error(messages.join('\n'));
console.log(JSON.stringify(out));
process.exit(out.ok ? 0 : 1);
