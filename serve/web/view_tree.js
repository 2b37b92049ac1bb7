// The attribute tree and the "move under" choice.

import { store, ui, att, redraw } from "./store.js";
import { el } from "./dom.js";

export function drawTree() {
  const list = document.getElementById("tree");
  list.replaceChildren();
  if (!att(ui.att) && store.state.tree.length) ui.att = store.state.tree[0].id;
  for (const a of store.state.tree) {
    const kind = a.function ? ` ${a.function.status}` : a.link >= 0 ? " linked" : "";
    const li = el("li", {
      class: [a.id === ui.att ? "selected" : "", a.duplicate ? "duplicate" : ""].join(" "),
      title: a.duplicate ? "Another attribute has this name" : null,
      style: `padding-left:${0.3 + a.depth * 1.1}rem`,
      "data-att": a.id,
      onclick: () => { ui.att = a.id; redraw(); },
    }, a.name, el("span", { class: "kind" }, a.inputs.length ? `(${a.inputs.length})` : "", kind));
    list.append(li);
  }
  const moveTo = document.getElementById("move-to");
  moveTo.replaceChildren(el("option", { value: -1 }, "(top)"),
    ...store.state.tree.map(a => el("option", { value: a.id }, "\u00a0".repeat(a.depth * 2) + a.name)));
}
