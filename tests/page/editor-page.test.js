"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch, openEditor, renderFixture, programRenderFixture, longRenderMessage } = require("./harness");

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

const fixture = renderFixture();
const stored = (id) => fixture.actions.map((c) => c).concat(nestedOf(fixture.actions)).find((c) => c.action.id === id);
function nestedOf(list) {
  return list.flatMap((c) => (Array.isArray(c.action.nestedActions) ? c.action.nestedActions.concat(nestedOf(c.action.nestedActions)) : []));
}
const idOf = (type) => fixture.actions.find((c) => c.actionType === type).action.id;
const clone = (x) => JSON.parse(JSON.stringify(x));

async function withEditor(fn, options) {
  const editor = await openEditor(browser, options);
  try {
    await fn(editor);
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
  }
}

async function rendered(fn, message) {
  await withEditor(async (editor) => {
    await editor.send(message || fixture);
    await editor.clearPosted();
    await fn(editor);
  });
}

async function openStep(editor, id) {
  await editor.page.click(`[data-step="${id}"]`);
  return editor.page.locator(`#editor-${id}`);
}

test("every load of the page posts appLoaded as a JSON string, before anything else", async () => {
  await withEditor(async (editor) => {
    const raw = await editor.page.evaluate(() => window.__posted.slice());
    assert.equal(raw[0], '{"type":"appLoaded","body":{}}');
    await editor.page.reload();
    await editor.page.waitForFunction(() => window.__posted.length > 0);
    assert.deepEqual(await editor.postedOf("appLoaded"), [{ type: "appLoaded", body: {} }]);
  });
});

test("a render draws every step with its title, grouped by application or website", async () => {
  await withEditor(async (editor) => {
    const { page } = editor;
    await editor.clearPosted();
    await editor.send(fixture);
    for (const codable of fixture.actions.concat(nestedOf(fixture.actions))) {
      assert.equal(await page.locator(`[data-step="${codable.action.id}"]`).count(), 1, codable.actionType);
    }
    const title = async (type) => page.locator(`[data-step="${idOf(type)}"] .step-title`).textContent();
    assert.equal(await title("systemKeystroke"), "Press Super+C");
    assert.equal(await title("typedText"), "Type \u201Chello\u201D");
    assert.equal(await title("systemClick"), "Double-click the button \u201CSend\u201D");
    assert.equal(await title("browserClick"), "Click the 2nd item from the end in the list");
    assert.equal(await title("menuBarItemSelect"), "Choose File \u203A Export \u203A Mute/Unmute Tab");
    assert.equal(await title("executeQuilloryMacro"), "Run macro \u201CMorning mail\u201D");
    assert.equal(await title("executeAppleShortcut"), "Run a Shortcut");
    assert.equal(await title("insertDate"), "Type the date \u201C12-27\u201D");
    assert.equal(await title("manualWait"), "Wait 2 seconds");

    // The new-tab and page-load steps both act on example.com: one group, named after the site.
    const group = page.locator(".group", { has: page.locator(`[data-step="${idOf("newTabNavigation")}"]`) });
    assert.equal(await group.locator(`[data-step="${idOf("waitForPageLoads")}"]`).count(), 1);
    assert.equal(await group.getByRole("button", { name: "Application for these steps: Website example.com" }).count(), 1);
    // Scripts stand alone even next to another step without an application.
    const script = page.locator(".group", { has: page.locator(`[data-step="${idOf("executeAppleScript")}"]`) });
    assert.equal(await script.locator(".step").count(), 1);
    // The nested step is drawn inside its click.
    const click = page.locator(".step", { has: page.locator(`[data-step="${idOf("systemClick")}"]`) }).first();
    assert.equal(await click.locator('[data-step="0C000000-0000-4000-8000-000000000001"]').count(), 1);

    // Each application and website icon is asked for once.
    const icons = (await editor.postedOf("fetchAppScopeIconImage")).map((m) => m.body.scopeType + ":" + m.body.identifier);
    assert.equal(new Set(icons).size, icons.length);
    assert.ok(icons.includes("app:com.apple.Notes") && icons.includes("website:example.com"));
    await editor.send(fixture);
    assert.equal((await editor.postedOf("fetchAppScopeIconImage")).length, icons.length);
  });
});

test("the render message the program writes draws every step, and every step's editor opens", { skip: !programRenderFixture() && "the program's fixture is not written yet" }, async () => {
  const message = programRenderFixture();
  await rendered(async (editor) => {
    const { page } = editor;
    const all = message.actions.concat(nestedOf(message.actions));
    assert.equal(new Set(message.actions.map((c) => c.actionType)).size, 20);
    for (const codable of all) {
      const row = page.locator(`[data-step="${codable.action.id}"]`);
      assert.equal(await row.count(), 1, codable.actionType);
      assert.notEqual((await row.locator(".step-title").textContent()).trim(), "", codable.actionType);
      await row.click();
      assert.equal(await page.locator(`#editor-${codable.action.id}`).count(), 1, codable.actionType);
    }
    assert.equal((await editor.postedOf("updateAction")).length, 0);
  }, message);
});

