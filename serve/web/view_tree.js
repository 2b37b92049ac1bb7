// The attribute tree and the "move under" choice. The tree is a list the keyboard walks: the
// arrow keys move the selection (up, down, to the parent, to the first input), Enter goes to
// the view of the selected attribute, Delete deletes it after asking.

import { store, ui, att, redraw } from "./store.js";
import { change } from "./api.js";
import { el } from "./dom.js";

// What the letters of a function's status mean (the status is "X", "x", "O", "o", "W", "w" in
// this order, each present or not).
const STATUS_LETTERS = {
  X: "its entered rules contradict each other; weights could be used (every input's scale is ascending)",
  x: "its entered rules contradict each other; weights cannot be used (an input's scale is not ascending)",
  O: "open rules are derived by consistency with the entered rules",
  o: "open rules could be derived by consistency, which is off",
  W: "open rules are derived from the weights",
  w: "weights follow from the entered rules but derive nothing",
};

export function statusTitle(status) {
  return [...status].map(c => STATUS_LETTERS[c] ? `${c}: ${STATUS_LETTERS[c]}` : c).join("; ");
}

// The marks after an attribute's name, each with its meaning as a tooltip.
function marks(a) {
  const out = [];
  if (a.inputs.length) {
    out.push(el("span", { class: "mark", title: `Aggregate attribute with ${a.inputs.length} input(s)` },
      `(${a.inputs.length})`));
  }
  if (a.function && a.function.status) {
    out.push(el("span", { class: "mark", title: "Rules: " + statusTitle(a.function.status) }, a.function.status));
  }
  if (!a.function && a.link >= 0) {
    out.push(el("span", { class: "mark", title: "Takes its values from the attribute of the same name" }, "linked"));
  }
  return el("span", { class: "kind" }, out);
}

export function drawTree() {
  const list = document.getElementById("tree");
  list.replaceChildren();
  if (!att(ui.att) && store.state.tree.length) ui.att = store.state.tree[0].id;
  for (const a of store.state.tree) {
    const selected = a.id === ui.att;
    const li = el("li", {
      class: [selected ? "selected" : "", a.duplicate ? "duplicate" : ""].join(" "),
      role: "treeitem",
      "aria-level": a.depth + 1,
      "aria-selected": selected ? "true" : "false",
      "aria-expanded": a.inputs.length ? "true" : null,
      tabindex: selected ? 0 : -1,
      title: a.duplicate ? "Another attribute has this name" : null,
      style: `padding-left:${0.3 + a.depth * 1.1}rem`,
      "data-att": a.id,
      "data-focus": "tree-" + a.id,
      onclick: () => { ui.att = a.id; redraw(); },
    }, a.name, marks(a));
    list.append(li);
  }
  const moveTo = document.getElementById("move-to");
  moveTo.replaceChildren(el("option", { value: -1 }, "(top)"),
    ...store.state.tree.map(a => el("option", { value: a.id }, "\u00a0".repeat(a.depth * 2) + a.name)));
}

// Delete of the selected attribute, after asking.
export function deleteSelected() {
  const a = att(ui.att);
  if (a && confirm(`Delete "${a.name}" and everything below it?`)) change("attribute/delete", { att: ui.att });
}

function select(id) {
  ui.att = id;
  const li = document.querySelector(`#tree li[data-att="${id}"]`);
  if (li) li.focus();
  redraw();
}

export function wireTree() {
  const list = document.getElementById("tree");
  list.addEventListener("keydown", (e) => {
    if (e.target.getAttribute("role") !== "treeitem" || e.ctrlKey || e.metaKey || e.altKey) return;
    const tree = store.state.tree;
    const k = tree.findIndex(a => a.id === ui.att);
    const a = tree[k];
    if (!a) return;
    let to = null;
    if (e.key === "ArrowDown") to = tree[k + 1];
    else if (e.key === "ArrowUp") to = tree[k - 1];
    else if (e.key === "Home") to = tree[0];
    else if (e.key === "End") to = tree[tree.length - 1];
    else if (e.key === "ArrowLeft") to = att(a.parent);
    else if (e.key === "ArrowRight") to = att(a.inputs[0]);
    else if (e.key === "Enter") {
      // To the first field of the view that shows the attribute.
      const tab = document.querySelector(".tab:not([hidden])");
      const first = tab && tab.querySelector("input:not([type=hidden]), select, textarea, button");
      if (first) first.focus();
    } else if (e.key === "Delete") {
      deleteSelected();
    } else {
      return;
    }
    e.preventDefault();
    if (to) select(to.id);
  });
}
