// The patch on the page: the address keeps it across a reload, a refused
// link gives the default patch and says why, the controls below the screen
// undo, redo, save and open, and never cover it.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  openProgram, rectCentre, state, tap, touchDrag, useBrowser, waitForState, phone,
} from './harness.mjs';

const kAddOscillator = 108;
const kAddNoise = 109;
const scratch = mkdtempSync(join(tmpdir(), 'zelvatro-patch-test-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const table = (s) => JSON.stringify([s.patch.moduleCount, s.patch.micModule, s.patch.modules]);
const toolbar = (s, command) => rectCentre(s.menubar.find((b) => b.command === command).rect);

function moduleCentre(s, index) {
  const panel = s.windows.find((w) => w.class === s.panel.class);
  const r = s.patch.modules[index].rect;
  return [Math.floor((r[0] + r[2]) / 2), Math.floor((r[1] + r[3]) / 2) + panel.rect[3] + 1];
}

// Twenty modules, values away from the defaults, links into every input:
// the longest links. Oscillators 1-6 through Volumes 7-12 into Adders 13-18,
// which chain to the Speaker, the Microphone (19) into the first Adder.
function fullPatch() {
  let t = 'zelvatro-patch 1\nmodule 0 Speaker x=232 y=173 zoom=32\n';
  const links = [];
  for (let i = 1; i <= 6; i++) {
    t += `module ${i} Oscillator x=${100 + i} y=${150 + i} frequency=${10000 + i} phase=${300 + i} waveform=triangle\n`;
  }
  for (let i = 7; i <= 12; i++) t += `module ${i} Volume x=${100 + i} y=${150 + i} level=${80 + i}\n`;
  for (let i = 13; i <= 18; i++) t += `module ${i} Adder x=${200 + i} y=${150 + i}\n`;
  t += 'module 19 Microphone x=50 y=30\n';
  links.push([18, 0, 0]);
  for (let i = 7; i <= 12; i++) links.push([i, i + 6, 0], [i - 6, i, 0]);
  links.push([19, 13, 1]);
  for (let i = 13; i <= 17; i++) links.push([i, i + 1, 1]);
  // As the program writes them: by input module, then input.
  links.sort((a, b) => a[1] - b[1] || a[2] - b[2]);
  for (const l of links) t += `link ${l.join(' ')}\n`;
  return t;
}

describe('the patch in the address', () => {
  const held = useBrowser();

  test('edits are kept in the address without history entries; a reload opens the same patch', async () => {
    const page = await openProgram(held.browser, held.server.url);
    const start = await state(page);
    assert.equal(await page.evaluate(() => location.hash), '');
    const entries = await page.evaluate(() => history.length);
    await tap(page, ...toolbar(start, kAddOscillator));
    let s = await waitForState(page, (x) => x.patch.moduleCount === 7, 'the added Oscillator');
    await touchDrag(page, moduleCentre(s, 6), [60, 200]);
    s = await waitForState(page, (x) => x.patch.modules[6].rect[0] !== 112, 'the moved Oscillator');
    await tap(page, ...toolbar(s, kAddNoise));
    s = await waitForState(page, (x) => x.patch.moduleCount === 8, 'the added Noise');
    const hash = await page.evaluate(() => location.hash);
    assert.match(hash, /^#p=1_S220\.100\.1_/);
    assert.equal(await page.evaluate(() => history.length), entries);
    assert.equal(page.errors.length, 0, page.errors.join('\n'));
    await page.reload();
    await page.evaluate(() => window.zelvatro.ready);
    const again = await state(page);
    assert.equal(table(again), table(s));
    assert.equal(again.patch.selected, 0);
    assert.equal(again.panel.class, 'SpeakerClass');
    assert.equal(await page.evaluate(() => location.hash), hash);
    await page.close();
  });

  test('a refused link opens the default patch and the line says why', async () => {
    const plain = await openProgram(held.browser, held.server.url);
    const defaults = await state(plain);
    await plain.close();
    const page = await openProgram(held.browser, `${held.server.url}#p=1_S999.100.1`);
    assert.equal(table(await state(page)), table(defaults));
    const note = await page.evaluate(() => document.getElementById('note').textContent);
    assert.equal(note, "The link's patch was not opened (link:2: x 999 is outside 8..232, where the diagram " +
                       'keeps a module); this is the default patch.');
    await page.close();
  });

  test('a full patch round-trips through a link of a few hundred characters', async () => {
    const page = await openProgram(held.browser, held.server.url);
    const text = fullPatch();
    const code = await page.evaluate((t) => window.ZelvatroPatch.encode(t), text);
    assert.equal(await page.evaluate((c) => window.ZelvatroPatch.decode(c), code), text);
    await page.goto('about:blank');
    await page.goto(`${held.server.url}#p=${code}`);
    await page.evaluate(() => window.zelvatro.ready);
    const s = await state(page);
    assert.equal(await page.evaluate(() => document.getElementById('note').textContent), '');
    assert.equal(s.patch.moduleCount, 20);
    assert.equal(await page.evaluate(() => window.ZelvatroPatch.encode(
      Module.UTF8ToString(Module._ZelvatroPatchText()))), code);
    const base64 = Buffer.from(text).toString('base64url');
    console.log(`a 20-module patch: ${text.length} bytes of text, fragment ${code.length + 3} characters ` +
                `(base64url of the text: ${base64.length + 3})`);
    assert.ok(code.length < 700, `fragment of ${code.length}`);
    await page.close();
  });
});

describe('the controls below the screen', () => {
  const held = useBrowser();

  test('they lie below the screen inside the page, and Undo and Redo walk the steps', async () => {
    const page = await openProgram(held.browser, held.server.url, phone);
    const boxes = await page.evaluate(() => {
      const r = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
      return { screen: r(document.getElementById('screen')),
               buttons: [...document.querySelectorAll('#controls button')].map((b) => [b.textContent, r(b)]) };
    });
    assert.deepEqual(boxes.buttons.map((b) => b[0]), ['Undo', 'Redo', 'Share', 'Save', 'Open']);
    for (const [label, b] of boxes.buttons) {
      assert.ok(b[1] >= boxes.screen[3], `${label} is below the screen`);
      assert.ok(b[0] >= 0 && b[2] <= phone.width && b[3] <= phone.height, `${label} is inside the page`);
    }
    const start = await state(page);
    await tap(page, ...toolbar(start, kAddNoise));
    await waitForState(page, (x) => x.patch.moduleCount === 7, 'the added Noise');
    await page.click('#patch-undo');
    await waitForState(page, (x) => x.patch.moduleCount === 6, 'the undone add');
    await page.click('#patch-redo');
    const s = await waitForState(page, (x) => x.patch.moduleCount === 7, 'the redone add');
    assert.equal(s.patch.selected, 6);
    await page.close();
  });

  test('Open takes a file; a refused one shows the Error box and changes nothing', async () => {
    const page = await openProgram(held.browser, held.server.url);
    const good = join(scratch, 'good.zvp');
    const bad = join(scratch, 'bad.zvp');
    writeFileSync(good, 'zelvatro-patch 1\nmodule 0 Speaker x=200 y=50 zoom=8\nmodule 1 Noise x=30 y=30\nlink 1 0 0\n');
    writeFileSync(bad, 'zelvatro-patch 1\nmodule 0 Speaker x=200 y=50 zoom=8\nmodule 1 Noise x=30 y=30\nlink 1 1 0\n');
    for (const file of [good, bad]) {
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#patch-open')]);
      await chooser.accept([file]);
      if (file === good) await waitForState(page, (x) => x.patch.moduleCount === 2, 'the opened patch');
    }
    const s = await waitForState(page, (x) => x.modal !== null, 'the Error box');
    assert.equal(s.modal.caption, 'Error');
    assert.equal(s.modal.text, 'bad.zvp:4: module 1 is linked to itself');
    assert.equal(s.patch.moduleCount, 2);
    assert.match(await page.evaluate(() => location.hash), /^#p=1_S200\.50\.8_N30\.30_L1\.0\.0$/);
    await tap(page, ...rectCentre(s.windows.find((w) => w.text === 'OK').rect));
    await waitForState(page, (x) => x.modal === null, 'the box closed');

    // A file dropped on the page opens too (one step, which Undo takes back).
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['zelvatro-patch 1\nmodule 0 Speaker x=100 y=50 zoom=32\n'], 'dropped.zvp'));
      document.getElementById('controls').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
    });
    await waitForState(page, (x) => x.patch.moduleCount === 1, 'the dropped patch');
    await page.click('#patch-undo');
    await waitForState(page, (x) => x.patch.moduleCount === 2, 'the drop undone');

    // Share without a share sheet: the link, copied or shown on the line.
    await page.click('#patch-share');
    await page.waitForFunction(() => /copied|#p=1_S200\.50\.8_N30\.30_L1\.0\.0/.test(
      document.getElementById('note').textContent), { timeout: 3000 });
    await page.close();
  });
});
