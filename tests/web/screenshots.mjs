// Makes the README's phone pictures of the web version again:
//   node tests/web/screenshots.mjs   (after scripts/web.sh)
// A 390 x 844 viewport at 2 device pixels per CSS pixel, as a phone has.
import { join } from 'node:path';
import {
  launchBrowser, openProgram, rectCentre, sourceDir, startServer, state, tap, touchDrag, waitForState,
} from './harness.mjs';

const dir = join(sourceDir, 'docs/screens');
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openProgram(browser, server.url);
  await page.screenshot({ path: join(dir, 'web-start.png') });

  let s = await state(page);
  const osc = s.patch.modules[1].rect;
  const top = s.windows.find((w) => w.class === s.panel.class).rect[3] + 1;
  await tap(page, Math.floor((osc[0] + osc[2]) / 2), Math.floor((osc[1] + osc[3]) / 2) + top);
  s = await waitForState(page, (t) => t.patch.selected === 1, 'the Oscillator panel');
  await tap(page, ...rectCentre(s.windows.find((w) => w.text === 'Play' && w.visible).rect));
  s = await waitForState(page, (t) => t.patch.playing, 'playing');
  await page.screenshot({ path: join(dir, 'web-oscillator.png') });

  await tap(page, ...rectCentre(s.menubar.find((b) => b.command === 40001).rect));
  await waitForState(page, (t) => t.menu !== null, 'the Control menu');
  await page.screenshot({ path: join(dir, 'web-menu.png') });

  // A patch of one's own, kept in the address: an Oscillator added and moved.
  await page.keyboard.press('Escape');
  await waitForState(page, (t) => t.menu === null, 'the menu closed');
  await tap(page, ...rectCentre(s.menubar.find((b) => b.command === 108).rect));
  s = await waitForState(page, (t) => t.patch.moduleCount === 7, 'the added Oscillator');
  const added = s.patch.modules[6].rect;
  await touchDrag(page, [Math.floor((added[0] + added[2]) / 2), Math.floor((added[1] + added[3]) / 2) + top],
                  [60, top + 160]);
  await waitForState(page, (t) => t.patch.modules[6].rect[0] !== added[0], 'the moved Oscillator');
  await page.screenshot({ path: join(dir, 'web-patch.png') });
  console.log(`wrote ${dir}/web-{start,oscillator,menu,patch}.png`);
} finally {
  await browser.close();
  await server.stop();
}
