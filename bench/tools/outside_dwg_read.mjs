#!/usr/bin/env node
// Times the outside DWG reader @mlightcad/libdxfrw-web 0.1.0 (WebAssembly, in a separate
// process) on the same files as bench_ostrel_dwg_read: each file read whole N times after one
// warm-up read; prints "file: ms per read (entities in model space, OK|PARTIAL)".
// Usage: LIBDXFRW_WEB_DIR=build/node_modules/@mlightcad/libdxfrw-web node outside_dwg_read.mjs [-n N] IN.dwg...
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

let args = process.argv.slice(2), n = 5;
if (args[0] === '-n') { n = Number(args[1]); args = args.slice(2); }
const m = await createRequire(import.meta.url)(resolve(process.env.LIBDXFRW_WEB_DIR || '', 'dist', 'libdxfrw.js'))(
  { print: () => {}, printErr: () => {} });
const readOnce = (bytes) => {
  const db = new m.DRW_Database(), fh = new m.DRW_FileHandler();
  fh.database = db;
  const reader = new m.DRW_DwgR(bytes);
  const ok = reader.read(fh, false);
  const count = db.mBlock ? db.mBlock.entities.size() : 0;
  reader.delete(); fh.delete(); db.delete();
  return [ok, count];
};
for (const path of args) {
  const bytes = new Uint8Array(readFileSync(path));
  readOnce(bytes);
  const t0 = process.hrtime.bigint();
  let result;
  for (let i = 0; i < n; ++i) result = readOnce(bytes);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6 / n;
  console.log(`${path}: ${ms.toFixed(1)} ms per read (${result[1]} entities, ${result[0] ? 'OK' : 'PARTIAL'})`);
}
