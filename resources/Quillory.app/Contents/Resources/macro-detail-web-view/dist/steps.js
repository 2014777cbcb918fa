// What the editor knows about each kind of step: how to name it, which application or website it acts in,
// and which of its stored fields the user edits here. Fields that a native menu or popover changes are
// buttons that ask the program for that menu.
"use strict";

(function () {
  const browsers = {
    chrome: { localizedName: "Chrome", bundleIdentifier: "com.google.Chrome" },
    firefox: { localizedName: "Firefox", bundleIdentifier: "org.mozilla.firefox" },
  };
  const dock = { localizedName: "Dock", bundleIdentifier: "com.apple.dock" };

  const modifierOrder = ["control", "alt", "shift", "command", "fn", "capsLock"];
  const modifierSymbols = {
    control: "\u2303", alt: "\u2325", shift: "\u21E7", command: "\u2318", fn: "fn ", capsLock: "\u21EA",
    bothShifts: "\u21E7\u21E7", bothControls: "\u2303\u2303", bothAlts: "\u2325\u2325", bothCommands: "\u2318\u2318",
  };
  const modifierNames = { control: "Ctrl", alt: "Alt", shift: "Shift", command: "Super", fn: "Fn", capsLock: "Caps Lock" };

  const keyLabels = {
    return: "Return", tab: "Tab", space: "Space", delete: "Delete", escape: "Escape", forwardDelete: "Forward Delete",
    home: "Home", end: "End", pageUp: "Page Up", pageDown: "Page Down", help: "Help",
    leftArrow: "\u2190", rightArrow: "\u2192", upArrow: "\u2191", downArrow: "\u2193",
    equal: "=", minus: "-", rightBracket: "]", leftBracket: "[", quote: "'", semicolon: ";", backslash: "\\",
    comma: ",", slash: "/", period: ".", grave: "`", keypadEnter: "Enter", keypadClear: "Clear",
    underscore: "_", at: "@", caret: "^", colon: ":", yen: "\u00A5", section: "\u00A7",
  };

  function keyLabel(key) {
    if (key === undefined || key === null || key === "") return "";
    if (keyLabels[key]) return keyLabels[key];
    if (/^f\d+$/.test(key)) return key.toUpperCase();
    if (/^keypad/.test(key)) return "Keypad " + key.slice(6);
    return key.length === 1 ? key.toUpperCase() : key;
  }

  function modifiersLabel(modifiers) {
    const list = (modifiers || []).slice().sort((a, b) => rank(a) - rank(b));
    return list.map((m) => modifierSymbols[m] || m).join("");
  }
  function rank(m) {
    const i = modifierOrder.indexOf(m);
    return i < 0 ? modifierOrder.length : i;
  }
  function keystrokeLabel(modifiers, key) {
    return modifiersLabel(modifiers) + keyLabel(key);
  }
  // Titles name the keys in words, as Linux does: "Ctrl+Shift+C". Key displays keep the symbols.
  const bothNames = { bothShifts: "Shift+Shift", bothControls: "Ctrl+Ctrl", bothAlts: "Alt+Alt", bothCommands: "Super+Super" };
  function keystrokeWords(modifiers, key) {
    const list = (modifiers || []).slice().sort((a, b) => rank(a) - rank(b));
    return list.map((m) => (modifierNames[m] || bothNames[m] || m) + "+").join("") + keyLabel(key);
  }

  function text(keyStrings) {
    return (keyStrings || []).join("");
  }
  function quoted(s, limit) {
    const t = s.length > limit ? s.slice(0, limit - 1) + "\u2026" : s;
    return "\u201C" + t + "\u201D";
  }
  function path(items) {
    return (items || []).join(" \u203A ");
  }
  function domainOf(url) {
    if (typeof url !== "string") return null;
    const m = /^[a-z][a-z0-9+.-]*:\/\/(?:[^@/?#]*@)?(\[[^\]]*\]|[^:/?#]*)/i.exec(url);
    if (!m || !m[1]) return null;
    const host = m[1].toLowerCase();
    return host.startsWith("www.") ? host.slice(4) : host;
  }
  function clickWord(a) {
    const button = a.buttonNumber === 1 ? "Right-click" : a.buttonNumber === 2 ? "Middle-click" : "Click";
    const count = a.clickNumberState === 2 ? "Double-" : a.clickNumberState === 3 ? "Triple-" : "";
    if (!count) return button;
    return count + button.toLowerCase();
  }
  function waitWords(ms) {
    const seconds = Math.floor((ms || 0) / 1000);
    return "Wait " + seconds + " second" + (ms === 1000 ? "" : "s");
  }

  // Where a step acts, as the program groups steps: an application, a website, or nowhere in particular.
  // AppleScript and run-macro steps each stand alone.
  function scopeOf(type, a) {
    const app = (x) => (x && x.bundleIdentifier ? { kind: "app", key: x.bundleIdentifier, name: x.localizedName || x.bundleIdentifier, identifier: x.bundleIdentifier } : null);
    const site = (url) => {
      const d = domainOf(url);
      return d ? { kind: "website", key: d, name: d, identifier: d } : null;
    };
    const global = { kind: "global", key: "global", name: "Any application" };
    switch (type) {
      case "executeAppleScript":
      case "executeQuilloryMacro":
        return { kind: "global", key: null, name: "Any application" };
      case "executeAppleShortcut":
        return global;
      case "browserKeystroke":
      case "browserTypedText":
      case "browserClick":
        return site(a.tabURL) || app(browsers[a.originatingBrowser]) || global;
      case "browserMenuItemClick":
        return app(browsers[a.originatingBrowser]) || global;
      case "dockItemClick":
        return app(dock);
      case "newTabNavigation":
        return site(a.urlString) || app(browsers.chrome);
      case "waitForPageLoads":
        return site((a.pageLoadURLsToWaitFor || [])[0]) || app(a.app) || app(browsers.chrome);
      default:
        return app(a.app) || global;
    }
  }

  const waitField = { type: "number", key: "waitTime", label: "Delay before this step", unit: "ms", undo: "Change Delay" };
  const launchField = { type: "checkbox", key: "shouldAutomaticallyLaunchApp", label: "Open the application if it is not running", undo: "Change Automatic Launch" };
  const modifiersField = { type: "modifiers", key: "activeModifiers", label: "Modifier keys", undo: "Change Modifier Keys" };
  const clickCountField = {
    type: "select", key: "clickNumberState", label: "Clicks", undo: "Change Click Count",
    options: [[1, "Single click"], [2, "Double click"], [3, "Triple click"]],
  };
  const buttonField = {
    type: "select", key: "buttonNumber", label: "Mouse button", undo: "Change Mouse Button",
    options: [[0, "Left"], [1, "Right"], [2, "Middle"]],
  };
  const textField = {
    type: "textarea", key: "keyStrings", label: "Text to type", undo: "Change Text",
    get: (a) => text(a.keyStrings), set: (a, v) => { a.keyStrings = v === "" ? [] : [v]; },
  };
  const keyField = { type: "keystroke", label: "Keystroke" };
  const targetMenu = { type: "menu", label: "Click target\u2026", name: "Choose how this click finds its target" };

  // Each kind: an icon glyph, a title, a description, and its editable fields in order.
  const kinds = {
    systemKeystroke: {
      icon: "\u2318", name: "Keystroke",
      title: (a) => "Press " + (keystrokeWords(a.activeModifiers, a.key) || "a key"),
      fields: [keyField, modifiersField, waitField, launchField],
    },
    browserKeystroke: {
      icon: "\u2318", name: "Browser keystroke",
      title: (a) => "Press " + (keystrokeWords(a.activeModifiers, a.key) || "a key"),
      description: (a) => a.tabURL || "",
      fields: [keyField, modifiersField, waitField],
    },
    typedText: {
      icon: "Aa", name: "Typed text",
      title: (a) => "Type " + quoted(text(a.keyStrings), 80),
      fields: [textField, waitField, launchField, { type: "request", label: "Convert to keystroke", request: "convertTypedTextActionToKeystroke" }],
    },
    browserTypedText: {
      icon: "Aa", name: "Browser typed text",
      title: (a) => "Type " + quoted(text(a.keyStrings), 80),
      description: (a) => a.tabURL || "",
      fields: [textField, { type: "checkbox", key: "shouldUseFixtureData", label: "Fill in new sample data on every run", undo: "Change Sample Data" }, waitField,
        { type: "request", label: "Convert to keystroke", request: "convertTypedTextActionToKeystroke" }],
    },
    paste: {
      icon: "\u2750", name: "Paste",
      title: (a) => (a.pasteStrategy === "pasteText" ? "Paste " + quoted(a.pastedText || "", 80) : "Paste the clipboard"),
      fields: [
        { type: "menu", label: "What to paste\u2026", name: "Choose what this step pastes" },
        { type: "textarea", key: "pastedText", label: "Text to paste", undo: "Change Pasted Text", when: (a) => a.pasteStrategy === "pasteText", get: (a) => a.pastedText || "" },
        waitField, launchField,
      ],
    },
    activateApp: {
      icon: "\u25A3", name: "Switch application",
      title: (a) => "Switch to " + ((a.app && a.app.localizedName) || "an application"),
      description: (a) => (a.window && a.window.title ? "Window \u201C" + a.window.title + "\u201D" : ""),
      fields: [launchField, waitField],
    },
    newTabNavigation: {
      icon: "\u2295", name: "Open page",
      title: (a) => "Open " + (a.title || a.urlString || "a page"),
      description: (a) => a.urlString || "",
      fields: [{ type: "text", key: "urlString", label: "Address", undo: "Change Address", inputType: "url" }, waitField, launchField],
    },
    waitForPageLoads: {
      icon: "\u27F3", name: "Wait for page",
      title: () => "Wait for the page to load",
      description: (a) => (a.pageLoadURLsToWaitFor || []).join(", "),
      fields: [
        { type: "number", key: "pageLoadWaitTime", label: "Wait at most", unit: "ms", undo: "Change Page Load Wait" },
        { type: "textarea", key: "pageLoadURLsToWaitFor", label: "Addresses to wait for, one a line", undo: "Change Page Addresses",
          get: (a) => (a.pageLoadURLsToWaitFor || []).join("\n"), set: (a, v) => { a.pageLoadURLsToWaitFor = v.split("\n").map((s) => s.trim()).filter((s) => s); } },
        waitField, launchField,
      ],
    },
    manualWait: {
      icon: "\u25F7", name: "Wait",
      title: (a) => waitWords(a.waitTime),
      fields: [{ type: "number", key: "waitTime", label: "Wait for", unit: "s", scale: 1000, step: "0.1", undo: "Change Wait Time" }],
    },
    cyborgWait: {
      icon: "\u2016", name: "Pause until key press",
      title: () => "Pause until key press (Shift+Alt+Return)",
      description: () => "Press Shift-Alt-Return to go on",
      fields: [waitField],
    },
    executeAppleScript: {
      icon: "{ }", name: "AppleScript",
      title: () => "Run AppleScript",
      description: (a) => (a.scriptText || "").split("\n")[0],
      fields: [{ type: "script", key: "scriptText", label: "Script", undo: "Change Script" }, waitField],
    },
    executeQuilloryMacro: {
      icon: "\u25B6", name: "Run macro",
      title: (a, info) => (info && info.selectedMacroName !== undefined ? "Run macro " + quoted(info.selectedMacroName, 60)
        : a.macroID ? "Run a macro that no longer exists" : "Run another macro"),
      fields: [{ type: "menu", label: "Choose macro\u2026", name: "Choose the macro this step runs" }, waitField],
    },
    executeAppleShortcut: {
      icon: "\u25C6", name: "Run Shortcut",
      title: (a, info) => (info && info.selectedShortcutName !== undefined ? "Run Shortcut " + quoted(info.selectedShortcutName, 60) : "Run a Shortcut"),
      fields: [{ type: "menu", label: "Choose Shortcut\u2026", name: "Choose the Shortcut this step runs" }, waitField],
    },
    insertDate: {
      icon: "31", name: "Insert date",
      title: (a, info) => "Type the date" + (info && info.formattedCurrentDate ? " " + quoted(info.formattedCurrentDate, 60) : ""),
      fields: [{ type: "popover", label: "Date format\u2026", name: "Edit the date format" }, waitField, launchField],
    },
    systemClick: {
      icon: "\u2196", name: "Click",
      title: (a, info) => clickWord(a) + " " + ((info && info.userVisibleClickTargetDescription) || "the element"),
      description: (a) => (a.window && a.window.title ? "In \u201C" + a.window.title + "\u201D" : ""),
      fields: [targetMenu, clickCountField, buttonField, modifiersField, waitField, launchField],
    },
    browserClick: {
      icon: "\u2196", name: "Browser click",
      title: (a, info) => clickWord(a) + " " + ((info && info.userVisibleClickTargetDescription) || "the element"),
      description: (a) => a.tabURL || "",
      fields: [targetMenu, clickCountField, buttonField, modifiersField, waitField],
    },
    browserMenuItemClick: {
      icon: "\u2630", name: "Web menu choice",
      title: (a) => "Choose " + path(a.menuItemPath),
      fields: [{ type: "path", key: "menuItemPath", label: "Menu item", undo: "Change Menu Item" }, waitField, launchField],
    },
    menuBarItemSelect: {
      icon: "\u2630", name: "Menu bar choice",
      title: (a, info) => {
        const top = a.topLevelMenuBarItemHandle && a.topLevelMenuBarItemHandle.attributeIdentifier ? [a.topLevelMenuBarItemHandle.attributeIdentifier.value] : [];
        const items = top.concat(a.menuItemPath || []);
        if (info && info.toggleableWordLastMenuItemPathElement && a.clickTargetStrategy === "toggleableWordSuffix" && items.length) items[items.length - 1] = info.toggleableWordLastMenuItemPathElement;
        return "Choose " + path(items);
      },
      fields: [{ type: "menu", label: "Match the item\u2026", name: "Choose how this step finds its menu item" }, modifiersField, waitField, launchField],
    },
    dockItemClick: {
      icon: "\u25AD", name: "Dock click",
      title: (a) => "Click " + path(a.dockItemPath) + " in the Dock",
      fields: [{ type: "path", key: "dockItemPath", label: "Dock item", undo: "Change Dock Item" }, waitField, launchField],
    },
    menuItemClick: {
      icon: "\u2630", name: "Menu choice",
      title: (a) => "Choose " + path(a.menuItemPath),
      fields: [{ type: "path", key: "menuItemPath", label: "Menu item", undo: "Change Menu Item" }, clickCountField, modifiersField, waitField, launchField],
    },
  };

  function describe(type, a) {
    const kind = kinds[type];
    const parts = [];
    const own = kind && kind.description ? kind.description(a) : "";
    if (own) parts.push(own);
    if (type !== "manualWait" && a.waitTime > 0) parts.push("after " + a.waitTime + " ms");
    return parts.join(" \u00B7 ");
  }

  window.QuilloryKinds = { kinds, scopeOf, describe, keystrokeLabel, modifiersLabel, modifierOrder, modifierNames, domainOf };
})();