test("an empty macro says so, and step text from the macro is shown as text", async () => {
  const hostile = '"); alert(1); ("\u2028<img src=x onerror=alert(2)>';
  const message = clone(fixture);
  message.actions = [clone(stored(idOf("typedText")))];
  message.actions[0].action.keyStrings = [hostile];
  await rendered(async (editor) => {
    assert.equal(await editor.page.locator(".step-title").textContent(), "Type \u201C" + hostile + "\u201D");
    assert.equal(await editor.page.locator("img").count(), 0);
    await editor.send(Object.assign(clone(fixture), { actions: [] }));
    assert.equal(await editor.page.locator("#empty").isVisible(), true);
  }, message);
});

// One field of each kind of step, edited as a user would. The posted step must be the stored form with
// exactly that field changed.
const edits = [
  ["systemKeystroke", (ed) => ed.getByLabel("Shift", { exact: true }).check(), (a) => { a.activeModifiers = ["command", "shift"]; }],
  ["typedText", (ed) => ed.getByLabel("Text to type").fill("hello there"), (a) => { a.keyStrings = ["hello there"]; }],
  ["browserKeystroke", (ed) => ed.getByLabel("Ctrl", { exact: true }).check(), (a) => { a.activeModifiers = ["control"]; }],
  ["browserTypedText", (ed) => ed.getByLabel("Fill in new sample data on every run").uncheck(), (a) => { a.shouldUseFixtureData = false; }],
  ["paste", (ed) => ed.getByLabel("Text to paste").fill("new text"), (a) => { a.pastedText = "new text"; }],
  ["activateApp", (ed) => ed.getByLabel("Open the application if it is not running").uncheck(), (a) => { a.shouldAutomaticallyLaunchApp = false; }],
  ["newTabNavigation", (ed) => ed.getByLabel("Address").fill("https://example.net/"), (a) => { a.urlString = "https://example.net/"; }],
  ["waitForPageLoads", (ed) => ed.getByLabel("Wait at most").fill("3000"), (a) => { a.pageLoadWaitTime = 3000; }],
  ["manualWait", (ed) => ed.getByLabel("Wait for").fill("2.5"), (a) => { a.waitTime = 2500; }],
  ["cyborgWait", (ed) => ed.getByLabel("Delay before this step").fill("500"), (a) => { a.waitTime = 500; }],
  ["executeAppleScript", (ed) => ed.getByLabel("Script", { exact: true }).fill("beep"), (a) => { a.scriptText = "beep"; }],
  ["executeQuilloryMacro", (ed) => ed.getByLabel("Delay before this step").fill("0"), (a) => { a.waitTime = 0; }],
  ["executeAppleShortcut", (ed) => ed.getByLabel("Delay before this step").fill("1250"), (a) => { a.waitTime = 1250; }],
  ["insertDate", (ed) => ed.getByLabel("Delay before this step").fill("40"), (a) => { a.waitTime = 40; }],
  ["systemClick", (ed) => ed.getByLabel("Clicks").selectOption("3"), (a) => { a.clickNumberState = 3; }],
  ["browserClick", (ed) => ed.getByLabel("Mouse button").selectOption("1"), (a) => { a.buttonNumber = 1; }],
  ["browserMenuItemClick", (ed) => ed.getByLabel("Menu item level 2").fill("Small"), (a) => { a.menuItemPath = ["Size", "Small"]; }],
  ["menuBarItemSelect", (ed) => ed.getByLabel("Alt", { exact: true }).uncheck(), (a) => { a.activeModifiers = []; }],
  ["dockItemClick", (ed) => ed.getByLabel("Dock item level 1").fill("Safari"), (a) => { a.dockItemPath = ["Safari"]; }],
  ["menuItemClick", (ed) => ed.getByLabel("Clicks").selectOption("2"), (a) => { a.clickNumberState = 2; }],
];

test("editing one field of each kind posts its full stored form with only that field changed", async (t) => {
  assert.equal(new Set(edits.map((e) => e[0])).size, 20);
  await rendered(async (editor) => {
    for (const [type, edit, change] of edits) {
      await t.test(type, async () => {
        const id = idOf(type);
        const ed = await openStep(editor, id);
        await editor.clearPosted();
        await edit(ed);
        const updates = await editor.postedOf("updateAction");
        assert.equal(updates.length, 1);
        const expected = clone(stored(id));
        change(expected.action);
        assert.notEqual(JSON.stringify(expected), JSON.stringify(stored(id)));
        assert.equal(JSON.stringify(updates[0].body.codableAction), JSON.stringify(expected));
        assert.equal(typeof updates[0].body.undoActionName, "string");
      });
    }
  });
});

