// How long the editor page takes on long macros, in headless Chromium with the fake host: the first display of a
// render message (and the whole list drawn), and a typed character from the key to the painted frame, the program's
// echo included (its parse apart, and the same render a second time). Run by hand (`node editor-page-speed.js`);
// the figures go to bench/README.md beside the host's.
"use strict";

const { launch, openEditor, longRenderMessage: longMessage } = require("./harness");

async function measure(browser, count) {
  const editor = await openEditor(browser);
  const { page } = editor;
  const message = longMessage(count);
  const text = JSON.stringify(message);
  await page.evaluate((t) => { window.__text = t; }, text);
  // First display: the message evaluated as the program sends it, drawn, and the next frame painted.
  // The page draws a long list a share a frame, the top first, and says the list is busy until the rest is drawn.
  const { first, whole } = await page.evaluate(() => new Promise((resolve) => {
    const start = performance.now();
    (0, eval)("window.onMessageFromApp(" + window.__text + ")");
    requestAnimationFrame(() => setTimeout(() => {
      const first = performance.now() - start;
      const done = () => {
        if (document.getElementById("steps").hasAttribute("aria-busy")) return requestAnimationFrame(() => setTimeout(done, 0));
        resolve({ first, whole: performance.now() - start });
      };
      done();
    }, 0));
  }));
  const typed = message.actions.find((c) => c.actionType === "typedText");
  await page.click(`[data-step="${typed.action.id}"]`);
  const field = page.locator(`#editor-${typed.action.id}`).getByLabel("Text to type");
  await field.focus();
  await page.keyboard.press("End");
  // A typed character: the page's own redraw on the key, then the program's echo (the same steps with the new
  // text), painted.
  const keys = [];
  for (let i = 0; i < 5; i++) {
    const echo = JSON.parse(text);
    const at = echo.actions.findIndex((c) => c.action.id === typed.action.id);
    echo.actions[at].action.keyStrings = [(await field.inputValue()) + String(i)];
    echo.actionRevisions[at] = count + 1 + i;
    await page.evaluate((t) => {
      window.__echo = t;
      window.__spent = null;
      // The page's share: its own redraw on the key (the input handler), then the echo handled and laid out.
      // Painting follows in the next frame, which the figure leaves out: a frame waits up to 16 ms for its turn.
      const field = document.activeElement;
      let start = 0;
      document.addEventListener("input", () => { start = performance.now(); }, { once: true, capture: true });
      // Added after the page's own handler, so it runs once that one is done.
      field.addEventListener("input", () => {
        const ownRedraw = performance.now() - start;
        setTimeout(() => {
          // The page forbids eval; parsing the text costs what evaluating the program's call does.
          const echoAt = performance.now();
          const echo = JSON.parse(window.__echo);
          const parsed = performance.now();
          window.onMessageFromApp(echo);
          document.body.offsetHeight;
          const echoed = performance.now();
          // The program renders every update, and the detail pane's update follows the editor's own render:
          // the same message comes twice.
          window.onMessageFromApp(JSON.parse(window.__echo));
          document.body.offsetHeight;
          const again = performance.now() - echoed;
          window.__spent = { key: ownRedraw + (echoed - echoAt), again, parse: parsed - echoAt, handled: echoed - parsed };
        }, 0);
      }, { once: true });
    }, JSON.stringify(echo));
    await page.keyboard.type(String(i));
    while ((await page.evaluate(() => window.__spent)) === null) await new Promise((r) => setTimeout(r, 20));
    keys.push(await page.evaluate(() => window.__spent));
  }
  await editor.close();
  const median = (list) => list.sort((a, b) => a - b)[2];
  return { count, bytes: text.length, firstDisplayMs: Math.round(first), wholeListDrawnMs: Math.round(whole),
    keyToLaidOutMedianMs: Math.round(median(keys.map((k) => k.key))), repeatedEchoMedianMs: Math.round(median(keys.map((k) => k.again))),
    echoParseMedianMs: Math.round(median(keys.map((k) => k.parse))), echoHandledMedianMs: +median(keys.map((k) => k.handled)).toFixed(1) };
}

(async () => {
  const browser = await launch();
  try {
    for (const count of [100, 1000, 10000]) console.log(JSON.stringify(await measure(browser, count)));
  } finally {
    await browser.close();
  }
})();
