// The macro editor page: draws the steps the program sends and turns the user's edits into requests.
// The program is the only source of truth: every edit is posted as the step's full stored form, and the
// program answers with a fresh list of steps.
"use strict";

(function () {
  const K = window.QuilloryKinds;

  const state = {
    macroID: null,
    actions: [],
    // The program's revision of each top-level step, as it sent them: a step drawn at its revision is not compared
    // again. Each stands only for the very object the message brought and while the page has not edited it.
    revisions: null, // { of: the message's steps as they came, list: the revisions, edited: a Set of edited steps }
    hud: false,
    infos: { date: {}, click: {}, menuBar: {}, macro: {}, shortcut: {} },
    open: new Set(),
    capture: null, // { actionID, modifiers, key }
    compile: {}, // actionID -> { ok, message, range }
    icons: {}, // "app:com.x" -> data URL
    askedIcons: new Set(),
    pendingEdit: null,
    rendered: false,
    fieldErrors: {}, // field key -> message: text in a field that its step cannot store
  };

  let groupCounter = 0;
  // Set when a menu was asked for from the keyboard, until the browser's context-menu event for the same key
  // (if any) has come, so that the menu is not asked for twice.
  let keyboardMenuPending = false;
  let rendering = false; // focus moves made by a redraw are not the user's

  // ---- transport ----

  function post(type, body) {
    const text = JSON.stringify({ type: type, body: body || {} });
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.messageHandler;
    if (handler) handler.postMessage(text);
  }

  function pointOf(event, element) {
    if (event && event.detail > 0 && typeof event.clientX === "number" && (event.clientX || event.clientY)) {
      return [Math.round(event.clientX), Math.round(event.clientY)];
    }
    const r = element.getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.bottom)];
  }

  const handlers = {
    renderActions(m) {
      const actions = Array.isArray(m.actions) ? m.actions : [];
      const revisions = Array.isArray(m.actionRevisions) && m.actionRevisions.length === actions.length ? m.actionRevisions : null;
      const infos = infoKeys.map((key) => m[key]);
      if (adoptIfDrawn(m, actions, revisions, infos)) return;
      state.macroID = m.macroID;
      state.actions = actions;
      state.revisions = revisions ? { of: actions.slice(), list: revisions, edited: new Set() } : null;
      state.sentInfos = infos;
      state.hud = m.isHUDViewMode === true;
      state.infos = {
        date: byID(m.extraInsertDateActionInfos),
        click: byID(m.extraClickActionInfos),
        menuBar: byID(m.extraMenuBarItemSelectActionInfos),
        macro: byID(m.extraExecuteQuilloryMacroActionInfos),
        shortcut: byID(m.extraExecuteAppleShortcutActionInfos),
      };
      state.rendered = true;
      if (state.pendingEdit && find(state.pendingEdit)) {
        state.open.add(state.pendingEdit);
      }
      render();
      if (state.pendingEdit && find(state.pendingEdit)) {
        const id = state.pendingEdit;
        state.pendingEdit = null;
        focusEditor(id);
      }
    },
    enterActionEditMode(m) {
      const id = String(m.actionID || "").toUpperCase();
      if (!id) return;
      if (!find(id)) {
        state.pendingEdit = id;
        return;
      }
      state.open.add(id);
      render();
      focusEditor(id);
    },
    reportUpdatedKeystrokeMessage(m) {
      const capture = state.capture;
      if (!capture) return;
      capture.modifiers = Array.isArray(m.modifiers) ? m.modifiers : [];
      if (typeof m.keyString === "string") {
        capture.key = m.keyString;
        const modifiers = capture.modifiers.slice();
        sendUpdate(capture.actionID, (a) => {
          a.key = m.keyString;
          a.activeModifiers = modifiers;
        }, "Change Keystroke");
      }
      showCapture();
    },
    keystrokeMonitoringStopped(m) {
      const id = String(m.actionID || "").toUpperCase();
      if (state.capture && state.capture.actionID.toUpperCase() === id) {
        const done = state.capture;
        state.capture = null;
        render();
        announce(done.key ? "Recorded " + K.keystrokeLabel(done.modifiers, done.key) : "Stopped recording the keystroke");
        const button = document.querySelector('[data-key="' + cssID(done.actionID) + ':capture"]');
        if (button) button.focus();
      }
    },
    reportAppleScriptCompilationResults(m) {
      const id = String(m.actionID || "").toUpperCase();
      if (typeof m.richTextHTML === "string") state.compile[id] = { ok: true, message: "The script compiles." };
      else if (typeof m.errorMessage === "string") {
        const r = Array.isArray(m.errorRange) && m.errorRange.length === 2 ? m.errorRange : null;
        state.compile[id] = { ok: false, message: m.errorMessage, range: r };
      } else return;
      render();
    },
    cacheAppScopeIconImage(m) {
      if (typeof m.imageURLString !== "string" || !m.imageURLString.startsWith("data:image/png;base64,")) return;
      state.icons[m.scopeType + ":" + m.identifier] = m.imageURLString;
      render();
    },
  };

  const infoKeys = ["extraInsertDateActionInfos", "extraClickActionInfos", "extraMenuBarItemSelectActionInfos",
    "extraExecuteQuilloryMacroActionInfos", "extraExecuteAppleShortcutActionInfos"];
  // Most renders bring what is drawn already: the echo of the page's own edit, and the same message again (the
  // program renders on every update, and one edit is one update of the editor and one of its pane). Such a render
  // takes its objects in place of their drawn twins and touches no element. The steps whose revision moved, or
  // that the page edited since, are compared with what is drawn; past a few of them the list is redrawn as usual.
  const mostStepsComparedToAdopt = 16;
  function adoptIfDrawn(m, actions, revisions, infos) {
    const r = state.revisions;
    if (!r || !revisions || !state.rendered || state.pendingEdit || m.macroID !== state.macroID ||
        (m.isHUDViewMode === true) !== state.hud || actions.length !== state.actions.length) return false;
    for (let k = 0; k < infos.length; k++) if (!same(infos[k], state.sentInfos[k])) return false;
    const moved = [];
    for (let i = 0; i < actions.length; i++) {
      const now = state.actions[i];
      if (revisions[i] === r.list[i] && now === r.of[i] && !r.edited.has(now)) continue;
      const codable = actions[i];
      if (moved.length === mostStepsComparedToAdopt || !codable || !codable.action || !now || !now.action) return false;
      const drawn = drawnSteps.get(String(codable.action.id).toUpperCase());
      if (!drawn || !same(now, codable) || !same(drawn.codable, codable)) return false;
      moved.push(i);
    }
    for (const i of moved) {
      const drawn = drawnSteps.get(String(actions[i].action.id).toUpperCase());
      drawn.codable = actions[i];
      drawn.revision = revisions[i];
    }
    state.actions = actions;
    state.revisions = { of: actions.slice(), list: revisions, edited: new Set() };
    state.sentInfos = infos;
    if (state.hud) window.scrollTo(0, document.body.scrollHeight);
    return true;
  }

  window.onMessageFromApp = function (message) {
    if (typeof message === "string") {
      try { message = JSON.parse(message); } catch (e) { return; }
    }
    if (!message || typeof message !== "object") return;
    const handler = Object.prototype.hasOwnProperty.call(handlers, message.type) ? handlers[message.type] : null;
    if (handler) handler(message);
  };

  function isEmpty(object) {
    for (const k in object) if (Object.prototype.hasOwnProperty.call(object, k)) return false;
    return true;
  }

  function byID(list) {
    const out = {};
    (Array.isArray(list) ? list : []).forEach((info) => {
      if (info && typeof info.actionID === "string") out[info.actionID.toUpperCase()] = info;
    });
    return out;
  }

  // ---- the steps ----

  function walk(list, visit, depth) {
    (list || []).forEach((codable, index) => {
      visit(codable, list, index, depth || 0);
      const nested = codable && codable.action && codable.action.nestedActions;
      if (Array.isArray(nested)) walk(nested, visit, (depth || 0) + 1);
    });
  }

  // The step with that id, where it lies, and the top-level step that holds it (itself when it is one).
  function find(id) {
    const want = String(id).toUpperCase();
    for (const top of state.actions) {
      let found = null;
      walk([top], (codable, list, index) => {
        if (!found && codable && codable.action && String(codable.action.id).toUpperCase() === want) found = { codable, list, index };
      });
      if (found) {
        found.top = top;
        if (found.codable === top) { found.list = state.actions; found.index = state.actions.indexOf(top); }
        return found;
      }
    }
    return null;
  }

  // Posts the step's stored form with one change made by `change`, and keeps the page showing it until the
  // program's next render arrives.
  function sendUpdate(id, change, undoName, groupID) {
    const where = find(id);
    if (!where) return;
    const next = JSON.parse(JSON.stringify(where.codable));
    change(next.action);
    where.list[where.index] = next;
    // A nested step is replaced inside its top-level step's object, which then no longer is what was sent.
    if (state.revisions) state.revisions.edited.add(where.top);
    const body = { codableAction: next };
    if (undoName) body.undoActionName = undoName;
    if (groupID) body.undoGroupID = groupID;
    post("updateAction", body);
    delete state.compile[String(id).toUpperCase()];
    // A nested step changes inside its top-level step's object: that step is drawn afresh either way.
    renderEdited(where.codable === where.top ? next : where.top);
    return next.action;
  }

  function infoFor(type, id) {
    const i = state.infos;
    const key = String(id).toUpperCase();
    switch (type) {
      case "insertDate": return i.date[key];
      case "systemClick": case "browserClick": return i.click[key];
      case "menuBarItemSelect": return i.menuBar[key];
      case "executeQuilloryMacro": return i.macro[key];
      case "executeAppleShortcut": return i.shortcut[key];
      default: return undefined;
    }
  }

  // The program's revision of the step at `index` of the list it sent, when the page still holds what came.
  function revisionAt(codable, index) {
    const r = state.revisions;
    if (!r || r.of[index] !== codable || r.edited.has(codable)) return undefined;
    const revision = r.list[index];
    return typeof revision === "number" ? revision : undefined;
  }

  function groupsOf(list) {
    const groups = [];
    list.forEach((codable, index) => {
      if (!codable || !codable.action) return;
      const revision = revisionAt(codable, index);
      const scope = K.scopeOf(codable.actionType, codable.action);
      const last = groups[groups.length - 1];
      // Each id is upper-cased once per redraw, and the same string then serves every lookup.
      const id = String(codable.action.id).toUpperCase();
      if (last && scope.key !== null && last.scope.key === scope.key) {
        last.steps.push(codable);
        last.ids.push(id);
        last.revisions.push(revision);
      } else groups.push({ scope, steps: [codable], ids: [id], revisions: [revision] });
    });
    return groups;
  }

  // ---- drawing ----

  function el(tag, attrs, children) {
    const node = document.createElement(tag);
    Object.keys(attrs || {}).forEach((name) => {
      const value = attrs[name];
      if (value === undefined || value === null || value === false) return;
      if (name === "text") node.textContent = value;
      else if (name === "class") node.className = value;
      else if (name.startsWith("on")) node.addEventListener(name.slice(2), value);
      else node.setAttribute(name, value === true ? "" : String(value));
    });
    (children || []).forEach((c) => { if (c) node.appendChild(typeof c === "string" ? document.createTextNode(c) : c); });
    return node;
  }

  function cssID(id) {
    return String(id).replace(/[^A-Za-z0-9-]/g, "");
  }

  // Redraws what changed, step by step: a step whose stored form, infos and page state are as before keeps its
  // elements (a long macro redraws quickly, and a focused control that did not change is left alone); a group
  // keeps its element while its steps are the same ones, and redraws its heading only when that changes.
  const drawnSteps = new Map(); // step id -> { codable, info, flags, node }
  const drawnGroups = new Map(); // group key -> { node, head, headSig, list }

  // Deep equality of two JSON values, key order aside. Every step of the program's echo passes through here, so
  // it allocates nothing.
  const hasOwn = Object.prototype.hasOwnProperty;
  function same(a, b) {
    if (a === b) return true;
    if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
    if (Array.isArray(a)) {
      if (!Array.isArray(b) || a.length !== b.length) return false;
      for (let i = 0; i < a.length; i++) if (!same(a[i], b[i])) return false;
      return true;
    }
    if (Array.isArray(b)) return false;
    let count = 0;
    for (const k in a) {
      if (!hasOwn.call(b, k) || !same(a[k], b[k])) return false;
      count++;
    }
    for (const k in b) if (--count < 0) return false;
    return true;
  }

  // The page's own state of a step and its nested steps: open, script check, key capture, field messages.
  function stepFlags(codable) {
    const id = String(codable.action.id).toUpperCase();
    let flags = "";
    if (state.open.has(id)) flags += "o" + id;
    const compile = state.compile[id];
    if (compile) flags += "c" + id + JSON.stringify(compile);
    if (state.capture && String(state.capture.actionID).toUpperCase() === id) flags += "k" + id + JSON.stringify(state.capture);
    const nested = codable.action.nestedActions;
    if (Array.isArray(nested)) for (const c of nested) if (c && c.action) flags += stepFlags(c);
    return flags;
  }

  // Each redraw marks what it met with its own number, and lets go of the rest.
  let pass = 0;
  // Set for each redraw: no step is open, being checked or capturing a key, the usual case.
  let noPageState = true, hasCompile = false;

  function hasNested(codable) {
    const nested = codable.action.nestedActions;
    return Array.isArray(nested) && nested.length > 0;
  }

  // `revision` is the program's for this very object, or undefined: a step drawn at the same revision is the same
  // stored form, and the long comparison is left out.
  function stepNode(codable, id, group, revision) {
    const info = infoFor(codable.actionType, id) || null;
    const flags = noPageState || !(state.open.has(id) || hasNested(codable) || state.capture || hasCompile) ? "" : stepFlags(codable);
    const drawn = drawnSteps.get(id);
    if (drawn && drawn.seen !== pass && drawn.flags === flags && same(drawn.info, info) &&
        ((revision !== undefined && drawn.revision === revision) || same(drawn.codable, codable))) {
      drawn.codable = codable;
      drawn.revision = revision;
      drawn.group = group;
      drawn.seen = pass;
      return drawn.node;
    }
    const node = drawStep(codable, 0);
    drawnSteps.set(id, { codable, revision, info, flags, node, group, seen: pass });
    return node;
  }

  // Puts `nodes` in order as the element children of `parent`, moving only what is out of place. `placed` is what
  // the last call put there: when nothing changed the children are not walked at all.
  function placeChildren(parent, nodes, placed) {
    if (placed && placed.length === nodes.length) {
      let i = 0;
      while (i < nodes.length && nodes[i] === placed[i]) i++;
      if (i === nodes.length) return;
    }
    let at = parent.firstElementChild;
    for (const node of nodes) {
      if (at === node) at = at.nextElementSibling;
      else parent.insertBefore(node, at);
    }
    while (at) {
      const next = at.nextElementSibling;
      at.remove();
      at = next;
    }
  }

  // The groups go in blocks of a fixed count, the unit the browser lays out or skips when out of view: a change in
  // one group then lays out its block and the list of blocks, not every group of a long macro.
  const groupsPerBlock = 64;
  const blocks = []; // { node, placed }
  let placedBlocks = null;
  function placeInBlocks(root, nodes) {
    const shown = [];
    for (let at = 0, i = 0; at < nodes.length; at += groupsPerBlock, i++) {
      if (!blocks[i]) blocks[i] = { node: el("div", { class: "block", role: "none" }), placed: null };
      const members = nodes.slice(at, at + groupsPerBlock);
      placeChildren(blocks[i].node, members, blocks[i].placed);
      blocks[i].placed = members;
      shown.push(blocks[i].node);
    }
    for (let i = shown.length; i < blocks.length; i++) {
      blocks[i].node.replaceChildren();
      blocks[i].placed = null;
    }
    blocks.length = shown.length;
    placeChildren(root, shown, placedBlocks);
    placedBlocks = shown;
  }
  // About what fits in the window, then what one frame can afford.
  const stepsDrawnFirst = 60, stepsDrawnPerFrame = 800;
  let drawLater = 0;
  let waitingRoom = null;

  // The focused control and its caret, so that a redraw can give them back.
  function focusState() {
    const active = document.activeElement;
    const activeKey = active && active.dataset ? active.dataset.key : null;
    const keepActive = activeKey && (active.tagName === "TEXTAREA" || (active.tagName === "INPUT" && active.type !== "checkbox"));
    let selection = null;
    try {
      if (keepActive && typeof active.selectionStart === "number") selection = [active.selectionStart, active.selectionEnd, active.selectionDirection];
    } catch (e) {
      selection = null; // number inputs have no selection
    }
    return { active, activeKey, keepActive, selection };
  }

  // After a redraw replaced the focused control's step, within `scope`.
  function restoreFocus(focus, scope) {
    const { active, activeKey, keepActive, selection } = focus;
    if (active && typeof active._twinValue === "string") {
      // Kept in place by a redraw of its step: only its text may have to follow.
      const now = active._twinValue;
      delete active._twinValue;
      if (!(sameText(active, now, active.value) || (active._sent || []).some((v) => sameText(active, v, now)))) {
        active.value = now;
        active._group = null;
        active._sent = [];
        showFieldError(active, null);
      }
      return;
    }
    if (!activeKey || document.activeElement === active) return;
    const twin = scope.querySelector('[data-key="' + CSS.escape(activeKey) + '"]');
    rendering = true;
    try {
      if (twin && keepActive && twin.tagName === active.tagName) {
        // The field being typed in stays the same element, with its caret and its undo group, while the
        // program only echoes what was typed (possibly a few keys behind). Any other text came from
        // elsewhere, an undo say: the field shows it, and typing on is a new edit.
        const now = twin.value;
        const echo = sameText(active, now, active.value) || (active._sent || []).some((v) => sameText(active, v, now));
        twin.replaceWith(active);
        // It was in view a moment ago, and scrolling into view would lay out the whole list.
        active.focus({ preventScroll: true });
        if (!echo) {
          active.value = now;
          active._group = null;
          active._sent = [];
          showFieldError(active, null);
        } else if (selection) active.setSelectionRange(selection[0], selection[1], selection[2]);
      } else if (twin) twin.focus();
    } finally {
      rendering = false;
    }
  }

  function render(continuing) {
    const root = document.getElementById("steps");
    const focus = focusState();

    if (document.body.classList.contains("hud") !== state.hud) {
      document.body.classList.toggle("hud", state.hud);
      drawnGroups.clear();
      drawnSteps.clear();
    }
    const groups = groupsOf(state.actions);
    // A long macro is drawn a share at a time, the top first, one share a frame, so its first steps show at once.
    let budget = continuing === true ? stepsDrawnPerFrame : stepsDrawnFirst;
    let waitingSteps = 0;
    pass += 1;
    hasCompile = !isEmpty(state.compile);
    noPageState = !state.open.size && !state.capture && !hasCompile;
    let groupsSeen = 0, stepsSeen = 0;
    const nodes = [];
    for (const group of groups) {
      let key = group.ids.length === 1 ? group.ids[0] : group.ids.join("-");
      let drawn = drawnGroups.get(key);
      if (drawn && drawn.seen === pass) {
        // The same steps twice over: the second group is another.
        key += "#" + nodes.length;
        drawn = drawnGroups.get(key);
      }
      if (!drawn) {
        // A group not drawn yet waits for a later frame once this pass has drawn its share; an open editor does not.
        if (budget <= 0 && !(state.open.size && group.steps.some((c) => state.open.has(String(c.action.id).toUpperCase())))) {
          waitingSteps += group.steps.length;
          continue;
        }
        budget -= group.steps.length;
        const list = el("div", { class: "group-steps", role: "group" });
        drawn = { node: el("div", { class: "group", role: "listitem" }, [list]), head: null, scope: null, icon: null, list, placed: null, seen: 0 };
        drawnGroups.set(key, drawn);
      }
      drawn.seen = pass;
      groupsSeen++;
      const scope = group.scope;
      const icon = scope.kind === "app" || scope.kind === "website" ? state.icons[scope.kind + ":" + scope.identifier] || "" : "";
      const was = drawn.scope;
      if (!was || was.kind !== scope.kind || was.key !== scope.key || was.name !== scope.name || was.identifier !== scope.identifier || drawn.icon !== icon) {
        const head = drawGroupHead(group);
        if (drawn.head) drawn.node.replaceChild(head, drawn.head);
        else drawn.node.insertBefore(head, drawn.list);
        drawn.head = head;
        drawn.scope = scope;
        drawn.icon = icon;
        drawn.list.setAttribute("aria-labelledby", head.querySelector(".scope").id);
      }
      const stepNodes = new Array(group.steps.length);
      for (let i = 0; i < group.steps.length; i++) stepNodes[i] = stepNode(group.steps[i], group.ids[i], drawn, group.revisions[i]);
      stepsSeen += group.steps.length;
      placeChildren(drawn.list, stepNodes, drawn.placed);
      drawn.placed = stepNodes;
      nodes.push(drawn.node);
    }
    if (drawnGroups.size > groupsSeen) for (const [key, drawn] of Array.from(drawnGroups)) if (drawn.seen !== pass) drawnGroups.delete(key);
    if (drawnSteps.size > stepsSeen) for (const [id, drawn] of Array.from(drawnSteps)) if (drawn.seen !== pass) drawnSteps.delete(id);
    if (waitingSteps) {
      // What is still to be drawn holds its room below, so the scroll bar is about right from the start.
      if (!waitingRoom) waitingRoom = el("div", { class: "waiting-room", "aria-hidden": "true" });
      waitingRoom.style.height = waitingSteps * 44 + "px";
      nodes.push(waitingRoom);
      root.setAttribute("aria-busy", "true");
      // The next share is drawn just before the frame after the next one is painted: the next shows this pass.
      if (!drawLater) drawLater = requestAnimationFrame(() => { drawLater = requestAnimationFrame(() => { drawLater = 0; render(true); }); });
    } else root.removeAttribute("aria-busy");
    placeInBlocks(root, nodes);
    document.getElementById("empty").hidden = !state.rendered || state.actions.length > 0;

    restoreFocus(focus, root);
    if (state.hud) window.scrollTo(0, document.body.scrollHeight);
    askForIcons(groups);
  }

  // An edit made on the page changes one top-level step: while the step stays in its group under the same heading,
  // only that step is drawn again; otherwise the whole list is.
  function renderEdited(top) {
    const id = String(top.action.id).toUpperCase();
    const drawn = drawnSteps.get(id);
    const group = drawn && drawn.group;
    const before = drawn && K.scopeOf(drawn.codable.actionType, drawn.codable.action);
    const after = K.scopeOf(top.actionType, top.action);
    if (!group || !drawn.node.isConnected || document.body.classList.contains("hud") !== state.hud ||
        before.kind !== after.kind || before.key !== after.key || before.name !== after.name || before.identifier !== after.identifier) {
      drawnSteps.delete(id);
      render();
      return;
    }
    const focus = focusState();
    const fresh = drawStep(top, 0);
    let node = fresh;
    if (focus.keepActive && drawn.node.contains(focus.active) && morphAround(drawn.node, fresh, focus.active)) node = drawn.node;
    else {
      drawn.node.replaceWith(fresh);
      const at = group.placed ? group.placed.indexOf(drawn.node) : -1;
      if (at >= 0) group.placed[at] = fresh;
    }
    drawnSteps.set(id, { codable: top, info: infoFor(top.actionType, top.action.id) || null, flags: stepFlags(top), node, group, seen: drawn.seen });
    restoreFocus(focus, node);
  }

  // Makes `old` show what `fresh` shows while the field `keep` inside it stays where it is, focused: moving a
  // focused field out of the document and back costs a layout of the whole list. Along the path from `old` down to
  // `keep` each element stays and takes its counterpart's attributes; every other node becomes its counterpart.
  // The counterpart of `keep` takes no part; false, with nothing changed, when the two do not match in shape.
  function morphAround(old, fresh, keep) {
    const pairs = [];
    let o = old, f = fresh;
    while (o !== keep) {
      let child = keep;
      while (child.parentNode !== o) child = child.parentNode;
      const at = Array.prototype.indexOf.call(o.childNodes, child);
      const twin = f.childNodes[at];
      if (o.childNodes.length !== f.childNodes.length || !twin || twin.nodeName !== child.nodeName) return false;
      pairs.push([o, f, child]);
      o = child;
      f = twin;
    }
    if (keep.dataset.key !== f.dataset.key) return false;
    for (const [into, from, kept] of pairs) {
      for (const name of into.getAttributeNames()) if (!from.hasAttribute(name)) into.removeAttribute(name);
      for (const name of from.getAttributeNames()) if (into.getAttribute(name) !== from.getAttribute(name)) into.setAttribute(name, from.getAttribute(name));
      const olds = Array.from(into.childNodes), news = Array.from(from.childNodes);
      olds.forEach((n, i) => { if (n !== kept) into.replaceChild(news[i], n); });
    }
    // The field's own attributes, and the text it would show, come from its counterpart as after a redraw.
    keep._twinValue = f.value;
    return true;
  }

  function askForIcons(groups) {
    groups.forEach((g) => {
      if (g.scope.kind !== "app" && g.scope.kind !== "website") return;
      const key = g.scope.kind + ":" + g.scope.identifier;
      if (state.askedIcons.has(key)) return;
      state.askedIcons.add(key);
      post("fetchAppScopeIconImage", { scopeType: g.scope.kind, identifier: g.scope.identifier });
    });
  }

  function drawGroupHead(group) {
    const ids = group.steps.map((c) => c.action.id);
    const scope = group.scope;
    const icon = state.icons[scope.kind + ":" + scope.identifier];
    const label = scope.kind === "website" ? "Website " + scope.name : scope.kind === "app" ? scope.name : "Any application";
    const headID = "group-" + cssID(ids[0]);
    return el("div", {
      class: "group-head",
      oncontextmenu: (e) => {
        e.preventDefault();
        if (keyboardMenuPending) { keyboardMenuPending = false; return; }
        post("showGroupContextMenu", { actionIDs: ids, point: [Math.round(e.clientX), Math.round(e.clientY)] });
      },
    }, [
      icon ? el("img", { class: "scope-icon", src: icon, alt: "" }) : el("span", { class: "scope-icon placeholder", "aria-hidden": "true", text: (scope.name || "?").slice(0, 1).toUpperCase() }),
      el("button", {
        class: "scope", id: headID, type: "button", "aria-haspopup": "menu", "data-key": "group:" + ids.map(cssID).join("-") + ":scope",
        "aria-label": "Application for these steps: " + label, title: label,
        onclick: (e) => post("showAppScopePickerContextMenu", { actionIDs: ids, point: pointOf(e, e.currentTarget) }),
      }, [el("span", { class: "scope-name", text: label }), el("span", { class: "chevron", "aria-hidden": "true", text: "\u25BE" })]),
      el("span", { class: "spacer" }),
      el("button", {
        class: "icon-button", type: "button", "aria-haspopup": "menu", "data-key": "group:" + ids.map(cssID).join("-") + ":menu",
        "aria-label": "Options for these " + ids.length + " steps", title: "Options for these steps",
        onclick: (e) => post("showGroupContextMenu", { actionIDs: ids, point: pointOf(e, e.currentTarget) }),
      }, ["\u22EF"]),
    ]);
  }

  function drawStep(codable, depth) {
    const type = codable.actionType;
    const a = codable.action;
    const id = a.id;
    const kind = K.kinds[type] || { icon: "?", name: type, title: () => type, fields: [] };
    const info = depth === 0 ? infoFor(type, id) : undefined;
    const title = kind.title(a, info);
    const description = K.describe(type, a);
    const isOpen = state.open.has(String(id).toUpperCase()) && !state.hud;
    const editorID = "editor-" + cssID(id);

    const main = el("button", {
      class: "step-main", type: "button", "data-key": cssID(id) + ":row", "data-step": id,
      "aria-expanded": state.hud ? null : String(isOpen), "aria-controls": isOpen ? editorID : null,
      "aria-label": kind.name + ": " + title + (description ? ", " + description : ""),
      onclick: () => { if (!state.hud) toggle(id); },
      onkeydown: stepKey,
    }, [
      el("span", { class: "kind-icon kind-" + type, "aria-hidden": "true", text: kind.icon }),
      el("span", { class: "step-text" }, [
        el("span", { class: "step-title", text: title }),
        description ? el("span", { class: "step-description", text: description }) : null,
      ]),
    ]);
    const head = el("div", {
      class: "step-head",
      oncontextmenu: (e) => {
        e.preventDefault();
        if (keyboardMenuPending) { keyboardMenuPending = false; return; }
        post("showActionContextMenu", { actionID: id, point: [Math.round(e.clientX), Math.round(e.clientY)] });
      },
    }, [
      main,
      el("button", {
        class: "icon-button step-menu", type: "button", "aria-haspopup": "menu", "data-key": cssID(id) + ":menu",
        "aria-label": "Options for step " + title, title: "Options",
        onclick: (e) => post("showActionContextMenu", { actionID: id, point: pointOf(e, e.currentTarget) }),
      }, ["\u22EF"]),
    ]);
    const item = el("div", { class: "step" + (isOpen ? " open" : "") + (depth ? " nested" : ""), role: "listitem", "data-type": type }, [head]);
    if (isOpen) item.appendChild(drawEditor(codable, kind, editorID));
    if (Array.isArray(a.nestedActions) && a.nestedActions.length) {
      const nested = el("div", { class: "nested-steps", role: "list", "aria-label": "Steps for each item" },
        [el("div", { class: "nested-caption", "aria-hidden": "true", text: "For each item" })]);
      a.nestedActions.forEach((c) => { if (c && c.action) nested.appendChild(drawStep(c, depth + 1)); });
      item.appendChild(nested);
    }
    return item;
  }

  function toggle(id) {
    const key = String(id).toUpperCase();
    if (state.open.has(key)) state.open.delete(key);
    else state.open.add(key);
    render();
  }

  function focusEditor(id) {
    const editor = document.getElementById("editor-" + cssID(id));
    if (!editor) return;
    editor.scrollIntoView({ block: "nearest" });
    const first = editor.querySelector("input, textarea, select, button");
    if (first) first.focus();
  }

  function stepKey(e) {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      const rows = Array.from(document.querySelectorAll(".step-main"));
      const i = rows.indexOf(e.currentTarget);
      const next = rows[i + (e.key === "ArrowDown" ? 1 : -1)];
      if (next) next.focus();
      e.preventDefault();
    } else if (e.key === "Home" || e.key === "End") {
      const rows = Array.from(document.querySelectorAll(".step-main"));
      const target = e.key === "Home" ? rows[0] : rows[rows.length - 1];
      if (target) target.focus();
      e.preventDefault();
    }
  }

  // ---- the editor of one step ----

  function drawEditor(codable, kind, editorID) {
    const a = codable.action;
    const id = a.id;
    const rows = [];
    kind.fields.forEach((field, n) => {
      if (field.key && !(field.key in a)) return;
      if (field.when && !field.when(a)) return;
      const node = drawField(codable, field, n);
      if (node) rows.push(node);
    });
    const editor = el("div", {
      class: "editor", id: editorID, role: "region", "aria-label": "Edit " + kind.name.toLowerCase() + " step",
      onkeydown: (e) => {
        if (e.key === "Escape" && !state.capture) {
          e.preventDefault();
          state.open.delete(String(id).toUpperCase());
          render();
          const row = document.querySelector('[data-key="' + cssID(id) + ':row"]');
          if (row) row.focus();
        }
      },
    }, rows);
    return editor;
  }

  function fieldKey(id, field, n) {
    return cssID(id) + ":" + (field.key || field.type) + ":" + n;
  }

  function labelled(label, control, extra) {
    return el("div", { class: "field" }, [el("label", { for: control.id, text: label }), control].concat(extra || []));
  }

  function drawField(codable, field, n) {
    const a = codable.action;
    const id = a.id;
    const type = codable.actionType;
    const key = fieldKey(id, field, n);
    const domID = "f-" + key.replace(/:/g, "-");
    switch (field.type) {
      case "text":
      case "textarea": {
        const shown = (s) => (field.get ? field.get(s) : s[field.key] || "");
        const control = el(field.type === "text" ? "input" : "textarea", Object.assign({
          id: domID, "data-key": key, type: field.type === "text" ? field.inputType || "text" : null,
          rows: field.type === "textarea" ? 2 : null, spellcheck: "false",
        }, typing((v, group) => sendUpdate(id, (s) => { if (field.set) field.set(s, v); else s[field.key] = v; }, field.undo, group), shown)));
        const value = shown(a);
        control.value = value;
        return labelled(field.label, control);
      }
      case "number": {
        const scale = field.scale || 1;
        const error = state.fieldErrors[key];
        const control = el("input", Object.assign({
          id: domID, "data-key": key, type: "text", inputmode: "decimal", spellcheck: "false",
          "aria-invalid": error ? "true" : null, "aria-describedby": domID + "-error",
        }, typing((raw, group, input) => {
          const problem = numberProblem(raw, scale, field.unit);
          showFieldError(input, problem);
          if (problem) return null;
          const stored = Math.round(Number(raw) * scale);
          return sendUpdate(id, (s) => { s[field.key] = stored; }, field.undo, group);
        }, (s) => numberText(s[field.key], scale))));
        control.addEventListener("change", (e) => {
          // Text the step cannot store goes once the user leaves the field: it shows the stored value again.
          const input = e.currentTarget;
          if (!state.fieldErrors[input.dataset.key]) return;
          const now = find(id);
          input.value = numberText(now ? now.codable.action[field.key] : a[field.key], scale);
          showFieldError(input, null);
        });
        control.value = numberText(a[field.key], scale);
        return labelled(field.label, control, [
          el("span", { class: "unit", "aria-hidden": "true", text: field.unit }),
          el("span", { class: "field-error", id: domID + "-error", role: "alert", text: error || "", hidden: !error }),
        ]);
      }
      case "checkbox": {
        const control = el("input", {
          id: domID, "data-key": key, type: "checkbox",
          onchange: (e) => {
            const v = e.currentTarget.checked;
            sendUpdate(id, (s) => { s[field.key] = v; }, field.undo);
          },
        });
        control.checked = a[field.key] === true;
        return el("div", { class: "field check" }, [control, el("label", { for: domID, text: field.label })]);
      }
      case "select": {
        const control = el("select", {
          id: domID, "data-key": key,
          onchange: (e) => {
            const v = Number(e.currentTarget.value);
            sendUpdate(id, (s) => { s[field.key] = v; }, field.undo);
          },
        }, field.options.map(([value, label]) => el("option", { value: String(value), text: label })));
        const known = field.options.some(([value]) => value === a[field.key]);
        if (!known) control.insertBefore(el("option", { value: String(a[field.key]), text: String(a[field.key]) }), control.firstChild);
        control.value = String(a[field.key]);
        return labelled(field.label, control);
      }
      case "modifiers": {
        const held = a[field.key] || [];
        const boxes = K.modifierOrder.slice(0, 4).map((m) => {
          const boxID = domID + "-" + m;
          const box = el("input", {
            id: boxID, type: "checkbox", "data-key": key + ":" + m,
            onchange: (e) => {
              const on = e.currentTarget.checked;
              sendUpdate(id, (s) => {
                const list = (s[field.key] || []).filter((x) => x !== m);
                if (on) list.push(m);
                s[field.key] = on ? list : list;
              }, field.undo);
            },
          });
          box.checked = held.indexOf(m) >= 0;
          return el("span", { class: "modifier" }, [box, el("label", { for: boxID, text: K.modifierNames[m] })]);
        });
        return el("fieldset", { class: "field modifiers" }, [el("legend", { text: field.label })].concat(boxes));
      }
      case "keystroke": {
        const capturing = state.capture && state.capture.actionID === id;
        const shown = capturing ? K.keystrokeLabel(state.capture.modifiers, state.capture.key) : K.keystrokeLabel(a.activeModifiers, a.key);
        return el("div", { class: "field" }, [
          el("span", { class: "label", id: domID + "-label", text: field.label }),
          el("kbd", { class: "keystroke" + (capturing ? " capturing" : ""), id: domID + "-value", "aria-live": "polite", "aria-labelledby": domID + "-label",
            text: capturing ? (shown || "Press a key\u2026") : shown || "None" }),
          el("button", {
            type: "button", "data-key": cssID(id) + ":capture", "aria-pressed": capturing ? "true" : "false",
            "aria-describedby": domID + "-value",
            onclick: () => {
              if (state.capture && state.capture.actionID === id) return;
              state.capture = { actionID: id, modifiers: [], key: null };
              post("beginMonitoringKeystrokes", { actionID: id });
              render();
              announce("Press the keystroke to record");
            },
          }, [capturing ? "Recording\u2026" : "Record keystroke"]),
        ]);
      }
      case "script": {
        const result = state.compile[String(id).toUpperCase()];
        const control = el("textarea", Object.assign({
          id: domID, "data-key": key, class: "code", rows: 5, spellcheck: "false",
          "aria-invalid": result && !result.ok ? "true" : null, "aria-describedby": result ? domID + "-result" : null,
        }, typing((v, group) => sendUpdate(id, (s) => { s[field.key] = v; }, field.undo, group), (s) => s[field.key] || "")));
        control.value = a[field.key] || "";
        const extra = [el("div", { class: "actions" }, [el("button", {
          type: "button", "data-key": cssID(id) + ":compile",
          onclick: () => post("compileAppleScriptAction", { actionID: id }),
        }, ["Check script"])])];
        if (result) extra.push(drawCompileResult(result, a[field.key] || "", domID));
        return labelled(field.label, control, extra);
      }
      case "path": {
        const items = a[field.key] || [];
        const inputs = items.map((item, i) => {
          const input = el("input", Object.assign({
            type: "text", "data-key": key + ":" + i, "aria-label": field.label + " level " + (i + 1),
          }, typing((v, group) => sendUpdate(id, (s) => { s[field.key] = (s[field.key] || []).slice(); s[field.key][i] = v; }, field.undo, group),
            (s) => (s[field.key] || [])[i] || "")));
          input.value = item;
          return input;
        });
        const joined = [];
        inputs.forEach((input, i) => { if (i) joined.push(el("span", { class: "sep", "aria-hidden": "true", text: "\u203A" })); joined.push(input); });
        return el("fieldset", { class: "field path" }, [el("legend", { text: field.label })].concat(joined));
      }
      case "menu":
        return el("div", { class: "field actions" }, [el("button", {
          type: "button", "aria-haspopup": "menu", "data-key": key, "aria-label": field.name,
          onclick: (e) => post("showActionSpecificContextMenu", { actionID: id, point: pointOf(e, e.currentTarget) }),
        }, [field.label])]);
      case "popover":
        return el("div", { class: "field actions" }, [
          el("span", { class: "preview", text: (infoFor(type, id) || {}).formattedCurrentDate || "" }),
          el("button", {
            type: "button", "aria-haspopup": "dialog", "data-key": key, "aria-label": field.name,
            onclick: (e) => post("showInsertDateActionPopover", { actionID: id, point: pointOf(e, e.currentTarget) }),
          }, [field.label]),
        ]);
      case "request":
        return el("div", { class: "field actions" }, [el("button", {
          type: "button", "data-key": key,
          onclick: () => post(field.request, { actionID: id }),
        }, [field.label])]);
      default:
        return null;
    }
  }

  function drawCompileResult(result, script, domID) {
    const box = el("div", { class: "compile " + (result.ok ? "ok" : "error"), id: domID + "-result", role: "status" }, [
      el("span", { text: result.message }),
    ]);
    if (!result.ok && result.range) {
      const start = Math.max(0, Math.min(script.length, Number(result.range[0]) || 0));
      const end = Math.max(start, Math.min(script.length, start + (Number(result.range[1]) || 0)));
      box.appendChild(el("pre", { class: "excerpt", "aria-label": "The script with the faulty part marked" }, [
        script.slice(0, start), el("mark", { text: script.slice(start, end) || " " }), script.slice(end),
      ]));
      box.appendChild(el("button", {
        type: "button", class: "link", "data-key": domID + ":show-error",
        onclick: () => {
          const area = document.getElementById(domID);
          if (area) { area.focus(); area.setSelectionRange(start, end); }
        },
      }, ["Select the faulty part"]));
    }
    return box;
  }

  // Handlers of a field the user types in: one undo group for each visit to the field, and the values sent
  // in it, so that a redraw can tell the program's echo of an edit from a change made elsewhere (an undo).
  // `send` posts the value and returns the step as sent, or nothing; `shown` is the field's text for a step.
  function typing(send, shown) {
    return {
      onfocus: (e) => { if (!rendering) startVisit(e.currentTarget); },
      oninput: (e) => {
        const input = e.currentTarget;
        if (!input._group) startVisit(input);
        const sent = send(input.value, input._group, input);
        if (sent) input._sent.push(shown(sent));
      },
    };
  }

  function startVisit(input) {
    input._group = newGroup();
    input._sent = [];
  }

  function sameText(input, a, b) {
    return input.type === "number" ? a !== "" && b !== "" && Number(a) === Number(b) : a === b;
  }

  // Stored numbers are whole milliseconds: a field refuses what its step cannot store exactly.
  const largestStored = Number.MAX_SAFE_INTEGER;
  function numberProblem(raw, scale, unit) {
    const text = String(raw).trim();
    const decimals = scale === 1 ? 0 : Math.round(Math.log10(scale));
    const pattern = decimals ? new RegExp("^\\d+(\\.\\d{0," + decimals + "})?$|^\\.\\d{1," + decimals + "}$") : /^\d+$/;
    const largest = Math.floor(largestStored / scale);
    const range = "Enter a number from 0 to " + largest + (decimals ? " with at most " + decimals + " decimals" : " without decimals");
    if (!pattern.test(text)) return text === "" ? "Enter a number" : range;
    const stored = Math.round(Number(text) * scale);
    if (!Number.isSafeInteger(stored) || stored > largestStored) return range;
    return null;
  }

  function numberText(value, scale) {
    const n = typeof value === "number" ? value : 0;
    if (scale === 1 || !Number.isSafeInteger(n)) return String(n / (scale === 1 ? 1 : scale));
    const whole = Math.floor(n / scale);
    const rest = n % scale;
    if (!rest) return String(whole);
    return whole + "." + String(rest).padStart(String(scale).length - 1, "0").replace(/0+$/, "");
  }

  // The message beside a field whose text its step cannot store; none clears it.
  function showFieldError(input, problem) {
    const key = input && input.dataset ? input.dataset.key : null;
    if (!key) return;
    if (problem) state.fieldErrors[key] = problem;
    else delete state.fieldErrors[key];
    const box = document.getElementById(input.getAttribute("aria-describedby") || "");
    if (input.getAttribute("aria-describedby") && box && box.classList.contains("field-error")) {
      box.textContent = problem || "";
      box.hidden = !problem;
    }
    if (problem) input.setAttribute("aria-invalid", "true");
    else if (box && box.classList.contains("field-error")) input.removeAttribute("aria-invalid");
  }

  function newGroup() {
    groupCounter += 1;
    return "edit-" + Date.now().toString(36) + "-" + groupCounter;
  }

  function showCapture() {
    const c = state.capture;
    if (!c) return;
    const value = document.querySelector('.keystroke.capturing');
    if (value) value.textContent = K.keystrokeLabel(c.modifiers, c.key) || "Press a key\u2026";
  }

  function announce(text) {
    const live = document.getElementById("announcer");
    if (live) live.textContent = text;
  }

  // ---- keys and menus for the whole page ----

  function editable(target) {
    return target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable);
  }

  document.addEventListener("keydown", (e) => {
    if (state.capture) return; // the program is taking these keys for a keystroke step
    // Ctrl+Z and Ctrl+Shift+Z are the macro's Undo and Redo, which the program's menu answers; a field's own
    // undo would only make the page and the stored macro disagree.
    if ((e.ctrlKey || e.metaKey) && !e.altKey && /^[zZyY]$/.test(e.key)) {
      e.preventDefault();
      return;
    }
    if ((e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && (e.key === "ArrowUp" || e.key === "ArrowDown") && !editable(e.target)) {
      e.preventDefault();
      post(e.key === "ArrowUp" ? "selectPreviousMacro" : "selectNextMacro");
      return;
    }
    if (e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) {
      const row = e.target && e.target.closest ? e.target.closest(".step-head, .group-head") : null;
      if (!row) return;
      e.preventDefault();
      keyboardMenuPending = true;
      const menuButton = row.querySelector(".icon-button");
      if (menuButton) menuButton.click();
    }
  });

  document.addEventListener("beforeinput", (e) => {
    if (e.inputType === "historyUndo" || e.inputType === "historyRedo") e.preventDefault();
  }, true);

  // The browser's own context menu offers nothing here but in text fields; steps and groups ask for ours.
  document.addEventListener("contextmenu", (e) => {
    keyboardMenuPending = false;
    if (!editable(e.target)) e.preventDefault();
  });
  document.addEventListener("pointerdown", () => { keyboardMenuPending = false; }, true);

  window.addEventListener("DOMContentLoaded", () => {
    render();
    post("appLoaded");
  });
})();