test("typing in one field is one undo group; the next visit to the field is another", async () => {
  await rendered(async (editor) => {
    const id = idOf("typedText");
    const ed = await openStep(editor, id);
    const field = ed.getByLabel("Text to type");
    await field.focus();
    await editor.page.keyboard.press("End");
    await editor.page.keyboard.type("!");
    // The program answers each update with a fresh render; typing goes on in the same field.
    const echo = clone(fixture);
    echo.actions.find((c) => c.action.id === id).action.keyStrings = ["hello!"];
    await editor.send(echo);
    await editor.page.keyboard.type("?");
    await field.blur();
    await field.focus();
    await editor.page.keyboard.type("#");
    const updates = (await editor.postedOf("updateAction")).map((m) => m.body);
    assert.deepEqual(updates.map((b) => b.codableAction.action.keyStrings), [["hello!"], ["hello!?"], ["hello!?#"]]);
    assert.deepEqual(updates.map((b) => b.undoActionName), ["Change Text", "Change Text", "Change Text"]);
    assert.equal(updates[0].undoGroupID, updates[1].undoGroupID);
    assert.notEqual(updates[1].undoGroupID, updates[2].undoGroupID);
    assert.ok(updates.every((b) => typeof b.undoGroupID === "string"));
  });
});

test("a change made elsewhere while the field is being typed in shows, and typing on is a new edit", async () => {
  await rendered(async (editor) => {
    const id = idOf("typedText");
    const field = (await openStep(editor, id)).getByLabel("Text to type");
    await field.focus();
    await editor.page.keyboard.press("End");
    await editor.page.keyboard.type("12");
    const withText = (text) => {
      const message = clone(fixture);
      message.actions.find((c) => c.action.id === id).action.keyStrings = [text];
      return message;
    };
    await editor.send(withText("hello1")); // a late echo of the first key
    assert.equal(await field.inputValue(), "hello12");
    await editor.send(withText("hello")); // Undo from the program's menu
    assert.equal(await field.inputValue(), "hello");
    await editor.page.keyboard.press("End");
    await editor.page.keyboard.type("3");
    const updates = (await editor.postedOf("updateAction")).map((m) => m.body);
    assert.deepEqual(updates.map((b) => b.codableAction.action.keyStrings), [["hello1"], ["hello12"], ["hello3"]]);
    assert.equal(updates[0].undoGroupID, updates[1].undoGroupID);
    assert.notEqual(updates[1].undoGroupID, updates[2].undoGroupID);
  });
});

test("an edit of a nested step posts that nested step", async () => {
  await rendered(async (editor) => {
    const nestedID = "0C000000-0000-4000-8000-000000000001";
    const ed = await openStep(editor, nestedID);
    await ed.getByLabel("Text to type").fill("other");
    const [update] = await editor.postedOf("updateAction");
    const expected = clone(stored(nestedID));
    expected.action.keyStrings = ["other"];
    assert.equal(JSON.stringify(update.body.codableAction), JSON.stringify(expected));
  });
});

