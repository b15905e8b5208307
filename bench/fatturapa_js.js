// The plain-XML part of bench_fatturapa_reader's corpus read by @digitalia/fatturapa
// with its default options, run as a black box: fpa2js (XML to object), or
// fpa2json (XML to JSON text) where fpa2js hands back nothing for these files.
// The files are read into memory first; only the conversions are timed, as the
// median of three passes.
// Usage: node fatturapa_js.js XML_DIR [LABEL]
'use strict';
const fs = require('fs');
const path = require('path');
const { fpa2js, fpa2json } = require('@digitalia/fatturapa');

const dir = process.argv[2];
const etichetta = process.argv[3] || 'xml';
const files = fs.readdirSync(dir).filter((n) => n.endsWith('.xml')).sort();
const testi = files.map((n) => fs.readFileSync(path.join(dir, n), 'utf8'));
const byte = files.reduce((s, n) => s + fs.statSync(path.join(dir, n)).size, 0);
const converti = testi.length && fpa2js(testi[0]) === undefined ? fpa2json : fpa2js;

async function passata() {
  let letti = 0;
  let errore = '';
  const t = process.hrtime.bigint();
  for (const xml of testi) {
    try {
      let r = converti(xml);
      if (r && typeof r.then === 'function') r = await r;
      if (r) ++letti;
    } catch (e) {
      if (!errore) errore = String(e && e.message ? e.message : e).slice(0, 200);
    }
  }
  return { ms: Number(process.hrtime.bigint() - t) / 1e6, letti, errore };
}

async function main() {
  await passata();
  const passate = [];
  for (let i = 0; i < 3; ++i) passate.push(await passata());
  passate.sort((a, b) => a.ms - b.ms);
  const m = passate[1];
  const mb = byte / 1e6;
  console.log(`@digitalia/fatturapa ${converti.name}, ${etichetta}: ${files.length} file, ${mb.toFixed(2)} MB, ${m.ms.toFixed(1)} ms, ` +
              `${(mb / (m.ms / 1000)).toFixed(1)} MB/s, ${((m.ms * 1000) / files.length).toFixed(1)} µs per file, letti ${m.letti}/${files.length}`);
  if (m.errore) console.log(`  primo errore: ${m.errore}`);
  console.log(`RESULT peer ${etichetta} ${files.length} ${byte} ${m.ms.toFixed(3)}`);
}

main().catch((e) => {
  console.error(`@digitalia/fatturapa: ${e && e.message ? e.message : e}`);
  process.exit(1);
});
