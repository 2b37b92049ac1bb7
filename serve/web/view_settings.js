// The model's settings: the form of its option data files (as the model file keeps it) and the
// linking of same-named attributes. Each choice applies at once and can be undone.

import { store } from "./store.js";
import { change } from "./api.js";
import { el } from "./dom.js";

function choice(id, label, value, choices, meaning, apply) {
  const sel = el("select", { id, onchange: () => apply(sel.value) },
    ...choices.map(([v, text]) => el("option", { value: v, selected: v === value }, text)));
  return el("div", { class: "setting" }, el("label", {}, label + " ", sel), el("p", { class: "legend" }, meaning));
}

function flag(id, label, checked, meaning, apply) {
  const box = el("input", { type: "checkbox", id, checked, onchange: () => apply(box.checked) });
  return el("div", { class: "setting" }, el("label", {}, box, " " + label), el("p", { class: "legend" }, meaning));
}

export function drawSettings() {
  const tab = document.getElementById("tab-settings");
  const s = store.state.settings;
  const set = (fields) => change("settings", fields);
  tab.replaceChildren(el("div", { class: "panel" },
    el("h2", {}, "Option data files"),
    el("p", {}, "How the options are written to a data file (Save with a data file, ZOLmEval's files) and how a data file given with the model is read."),
    choice("setting-value-form", "Values as", s.optDataType,
      [["text", "value names"], ["one", "numbers from 1"], ["zero", "numbers from 0"]],
      "A cell names its value (low), or gives its place on the scale counted from 1 or from 0.",
      (v) => set({ optDataType: v })),
    choice("setting-orientation", "Layout", s.optTranspose ? "rows" : "columns",
      [["rows", "one row per option"], ["columns", "one column per option"]],
      "One row per option (attribute names in the first row) is what spreadsheets write; one column per option has the attribute names down the first column.",
      (v) => set({ optTranspose: v === "rows" })),
    flag("setting-indent", "Indent attribute names by level", s.optLevels,
      "Names are written with one \". \" per level below the top, so that the tree shows in the file, and these dots are taken off when a file is read.",
      (v) => set({ optLevels: v })),
    choice("setting-attributes", "Attributes written", s.optDataAll ? "all" : "basic",
      [["all", "all attributes"], ["basic", "basic attributes only"]],
      "All attributes adds the aggregate ones with their evaluated values; basic attributes only writes just what is entered.",
      (v) => set({ optDataAll: v === "all" }))),
    el("div", { class: "panel" },
      el("h2", {}, "Attributes"),
      flag("setting-linking", "Link same-named attributes", s.linking,
        "A basic attribute named like another attribute takes that attribute's values instead of its own.",
        (v) => set({ linking: v }))));
}