test("each request is posted with its exact JSON by the gesture that asks for it", async () => {
  await rendered(async (editor) => {
    const { page } = editor;
    const last = async () => (await editor.posted()).at(-1);
    const box = async (selector) => page.locator(selector).first().boundingBox();

    // Right-click a step: its context menu at the click point.
    const row = await box(`[data-step="${idOf("typedText")}"]`);
    await page.mouse.click(Math.round(row.x + 30), Math.round(row.y + 10), { button: "right" });
    assert.deepEqual(await last(), { type: "showActionContextMenu", body: { actionID: idOf("typedText"), point: [Math.round(row.x + 30), Math.round(row.y + 10)] } });

    // Right-click a group's heading: the group's menu with the ids of its steps in order.
    const groupOf = (type) => page.locator(".group", { has: page.locator(`[data-step="${idOf(type)}"]`) });
    const head = await groupOf("newTabNavigation").locator(".group-head").boundingBox();
    await page.mouse.click(Math.round(head.x + head.width - 120), Math.round(head.y + 8), { button: "right" });
    assert.deepEqual(await last(), { type: "showGroupContextMenu", body: { actionIDs: [idOf("newTabNavigation"), idOf("waitForPageLoads")], point: [Math.round(head.x + head.width - 120), Math.round(head.y + 8)] } });

    // The scope picker from the group's application button.
    const scope = await groupOf("newTabNavigation").locator(".scope").boundingBox();
    await page.mouse.click(Math.round(scope.x + 5), Math.round(scope.y + 5));
    assert.deepEqual(await last(), { type: "showAppScopePickerContextMenu", body: { actionIDs: [idOf("newTabNavigation"), idOf("waitForPageLoads")], point: [Math.round(scope.x + 5), Math.round(scope.y + 5)] } });

    // The step-specific menus of the six kinds that have one.
    const specific = [["systemClick", "Choose how this click finds its target"], ["browserClick", "Choose how this click finds its target"],
      ["menuBarItemSelect", "Choose how this step finds its menu item"], ["paste", "Choose what this step pastes"],
      ["executeQuilloryMacro", "Choose the macro this step runs"], ["executeAppleShortcut", "Choose the Shortcut this step runs"]];
    for (const [type, name] of specific) {
      const ed = await openStep(editor, idOf(type));
      const b = await ed.getByRole("button", { name }).boundingBox();
      await page.mouse.click(Math.round(b.x + 4), Math.round(b.y + 4));
      assert.deepEqual(await last(), { type: "showActionSpecificContextMenu", body: { actionID: idOf(type), point: [Math.round(b.x + 4), Math.round(b.y + 4)] } }, type);
    }

    const date = await (await openStep(editor, idOf("insertDate"))).getByRole("button", { name: "Edit the date format" }).boundingBox();
    await page.mouse.click(Math.round(date.x + 3), Math.round(date.y + 3));
    assert.deepEqual(await last(), { type: "showInsertDateActionPopover", body: { actionID: idOf("insertDate"), point: [Math.round(date.x + 3), Math.round(date.y + 3)] } });

    await (await openStep(editor, idOf("typedText"))).getByRole("button", { name: "Convert to keystroke" }).click();
    assert.deepEqual(await last(), { type: "convertTypedTextActionToKeystroke", body: { actionID: idOf("typedText") } });

    await (await openStep(editor, idOf("executeAppleScript"))).getByRole("button", { name: "Check script" }).click();
    assert.deepEqual(await last(), { type: "compileAppleScriptAction", body: { actionID: idOf("executeAppleScript") } });

    await (await openStep(editor, idOf("systemKeystroke"))).getByRole("button", { name: "Record keystroke" }).click();
    assert.deepEqual(await last(), { type: "beginMonitoringKeystrokes", body: { actionID: idOf("systemKeystroke") } });
    await editor.send({ type: "keystrokeMonitoringStopped", actionID: idOf("systemKeystroke") });

    await page.locator(`[data-step="${idOf("manualWait")}"]`).focus();
    await page.keyboard.press("Control+ArrowUp");
    assert.deepEqual(await last(), { type: "selectPreviousMacro", body: {} });
    await page.keyboard.press("Control+ArrowDown");
    assert.deepEqual(await last(), { type: "selectNextMacro", body: {} });

    // From the keyboard, menus open at the control that asked for them.
    await page.locator(`[data-step="${idOf("manualWait")}"]`).focus();
    await editor.clearPosted();
    await page.keyboard.press("Shift+F10");
    const menuButton = await page.locator(`[data-key="${idOf("manualWait")}:menu"]`).boundingBox();
    assert.deepEqual(await editor.posted(), [{ type: "showActionContextMenu", body: { actionID: idOf("manualWait"), point: [Math.round(menuButton.x), Math.round(menuButton.y + menuButton.height)] } }]);
    await groupOf("newTabNavigation").locator(".scope").focus();
    await editor.clearPosted();
    await page.keyboard.press("ContextMenu");
    assert.deepEqual((await editor.posted()).map((m) => [m.type, m.body.actionIDs]), [["showGroupContextMenu", [idOf("newTabNavigation"), idOf("waitForPageLoads")]]]);
    // A right-click after that is a right-click again.
    const again = await box(`[data-step="${idOf("manualWait")}"]`);
    await page.mouse.click(Math.round(again.x + 30), Math.round(again.y + 10), { button: "right" });
    assert.deepEqual(await last(), { type: "showActionContextMenu", body: { actionID: idOf("manualWait"), point: [Math.round(again.x + 30), Math.round(again.y + 10)] } });
  });
});

