const speed = require("fs").readFileSync("editor-page-speed.js", "utf8");
const { launch, openEditor, renderFixture } = require("./harness");
const longMessage = eval("(" + speed.slice(speed.indexOf("function longMessage"), speed.indexOf("async function measure")) + ")");
(async () => {
  const browser = await launch();
  for (const n of [10000, 10000]) {
  const editor = await openEditor(browser);
  const text = JSON.stringify(longMessage(n));
  await editor.page.evaluate((t) => { window.__text = t; }, text);
  console.log(await editor.page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    const orig = window.onMessageFromApp; let t1 = 0, t2 = 0;
    window.onMessageFromApp = (m) => { t1 = performance.now(); orig(m); t2 = performance.now(); };
    (0, eval)("window.onMessageFromApp(" + window.__text + ")");
    const t3 = performance.now();
    document.body.offsetHeight;
    const t4 = performance.now();
    requestAnimationFrame(() => setTimeout(() => resolve(JSON.stringify({ evalParse: t1 - t0, handler: t2 - t1, layout: t4 - t3, frame: performance.now() - t4, groups: document.querySelectorAll(".group").length })), 0));
  })));
  await editor.close();
  }
  await browser.close();
})();
