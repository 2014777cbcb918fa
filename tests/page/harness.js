// Opens the editor page in headless Chromium with a fake host in place of the program: it records every
// message the page posts and delivers messages to the page the way the program does.
"use strict";

const path = require("node:path");
const fs = require("node:fs");
const { chromium } = require("playwright-core");

const pageFile = path.resolve(__dirname, "../../resources/Quillory.app/Contents/Resources/macro-detail-web-view/dist/index.html");
const pageURL = "file://" + pageFile;

// A render message with every kind of step, written for these tests.
function renderFixture() {
  return JSON.parse(fs.readFileSync(path.resolve(__dirname, "fixtures/render-every-kind.json"), "utf8"));
}

// The render message that the program's own tests write, when it is there.
function programRenderFixture() {
  const file = path.resolve(__dirname, "../fixtures/editor/render-every-kind.json");
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : null;
}

// The fixture's steps `count` times over, each with an id of its own, and the info entries that go with them.
function longRenderMessage(count) {
  const fixture = renderFixture();
  const message = JSON.parse(JSON.stringify(fixture));
  message.actions = [];
  const infos = ["extraInsertDateActionInfos", "extraClickActionInfos", "extraMenuBarItemSelectActionInfos",
    "extraExecuteQuilloryMacroActionInfos", "extraExecuteAppleShortcutActionInfos"];
  infos.forEach((k) => { message[k] = []; });
  for (let i = 0; message.actions.length < count; i++) {
    fixture.actions.forEach((c) => {
      if (message.actions.length >= count) return;
      const step = JSON.parse(JSON.stringify(c).replaceAll(/"id":"([0-9A-F]{8})-/g, (m, head) => '"id":"' + (parseInt(head, 16) + i * 0x100).toString(16).toUpperCase().padStart(8, "0") + "-"));
      message.actions.push(step);
      infos.forEach((k) => fixture[k].forEach((info) => {
        if (info.actionID === c.action.id) message[k].push(Object.assign({}, info, { actionID: step.action.id }));
      }));
    });
  }
  // Revisions as the program numbers them: one for each step, unique.
  message.actionRevisions = message.actions.map((c, i) => i + 1);
  return message;
}

async function launch() {
  const executablePath = process.env.QUILLORY_CHROMIUM || "/usr/bin/chromium";
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  return chromium.launch({ executablePath, headless: true, args });
}

const fakeHost = () => {
  window.__posted = [];
  window.webkit = {
    messageHandlers: {
      messageHandler: {
        postMessage(body) {
          window.__posted.push(body);
        },
      },
    },
  };
};

async function openEditor(browser, options) {
  const context = await browser.newContext({ viewport: { width: 760, height: 900 }, colorScheme: (options && options.colorScheme) || "light" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.addInitScript(fakeHost);
  await page.goto(pageURL);
  await page.waitForFunction(() => window.__posted.length > 0);
  const editor = {
    page,
    errors,
    // Messages as the page posted them (each must be a JSON string), parsed.
    async posted() {
      const raw = await page.evaluate(() => window.__posted.slice());
      return raw.map((body) => {
        if (typeof body !== "string") throw new Error("the page posted a " + typeof body + ", not a JSON string");
        return JSON.parse(body);
      });
    },
    async clearPosted() {
      await page.evaluate(() => { window.__posted.length = 0; });
    },
    async postedOf(type) {
      return (await editor.posted()).filter((m) => m.type === type);
    },
    // As the program delivers: the JSON text becomes the argument of a call.
    async send(message) {
      await page.evaluate((text) => { (0, eval)("window.onMessageFromApp(" + text + ")"); }, JSON.stringify(message));
    },
    async close() {
      await context.close();
    },
  };
  return editor;
}

module.exports = { launch, openEditor, renderFixture, programRenderFixture, longRenderMessage, pageURL };