test("key capture shows each report live and posts the captured keystroke once", async () => {
  await rendered(async (editor) => {
    const id = idOf("systemKeystroke");
    const ed = await openStep(editor, id);
    await ed.getByRole("button", { name: "Record keystroke" }).click();
    const shown = ed.locator("kbd.keystroke");
    assert.equal(await shown.textContent(), "Press a key\u2026");
    await editor.send({ type: "reportUpdatedKeystrokeMessage", modifiers: ["shift"] });
    assert.equal(await shown.textContent(), "\u21E7");
    assert.equal((await editor.postedOf("updateAction")).length, 0);
    // Keys the program takes for the capture do nothing in the page meanwhile.
    await editor.page.keyboard.press("Control+ArrowDown");
    assert.equal((await editor.postedOf("selectNextMacro")).length, 0);

    await editor.send({ type: "reportUpdatedKeystrokeMessage", keyString: "a", modifiers: ["shift"] });
    await editor.send({ type: "keystrokeMonitoringStopped", actionID: id.toLowerCase() });
    const updates = await editor.postedOf("updateAction");
    assert.equal(updates.length, 1);
    const expected = clone(stored(id));
    expected.action.key = "a";
    expected.action.activeModifiers = ["shift"];
    assert.equal(JSON.stringify(updates[0].body.codableAction), JSON.stringify(expected));
    assert.equal(updates[0].body.undoActionName, "Change Keystroke");
    assert.equal(await ed.getByRole("button", { name: "Record keystroke" }).getAttribute("aria-pressed"), "false");
    // A report with no capture of this page's is not an edit.
    await editor.send({ type: "reportUpdatedKeystrokeMessage", keyString: "b", modifiers: [] });
    assert.equal((await editor.postedOf("updateAction")).length, 1);
  });
});

test("script check results: the faulty range is marked, a brief message alone is shown, nothing waits", async () => {
  await rendered(async (editor) => {
    const id = idOf("executeAppleScript");
    const ed = await openStep(editor, id);
    const check = ed.getByRole("button", { name: "Check script" });
    await check.click();
    await check.click(); // no result came: asking again is still possible
    assert.equal((await editor.postedOf("compileAppleScriptAction")).length, 2);

    await editor.send({ type: "reportAppleScriptCompilationResults", actionID: id, errorMessage: "Expected end of line.", errorRange: [8, 6] });
    assert.equal(await ed.getByRole("status").locator("span").first().textContent(), "Expected end of line.");
    assert.equal(await ed.locator("mark").textContent(), "dialog");
    assert.equal(await ed.getByLabel("Script", { exact: true }).getAttribute("aria-invalid"), "true");
    await ed.getByRole("button", { name: "Select the faulty part" }).click();
    assert.deepEqual(await editor.page.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd]), [8, 14]);

    await editor.send({ type: "reportAppleScriptCompilationResults", actionID: id, errorMessage: "AppleScript is not available on this system." });
    assert.equal(await ed.getByRole("status").textContent(), "AppleScript is not available on this system.");
    assert.equal(await ed.locator("mark").count(), 0);

    await editor.send({ type: "reportAppleScriptCompilationResults", actionID: id, richTextHTML: "<html><body><b>display</b> dialog</body></html>" });
    assert.equal(await ed.getByRole("status").textContent(), "The script compiles.");
    assert.equal(await ed.locator("b").count(), 0);
  });
});

test("enterActionEditMode opens that step's editor with the focus in it, also for a step still to come", async () => {
  await rendered(async (editor) => {
    await editor.send({ type: "enterActionEditMode", actionID: idOf("newTabNavigation") });
    assert.equal(await editor.page.evaluate(() => document.activeElement.getAttribute("type")), "url");
    assert.equal(await editor.page.locator(`[data-step="${idOf("newTabNavigation")}"]`).getAttribute("aria-expanded"), "true");

    const added = clone(stored(idOf("manualWait")));
    added.action.id = "0D000000-0000-4000-8000-000000000001";
    await editor.send({ type: "enterActionEditMode", actionID: added.action.id });
    const message = clone(fixture);
    message.actions.push(added);
    await editor.send(message);
    assert.equal(await editor.page.evaluate(() => document.activeElement.closest(".editor").id), "editor-" + added.action.id);
  });
});

test("the recording bar shows the compact list with nothing to edit", async () => {
  await rendered(async (editor) => {
    await editor.send(Object.assign(clone(fixture), { isHUDViewMode: true }));
    assert.equal(await editor.page.evaluate(() => document.body.classList.contains("hud")), true);
    await editor.page.click(`[data-step="${idOf("typedText")}"]`);
    assert.equal(await editor.page.locator(".editor").count(), 0);
    assert.equal(await editor.page.locator(".step-description").first().isVisible(), false);
    await editor.send(fixture);
    await editor.page.click(`[data-step="${idOf("typedText")}"]`);
    assert.equal(await editor.page.locator(".editor").count(), 1);
  });
});

