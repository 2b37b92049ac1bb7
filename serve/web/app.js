// The model editor: one page over the server's JSON API. Every change is a POST answered with
// the new state; the views are then drawn again from fresh reads. Attributes, values and
// options are named by their ids, which stay while other things change (see api.js for the
// revisions and the news of other windows). This module is the frame: the tabs, the header's
// actions and the keys; each view has its own module.

import { store, ui, att, setFrame } from "./store.js";
import { api, change, watch, svgText, fetchRaw } from "./api.js";
import { el, showError } from "./dom.js";
import { drawHeader } from "./view_header.js";
import { drawTree, wireTree, deleteSelected } from "./view_tree.js";
import { drawAttribute } from "./view_scale.js";
import { drawRules } from "./view_rules.js";
import { drawOptions } from "./view_options.js";
import { drawChart } from "./view_chart.js";
import { drawWhatIf } from "./view_whatif.js";
import { drawStatus } from "./view_status.js";
import { drawDrawing } from "./view_drawing.js";
import { drawSettings } from "./view_settings.js";

async function load() {
  store.state = await api("GET", "state");
  if (store.state.tree.length) ui.att = store.state.tree[0].id;
  await redraw();
  watch();
}

const drawers = { attribute: drawAttribute, rules: drawRules, options: drawOptions, chart: drawChart,
  whatif: drawWhatIf, status: drawStatus, drawing: drawDrawing, settings: drawSettings };

function selectTab(name) {
  ui.tab = name;
  for (const b of document.querySelectorAll(".tabs button")) b.classList.toggle("active", b.dataset.tab === name);
  for (const t of document.querySelectorAll(".tab")) t.hidden = t.id !== "tab-" + name;
  redraw();
}

// The element that has the focus, as a selector that finds its successor once the views are
// drawn again, with the text typed in it and not committed yet.
function focusOf() {
  const f = document.activeElement;
  if (!f || f === document.body) return null;
  const sel = f.id ? "#" + CSS.escape(f.id) : f.dataset.focus ? `[data-focus="${CSS.escape(f.dataset.focus)}"]` : null;
  return sel && { sel, text: f.dataset.entry !== undefined && f.value !== f.defaultValue ? f.value : null };
}

// Puts the focus back where it was, unless the user has put it somewhere since.
function refocus(focus) {
  if (!focus || (document.activeElement && document.activeElement !== document.body)) return;
  const e = document.querySelector(focus.sel);
  if (!e) return;
  if (focus.text !== null) e.value = focus.text;
  e.focus();
}

async function redraw() {
  const focus = focusOf();
  drawHeader();
  drawTree();
  refocus(focus);
  try {
    await drawers[ui.tab]();
  } catch (e) {
    showError(e.message);
  }
  refocus(focus);
  document.body.dataset.ready = String(Date.now());
}

async function download() {
  const format = document.getElementById("export-format").value;
  let blob, name;
  if (format === "svg") {
    try {
      blob = new Blob([await svgText("render")], { type: "image/svg+xml" });
    } catch (e) { showError(e.message); return; }
    name = (store.state.name || "model") + ".svg";
  } else {
    const res = await fetchRaw("export?format=" + format);
    if (!res.ok) { showError((await res.json()).error); return; }
    blob = await res.blob();
    const m = /filename="([^"]+)"/.exec(res.headers.get("Content-Disposition") || "");
    name = m ? m[1] : "model." + format;
  }
  const a = el("a", { href: URL.createObjectURL(blob), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// The report of `zolm report`, saved as a page that opens in any browser.
async function report() {
  let blob;
  try {
    blob = new Blob([await svgText("report")], { type: "text/html" });
  } catch (e) { showError(e.message); return; }
  const a = el("a", { href: URL.createObjectURL(blob), download: (store.state.name || "model") + " report.html" });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function wire() {
  for (const b of document.querySelectorAll(".tabs button")) b.addEventListener("click", () => selectTab(b.dataset.tab));
  document.getElementById("new-model").addEventListener("click", () => {
    if (confirm("Start an empty model? Undo brings the present one back; Save writes over the model file.")) change("new");
  });
  document.getElementById("undo").addEventListener("click", () => change("undo"));
  document.getElementById("redo").addEventListener("click", () => change("redo"));
  document.getElementById("save").addEventListener("click", () => change("save"));
  document.getElementById("export").addEventListener("click", download);
  document.getElementById("report").addEventListener("click", report);
  document.getElementById("import").addEventListener("change", async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    const format = file.name.split(".").pop().toLowerCase();
    await change("import", { format, text: await file.text() });
    e.target.value = "";
  });
  // The name box empties once the attribute is added, so a second click cannot add it twice.
  const box = document.getElementById("new-attribute");
  const add = async (parent) => { if (await change("attribute/add", { parent, name: box.value })) box.value = ""; };
  // In an empty model there is nothing to add an input to: the first attribute goes on top.
  document.getElementById("add-input").addEventListener("click", () => add(att(ui.att) ? ui.att : -1));
  document.getElementById("add-top").addEventListener("click", () => add(-1));
  document.getElementById("move-up").addEventListener("click", () => change("attribute/move", { att: ui.att, offset: -1 }));
  document.getElementById("move-down").addEventListener("click", () => change("attribute/move", { att: ui.att, offset: 1 }));
  document.getElementById("move-under").addEventListener("click", () =>
    change("attribute/move", { att: ui.att, parent: Number(document.getElementById("move-to").value) }));
  document.getElementById("delete-attribute").addEventListener("click", deleteSelected);
  wireTree();
  document.getElementById("linking").addEventListener("change", (e) => change("settings", { linking: e.target.checked }));
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.target.tagName === "INPUT") return;
    if (e.key === "z") { e.preventDefault(); change("undo"); }
    if (e.key === "y") { e.preventDefault(); change("redo"); }
    if (e.key === "s") { e.preventDefault(); change("save"); }
  });
  // In the other boxes (new names, numbers) Enter does what the box's button does (the next
  // button of its row) and Escape puts back what the box showed. The entry boxes of names and
  // descriptions (dom.js) see to their own keys.
  document.addEventListener("keydown", (e) => {
    const t = e.target;
    if (t.tagName !== "INPUT" || t.type === "checkbox" || t.type === "file" || t.dataset.entry !== undefined) return;
    if (e.key === "Escape") {
      t.value = t.defaultValue;
      t.dispatchEvent(new Event("input"));
      t.blur();
      e.preventDefault();
    } else if (e.key === "Enter" && !e.ctrlKey && !e.metaKey) {
      const scope = t.closest("tr, .row, .tree-tools");
      const next = scope && [...scope.querySelectorAll("button")].find(b =>
        t.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
      if (next) {
        e.preventDefault();
        next.click();
      }
    }
  });
  // Leaving with unsaved changes asks first.
  window.addEventListener("beforeunload", (e) => {
    if (store.state && store.state.dirty) { e.preventDefault(); e.returnValue = ""; }
  });
}

setFrame(redraw, selectTab);
wire();
load().catch(e => showError(e.message));
