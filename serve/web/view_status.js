// The status of every function.

import { ui, selectTab } from "./store.js";
import { api } from "./api.js";
import { el } from "./dom.js";

export async function drawStatus() {
  const tab = document.getElementById("tab-status");
  const s = await api("GET", "status");
  tab.replaceChildren(el("h2", {}, "Status of the functions"),
    el("table", { id: "status-table" },
      el("tr", {}, el("th", {}, "Attribute"), el("th", {}, "Status"), el("th", {}, "Rules"), el("th", {}, "Findings")),
      s.functions.map(f => el("tr", { class: f.inconsistent ? "inconsistent" : "" },
        el("td", {}, el("a", { href: "#", onclick: (e) => { e.preventDefault(); ui.att = f.id; selectTab("rules"); } }, f.name)),
        el("td", {}, f.status), el("td", {}, f.summary),
        el("td", {}, f.report.length ? el("ul", { class: "report" }, f.report.map(l => el("li", {}, l))) : "—")))));
}