test("icons arrive as PNG data URLs; anything else is not loaded", async () => {
  await rendered(async (editor) => {
    const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    await editor.send({ type: "cacheAppScopeIconImage", scopeType: "app", identifier: "com.apple.Notes", imageURLString: "https://example.org/x.png" });
    assert.equal(await editor.page.locator("img.scope-icon").count(), 0);
    await editor.send({ type: "cacheAppScopeIconImage", scopeType: "app", identifier: "com.apple.Notes", imageURLString: png });
    assert.equal(await editor.page.locator("img.scope-icon").count(), 2); // both Notes groups
  });
});

test("the keyboard alone reaches every control, opens and closes editors and moves between steps", async () => {
  await rendered(async (editor) => {
    const { page } = editor;
    // Open every editor from the keyboard: focus the first step, then Enter and ArrowDown.
    await page.locator(".step-main").first().focus();
    const rows = await page.locator(".step-main").count();
    for (let i = 0; i < rows; i++) {
      await page.keyboard.press("Enter");
      await page.locator(".step-main").nth(i).focus();
      if (i < rows - 1) await page.keyboard.press("ArrowDown");
    }
    assert.equal(await page.locator(".editor").count(), rows);

    const controls = await page.evaluate(() => Array.from(document.querySelectorAll("button, input, select, textarea"))
      .filter((e) => e.offsetParent !== null).map((e, i) => { e.dataset.walk = String(i); return String(i); }));
    const unnamed = await page.evaluate(() => Array.from(document.querySelectorAll("[data-walk]"))
      .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute("aria-label") && !e.textContent.trim()).length);
    assert.equal(unnamed, 0);

    await page.evaluate(() => document.activeElement.blur());
    const reached = new Set();
    for (let i = 0; i < controls.length * 2 && reached.size < controls.length; i++) {
      await page.keyboard.press("Tab");
      const walk = await page.evaluate(() => document.activeElement && document.activeElement.dataset.walk);
      if (walk !== undefined) reached.add(walk);
    }
    assert.deepEqual(controls.filter((c) => !reached.has(c)), []);

    // Escape in an editor closes it and gives the focus back to its step.
    const id = idOf("paste");
    await page.locator(`#editor-${id}`).getByLabel("Text to paste").focus();
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(`#editor-${id}`).count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.step), id);
  });
});

test("the page looks right in light and dark", async () => {
  for (const colorScheme of ["light", "dark"]) {
    await withEditor(async (editor) => {
      await editor.send(fixture);
      // The application and website icons as the program sends them: the groups show them in place of a letter.
      const icon = "data:image/png;base64," + require("node:fs").readFileSync(require("node:path").resolve(__dirname, "fixtures/app-icon.png")).toString("base64");
      for (const [scopeType, identifier] of [["app", "com.apple.Notes"], ["app", "com.apple.mail"], ["website", "example.com"]])
        await editor.send({ type: "cacheAppScopeIconImage", scopeType, identifier, imageURLString: icon });
      assert.equal(await editor.page.locator("img.scope-icon").count(), 6);
      await editor.page.click(`[data-step="${idOf("typedText")}"]`);
      await editor.page.click(`[data-step="${idOf("systemClick")}"]`);
      const background = await editor.page.evaluate(() => getComputedStyle(document.querySelector(".group")).backgroundColor);
      assert.equal(background, colorScheme === "dark" ? "rgb(35, 35, 39)" : "rgb(255, 255, 255)");
      if (process.env.QUILLORY_PAGE_SCREENSHOTS) {
        await editor.page.screenshot({ path: require("node:path").join(process.env.QUILLORY_PAGE_SCREENSHOTS, `editor-page-${colorScheme}.png`), fullPage: true });
      }
    }, { colorScheme });
  }
});

test("a number field refuses what its step cannot store, says so beside the field, and posts nothing", async () => {
  await rendered(async (editor) => {
    const id = idOf("manualWait");
    const ed = await openStep(editor, id);
    const field = ed.getByLabel("Wait for");
    for (const bad of ["1e30", "2.5555", "-1", "12abc", "9007199254741"]) {
      await field.fill(bad);
      assert.equal(await field.getAttribute("aria-invalid"), "true", bad);
      assert.match(await ed.getByRole("alert").textContent(), /^Enter a number from 0 to 9007199254740 with at most 3 decimals$/, bad);
    }
    assert.equal((await editor.postedOf("updateAction")).length, 0);
    assert.equal(await editor.page.locator(`[data-step="${id}"] .step-title`).textContent(), "Wait 2 seconds");
    // Leaving the field shows the stored value again, and a good value is an edit as ever.
    await field.blur();
    assert.equal(await field.inputValue(), "2");
    assert.equal(await ed.getByRole("alert").isVisible(), false);
    await field.fill("0.25");
    assert.deepEqual((await editor.postedOf("updateAction")).map((m) => m.body.codableAction.action.waitTime), [250]);
    assert.equal(await field.getAttribute("aria-invalid"), null);
  });
});

