// The what-if analysis of one option.

import { store, ui, redraw } from "./store.js";
import { api } from "./api.js";
import { el, cellView } from "./dom.js";

// The toolkit's what-if analysis of one option, as `zolm whatif` reports it.
export async function drawWhatIf() {
  const tab = document.getElementById("tab-whatif");
  if (!store.state.options.length) { tab.replaceChildren(el("p", {}, "No options.")); return; }
  if (!store.state.optionIds.includes(ui.whatifOption)) ui.whatifOption = store.state.optionIds[0];
  const pick = el("select", { id: "whatif-option", onchange: () => { ui.whatifOption = Number(pick.value); redraw(); } },
    ...store.state.options.map((n, k) => el("option", { value: store.state.optionIds[k], selected: store.state.optionIds[k] === ui.whatifOption }, n)));
  const w = await api("GET", "whatif?option=" + ui.whatifOption);
  const effectClass = { better: "effect-better", worse: "effect-worse", mixed: "effect-mixed", same: "muted" };
  tab.replaceChildren(el("h2", {}, "What if"),
    el("div", { class: "row" }, el("label", {}, "Option ", pick)),
    el("p", { class: "legend" }, "Each basic attribute moved one value down and one value up: the values on the way to the top, and whether the top attribute improves or spoils."),
    el("div", { id: "whatif-heading" },
      el("div", {}, w.heading),
      ...w.tops.map(t => el("div", { class: "whatif-top" }, `${t.name} = `, cellView({ ...t.value, text: t.text })))),
    el("table", { id: "whatif-table" },
      el("tr", {}, ...w.columns.map(c => el("th", {}, c))),
      w.lines.map(l => el("tr", { "data-att": l.att, class: l.cells[0] ? "first" : "" },
        ...l.cells.map((c, j) => el("td", { class: j === 4 && l.effect ? effectClass[l.effect] : "" }, c))))),
    el("details", {}, el("summary", {}, "As text"), el("pre", { id: "whatif-report" }, w.report)));
}
