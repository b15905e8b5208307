// The invoices of bench_fattura_pdf built with pdfmake, in process: the same
// payloads (written by `bench_fattura_pdf --payload DIR`), the same parts (title,
// parties, a rows table whose header repeats on every page, totals, payment,
// footer "n/N") and the Poppins weights. Only the document build is timed.
// Usage: node pdfmake_fattura.js PAYLOAD_DIR FONTS_DIR [RUNS]
'use strict';
const fs = require('fs');
const path = require('path');

const [payloadDir, fontsDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 50);
const pdfmake = require('pdfmake');

const font = (w) => path.join(fontsDir, `Poppins-${w}.ttf`);
const fonts = {
  Poppins: { normal: font('Regular'), bold: font('SemiBold'), italics: font('Italic'), bolditalics: font('SemiBoldItalic') },
  PoppinsMedium: { normal: font('Medium'), bold: font('Medium'), italics: font('Medium'), bolditalics: font('Medium') },
};

const euro = (v) => v.toLocaleString('it-IT', { minimumFractionDigits: 2, maximumFractionDigits: 2 }) + ' €';

function documento(p) {
  const righe = p.righe.map((r) => [
    r.descrizione,
    { text: String(r.quantita), alignment: 'right' },
    { text: euro(r.prezzoUnitario), alignment: 'right' },
    { text: `${r.aliquota}%`, alignment: 'right' },
    { text: euro(r.quantita * r.prezzoUnitario), alignment: 'right' },
  ]);
  const imponibile = p.righe.reduce((s, r) => s + r.quantita * r.prezzoUnitario, 0);
  const iva = p.righe.reduce((s, r) => s + (r.quantita * r.prezzoUnitario * r.aliquota) / 100, 0);
  const parte = (titolo, s) => ({
    stack: [
      { text: titolo, font: 'PoppinsMedium', fontSize: 8, color: '#6b6880', characterSpacing: 1 },
      { text: s.denominazione, bold: true, fontSize: 11 },
      `${s.indirizzo}, ${s.cap} ${s.comune} (${s.provincia})`,
      `P.IVA ${s.piva}${s.codiceFiscale ? ' · C.F. ' + s.codiceFiscale : ''}`,
    ],
  });
  return {
    pageSize: 'A4',
    pageMargins: [40, 40, 40, 50],
    defaultStyle: { font: 'Poppins', fontSize: 9, color: '#14121f' },
    footer: (n, tot) => ({ text: `${n}/${tot}`, alignment: 'right', margin: [0, 15, 40, 0], fontSize: 8 }),
    content: [
      {
        columns: [
          { text: 'FATTURA', fontSize: 22, bold: true, color: '#0e7c86' },
          { text: `N. ${p.numero}\nData 07/03/2025`, alignment: 'right' },
        ],
      },
      {
        margin: [0, 20, 0, 20],
        columns: [parte('CEDENTE', p.cedente), parte('CLIENTE', p.cessionario)],
      },
      {
        table: {
          headerRows: 1,
          dontBreakRows: true,
          widths: ['*', 40, 70, 40, 80],
          body: [
            ['Descrizione', 'Q.tà', 'Prezzo', 'IVA', 'Importo'].map((t) => ({ text: t, bold: true, fillColor: '#eef6f7' })),
            ...righe,
          ],
        },
        layout: 'lightHorizontalLines',
      },
      {
        margin: [0, 16, 0, 0],
        table: {
          widths: ['*', 100],
          body: [
            ['Imponibile', { text: euro(imponibile), alignment: 'right' }],
            ['IVA 22%', { text: euro(iva), alignment: 'right' }],
            [{ text: 'Totale documento', bold: true }, { text: euro(imponibile + iva), alignment: 'right', bold: true }],
          ],
        },
        layout: 'noBorders',
      },
      {
        margin: [0, 16, 0, 0],
        stack: [
          { text: 'PAGAMENTO', font: 'PoppinsMedium', fontSize: 8, characterSpacing: 1 },
          `Bonifico su IBAN ${p.pagamento.iban} intestato a ${p.pagamento.beneficiario}`,
        ],
      },
    ],
  };
}

// pdfmake 0.3 (setFonts / createPdf / getBuffer) and 0.2 (PdfPrinter) alike.
function costruisci(dd) {
  if (typeof pdfmake.createPdf === 'function' && typeof pdfmake.setFonts === 'function')
    return pdfmake.createPdf(dd).getBuffer();
  const printer = new pdfmake(fonts);
  return new Promise((resolve, reject) => {
    const doc = printer.createPdfKitDocument(dd);
    const parti = [];
    doc.on('data', (c) => parti.push(c));
    doc.on('end', () => resolve(Buffer.concat(parti)));
    doc.on('error', reject);
    doc.end();
  });
}

async function main() {
  if (typeof pdfmake.setFonts === 'function') pdfmake.setFonts(fonts);
  // Nothing from the network, only the font files from disk.
  if (typeof pdfmake.setUrlAccessPolicy === 'function') pdfmake.setUrlAccessPolicy(() => false);
  if (typeof pdfmake.setLocalAccessPolicy === 'function')
    pdfmake.setLocalAccessPolicy((p) => path.resolve(p).startsWith(path.resolve(fontsDir) + path.sep));
  for (const n of [10, 300]) {
    const p = JSON.parse(fs.readFileSync(path.join(payloadDir, `fattura_${n}.json`), 'utf8'));
    let pdf;
    for (let i = 0; i < 3; ++i) pdf = await costruisci(documento(p));
    const ms = [];
    for (let i = 0; i < runs; ++i) {
      const t = process.hrtime.bigint();
      pdf = await costruisci(documento(p));
      ms.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    ms.sort((a, b) => a - b);
    const media = ms.reduce((s, v) => s + v, 0) / ms.length;
    console.log(`pdfmake ${String(n).padStart(3)} righe: mediana ${ms[ms.length >> 1].toFixed(2)} ms, media ${media.toFixed(2)} ms su ${runs} corse (${pdf.length} byte)`);
    console.log(`RESULT pdfmake ${n} ${ms[ms.length >> 1].toFixed(3)}`);
  }
}

main().catch((e) => {
  console.error(`pdfmake: ${e && e.message ? e.message : e}`);
  process.exit(1);
});