test("a stored integer the page cannot hold exactly is posted back as it arrived when another field is edited", async () => {
  const message = clone(fixture);
  const step = message.actions.find((c) => c.actionType === "typedText");
  await withEditor(async (editor) => {
    // As the program writes it: the JSON text holds the exact integer.
    const text = JSON.stringify(message).replace('"waitTime":' + step.action.waitTime, '"waitTime":18446744073709551615');
    await editor.page.evaluate((t) => { (0, eval)("window.onMessageFromApp(" + t + ")"); }, text);
    await editor.clearPosted();
    await (await openStep(editor, step.action.id)).getByLabel("Text to type").fill("other");
    const raw = await editor.page.evaluate(() => window.__posted.find((b) => b.includes("updateAction")));
    assert.match(raw, /"waitTime":18446744073709552000[,}]/);
  });
});

test("Ctrl+Z and Ctrl+Shift+Z in a field are left to the program's Undo and Redo: the field keeps its text", async () => {
  await rendered(async (editor) => {
    const field = (await openStep(editor, idOf("typedText"))).getByLabel("Text to type");
    await field.focus();
    await editor.page.keyboard.press("End");
    await editor.page.keyboard.type("!");
    await editor.clearPosted();
    for (const chord of ["Control+z", "Control+Shift+Z", "Control+y"]) {
      await editor.page.keyboard.press(chord);
      assert.equal(await field.inputValue(), "hello!", chord);
    }
    assert.deepEqual(await editor.posted(), []);
  });
});

