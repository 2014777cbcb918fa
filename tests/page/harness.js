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

module.exports = { launch, openEditor, renderFixture, programRenderFixture, pageURL };