test("a render whose steps did not change touches nothing; a changed step is the only one drawn again", async () => {
  await rendered(async (editor) => {
    const { page } = editor;
    await page.evaluate(() => {
      window.__mutations = [];
      new MutationObserver((list) => window.__mutations.push(...list)).observe(document.getElementById("steps"), { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await editor.send(clone(fixture));
    assert.equal(await page.evaluate(() => window.__mutations.length), 0);

    const changed = clone(fixture);
    changed.actions.find((c) => c.actionType === "typedText").action.keyStrings = ["changed"];
    await editor.send(changed);
    const touched = await page.evaluate(() => {
      const steps = new Set();
      for (const m of window.__mutations) {
        const holder = (m.target.nodeType === 1 ? m.target : m.target.parentElement).closest(".step");
        steps.add(holder ? holder.querySelector(".step-main").dataset.step : m.target.className || "outside");
      }
      return Array.from(steps);
    });
    assert.deepEqual(touched, ["group-steps"]);
    assert.equal(await page.locator(`[data-step="${idOf("typedText")}"] .step-title`).textContent(), "Type \u201Cchanged\u201D");
  });
});

test("a long application name keeps its group's heading on one line, and the Linux key names label the modifier boxes", async () => {
  const message = clone(fixture);
  const step = message.actions.find((c) => c.actionType === "systemKeystroke");
  step.action.app = Object.assign({}, step.action.app, { localizedName: "An Application With A Very Long Name ".repeat(6).trim() });
  await rendered(async (editor) => {
    const { page } = editor;
    const head = page.locator(".group", { has: page.locator(`[data-step="${step.action.id}"]`) }).locator(".group-head");
    const [height, name] = await head.evaluate((h) => [h.getBoundingClientRect().height, h.querySelector(".scope-name")]
      .map((x) => (typeof x === "number" ? x : x.scrollWidth > x.clientWidth)));
    assert.ok(height < 40, "heading is " + height + " px high");
    assert.equal(name, true, "the name is cut");
    assert.equal(await head.locator(".scope").getAttribute("title"), step.action.app.localizedName);
    const ed = await openStep(editor, step.action.id);
    assert.deepEqual(await ed.locator(".modifier label").allTextContents(), ["Ctrl", "Alt", "Shift", "Super"]);
  }, message);
});

test("typing redraws only the step typed in, and the field stays the same element with its focus and caret", async () => {
  await rendered(async (editor) => {
    const { page } = editor;
    const id = idOf("typedText");
    const field = (await openStep(editor, id)).getByLabel("Text to type");
    await field.focus();
    await page.keyboard.press("End");
    await page.evaluate(() => {
      window.__field = document.activeElement;
      window.__mutations = [];
      new MutationObserver((list) => window.__mutations.push(...list)).observe(document.getElementById("steps"), { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await page.keyboard.type("xy");
    const [same, caretAtEnd, outside] = await page.evaluate((stepID) => {
      const step = document.querySelector(`[data-step="${stepID}"]`).closest(".step");
      return [document.activeElement === window.__field,
        window.__field.selectionStart === window.__field.value.length,
        window.__mutations.filter((m) => !step.contains(m.target) && m.target !== step).length];
    }, id);
    assert.equal(same, true, "the focused field was replaced");
    assert.equal(caretAtEnd, true);
    assert.equal(outside, 0, "nothing outside the step changed");
    const sent = (await editor.postedOf("updateAction")).map((m) => m.body.codableAction.action.keyStrings[0]);
    assert.equal(sent.length, 2);
    assert.ok(sent[1].endsWith("xy"));
    assert.match(await page.locator(`[data-step="${id}"] .step-title`).textContent(), /xy/);
  });
});

test("a long macro shows its first steps at once and the rest in the next frames, an open step among the first", async () => {
  const message = longRenderMessage(3000);
  const last = message.actions[message.actions.length - 1].action.id;
  await withEditor(async (editor) => {
    const { page } = editor;
    const atOnce = await page.evaluate(([text, lastID]) => {
      (0, eval)("window.onMessageFromApp(" + text + ")");
      window.onMessageFromApp({ type: "enterActionEditMode", actionID: lastID });
      const root = document.getElementById("steps");
      return { steps: root.querySelectorAll(".step:not(.nested)").length, busy: root.getAttribute("aria-busy"),
        lastOpen: !!document.getElementById("editor-" + lastID) };
    }, [JSON.stringify(message), last]);
    assert.ok(atOnce.steps < 500, atOnce.steps + " steps drawn at once");
    assert.equal(atOnce.busy, "true");
    assert.equal(atOnce.lastOpen, true, "the step whose editor was asked for is drawn at once");
    for (let tries = 0; await page.evaluate(() => document.getElementById("steps").hasAttribute("aria-busy")); tries++) {
      assert.ok(tries < 300, "the list is still busy");
      await new Promise((r) => setTimeout(r, 100));
    }
    const order = await page.evaluate(() => Array.from(document.querySelectorAll("#steps .group .step:not(.nested) > .step-head .step-main"), (b) => b.dataset.step));
    assert.deepEqual(order, message.actions.map((c) => c.action.id));
    assert.equal(await page.locator(".waiting-room").count(), 0);
  });
});

// The program numbers each top-level step's stored form; the page compares no step drawn at its number.
const withRevisions = (message, revisions) => Object.assign(clone(message), { actionRevisions: revisions || message.actions.map((c, i) => i + 1) });

test("a render at the revisions already drawn still undoes what the page edited since, a step or a nested one", async (t) => {
  const cases = [
    { name: "a top-level step", id: idOf("typedText"), text: "hello" },
    { name: "a nested step", id: "0C000000-0000-4000-8000-000000000001", text: "item" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const message = withRevisions(fixture);
      await rendered(async (editor) => {
        const field = (await openStep(editor, c.id)).getByLabel("Text to type");
        await field.fill("refused");
        assert.equal((await editor.postedOf("updateAction")).length, 1);
        // The program refused the update and renders what it holds: the same steps at the same revisions.
        await editor.send(message);
        assert.equal(await field.inputValue(), c.text);
        await editor.send(message);
        assert.equal(await field.inputValue(), c.text);
      }, message);
    });
  }
});

test("the echo of the page's edit and the same render again touch nothing; a step the program changed shows", async () => {
  const message = withRevisions(fixture);
  await rendered(async (editor) => {
    const { page } = editor;
    const id = idOf("typedText");
    const at = message.actions.findIndex((c) => c.action.id === id);
    const field = (await openStep(editor, id)).getByLabel("Text to type");
    await field.focus();
    await page.keyboard.press("End");
    await page.keyboard.type("x");
    await page.evaluate(() => {
      window.__field = document.activeElement;
      window.__mutations = [];
      new MutationObserver((list) => window.__mutations.push(...list)).observe(document.getElementById("steps"), { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const echo = withRevisions(message, message.actionRevisions.map((r, i) => (i === at ? 100 : r)));
    echo.actions[at].action.keyStrings = ["hellox"];
    await editor.send(echo);
    await editor.send(echo);
    assert.equal(await page.evaluate(() => window.__mutations.length), 0);
    assert.equal(await page.evaluate(() => document.activeElement === window.__field), true);

    // An undo from the program's menu: the step's text and revision move, the page made no edit.
    const undone = withRevisions(echo, echo.actionRevisions.map((r, i) => (i === at ? 101 : r)));
    undone.actions[at].action.keyStrings = ["undone"];
    await editor.send(undone);
    assert.equal(await field.inputValue(), "undone");
    assert.equal(await page.locator(`[data-step="${id}"] .step-title`).textContent(), "Type \u201Cundone\u201D");
  }, message);
});
