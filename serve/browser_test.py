#!/usr/bin/python3
"""The model editor in real headless Chromium.

Runs the real `zolm serve` on copies of the bundled example, edits a rule in the page, sees the
derived rule and the evaluation change, moves a scale value, enters a value set, adds an option,
looks at the tree drawing and the what-if view, saves, then evaluates the saved files with
ZOLmEval and the toolkit and checks the result. Screenshots of the main views go to the
artifacts folder.

Usage: browser_test.py ZOLM ZOLMEVAL EXAMPLES ARTIFACTS
Exits with 77 (skipped) when Chromium, its driver or selenium is missing.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("selenium is not installed: skipped")
    sys.exit(SKIP)

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver") or (os.path.exists("/usr/bin/chromedriver") and "/usr/bin/chromedriver")


def fail(msg):
    print("FAILED: " + msg)
    raise SystemExit(1)


def check(cond, msg):
    if not cond:
        fail(msg)


class Editor:
    """The page of one `zolm serve` run, driven through selenium."""

    def __init__(self, driver, url, artifacts):
        self.d = driver
        self.artifacts = artifacts
        self.d.get(url)
        self.wait_ready()

    def wait_ready(self, after=None):
        # The page stamps body[data-ready] after every redraw.
        WebDriverWait(self.d, 15).until(
            lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") not in (None, "", after))
        return self.d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")

    def act(self, fn):
        """Runs fn (which changes something) and waits for the page to redraw."""
        before = self.d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")
        fn()
        self.wait_ready(before)
        # A change redraws twice at most (answer, then views); let the last one land.
        time.sleep(0.2)
        self.wait_ready()
        err = self.d.find_element(By.ID, "error")
        check(not err.is_displayed(), "the page shows an error: " + err.text)

    def tab(self, name):
        self.act(lambda: self.d.find_element(By.CSS_SELECTOR, f'.tabs button[data-tab="{name}"]').click())

    def select_attribute(self, name):
        for li in self.d.find_elements(By.CSS_SELECTOR, "#tree li"):
            if li.text.split("(")[0].strip() == name:
                self.act(li.click)
                return
        fail("no attribute " + name + " in the tree")

    def rule_row(self, k):
        return self.d.find_element(By.CSS_SELECTOR, f'#rules-table tr[data-rule="{k}"]')

    def set_rule(self, k, text):
        sel = Select(self.d.find_element(By.CSS_SELECTOR, f'#rules-table select[data-rule="{k}"]'))
        self.act(lambda: sel.select_by_visible_text(text))

    def option_cells(self, att_name):
        """The texts of one attribute's row of the options table, by option name."""
        table = self.d.find_element(By.ID, "options-table")
        names = [i.get_attribute("value") for i in table.find_elements(By.CSS_SELECTOR, 'input[aria-label="option name"]')]
        for tr in table.find_elements(By.TAG_NAME, "tr")[1:]:
            tds = tr.find_elements(By.TAG_NAME, "td")
            if tds[0].text.strip() == att_name:
                out = []
                for td in tds[1:]:
                    sels = td.find_elements(By.TAG_NAME, "select")
                    out.append(Select(sels[0]).first_selected_option.text if sels else td.text.strip())
                return dict(zip(names, out))
        fail("no row " + att_name + " in the options table")

    def scale_names(self):
        return [i.get_attribute("value") for i in
                self.d.find_elements(By.CSS_SELECTOR, '#scale-table input[aria-label="value name"]')]

    def option_index(self, name):
        names = [i.get_attribute("value") for i in
                 self.d.find_elements(By.CSS_SELECTOR, '#options-table input[aria-label="option name"]')]
        return names.index(name)

    def shot(self, name):
        self.d.execute_script("window.scrollTo(0, 0); document.getElementById('work').scrollTop = 0;")
        self.d.save_screenshot(os.path.join(self.artifacts, name + ".png"))


def tree_names(ed):
    return [li.text.split("(")[0].strip() for li in ed.d.find_elements(By.CSS_SELECTOR, "#tree li")]


def two_windows(a, url):
    """Two windows on one server: a change made on a stale view is refused and changes nothing;
    a window redraws by itself after a change in the other."""
    d = a.d
    win_a = d.current_window_handle
    d.switch_to.new_window("window")
    win_b = d.current_window_handle
    # Window B hears of no change (its waits for news are blocked), so its view goes stale.
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*api/wait*"]})
    b = Editor(d, url, a.artifacts)
    b.select_attribute("Payment terms")
    b.tab("attribute")
    name = d.find_element(By.ID, "att-name")
    name.clear()
    name.send_keys("Area")

    d.switch_to.window(win_a)
    a.select_attribute("Cost")
    a.d.find_element(By.ID, "new-attribute").send_keys("Parking")
    a.act(lambda: a.d.find_element(By.ID, "add-input").click())
    check("Parking" in tree_names(a), "window A did not add Parking")

    d.switch_to.window(win_b)
    before = d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")
    d.find_element(By.XPATH, "//button[text()='Rename']").click()
    b.wait_ready(before)
    err = d.find_element(By.ID, "error")
    check(err.is_displayed() and "changed in another window" in err.text, "the stale rename was not refused: " + err.text)
    names = tree_names(b)
    check("Parking" in names and "Payment terms" in names and "Area" not in names,
          "the stale rename changed the model: " + str(names))
    b.shot("stale_window")

    # With news flowing, window B redraws after a change in window A without any action.
    d.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
    d.refresh()
    b.wait_ready()
    d.switch_to.window(win_a)
    a.tab("attribute")
    name = a.d.find_element(By.ID, "att-name")
    name.clear()
    name.send_keys("Costs")
    a.act(lambda: a.d.find_element(By.XPATH, "//button[text()='Rename']").click())
    d.switch_to.window(win_b)
    t = time.time()
    WebDriverWait(d, 5, poll_frequency=0.1).until(lambda _: "Costs" in tree_names(b))
    print("window B redrew %.2f s after the change in window A" % (time.time() - t))

    # Duplicate names: the name box empties after an add, and window B cannot add again the
    # attribute window A just added.
    d.switch_to.window(win_a)
    # By keyboard: Enter in the name box adds the attribute.
    box = d.find_element(By.ID, "new-attribute")
    a.act(lambda: box.send_keys("Garage" + Keys.ENTER))
    check("Garage" in tree_names(a), "Enter in the name box added nothing")
    check(box.get_attribute("value") == "", "the name box kept its text after the add")
    # Escape puts back what a box showed.
    box.send_keys("Half typed" + Keys.ESCAPE)
    check(box.get_attribute("value") == "", "Escape left the typed text")
    d.switch_to.window(win_b)
    WebDriverWait(d, 5, poll_frequency=0.1).until(lambda _: "Garage" in tree_names(b))
    d.find_element(By.ID, "new-attribute").send_keys("garage")
    before = d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")
    d.find_element(By.ID, "add-input").click()
    b.wait_ready(before)
    err = d.find_element(By.ID, "error")
    check(err.is_displayed() and '"garage"' in err.text, "the duplicate name was not refused: " + err.text)
    names = tree_names(b)
    check(names.count("Garage") == 1 and "garage" not in names, "two attributes of one name: " + str(names))
    b.shot("duplicate_name")
    d.close()
    d.switch_to.window(win_a)
    # Back to the saved state: the unsaved marker goes with it.
    while a.d.find_element(By.ID, "dirty").is_displayed():
        a.act(lambda: a.d.find_element(By.ID, "undo").click())
    check("Parking" not in tree_names(a) and "Cost" in tree_names(a), "undo did not return to the saved model")


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    zolm, zolmeval, examples, artifacts = sys.argv[1:]
    if not CHROMIUM or not DRIVER:
        print("chromium or chromedriver is not installed: skipped")
        return SKIP
    os.makedirs(artifacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zolm_browser_")
    profile = tempfile.mkdtemp(prefix="zolm_chromium_")
    server = driver = None
    try:
        model = os.path.join(work, "supplier.zlm")
        data = os.path.join(work, "suppliers.tab")
        shutil.copy(os.path.join(examples, "supplier.zlm"), model)
        shutil.copy(os.path.join(examples, "suppliers.tab"), data)

        # In a sanitizer build the leak checker lists the (expected) suppressed Graphviz caches
        # on standard error at exit; the server's own messages are what is checked there.
        env = dict(os.environ)
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0"]))
        server = subprocess.Popen([zolm, "serve", model, data, "--port", "0"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        line = server.stdout.readline()
        m = re.search(r"(http://127\.0\.0\.1:\d+/\?token=[0-9a-f]+)", line)
        check(m is not None, "no address printed: " + line + server.stderr.read() if server.poll() is not None else line)
        url = m.group(1)

        opts = webdriver.ChromeOptions()
        opts.binary_location = CHROMIUM
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--window-size=1400,1000", "--user-data-dir=" + profile]:
            opts.add_argument(flag)
        try:
            driver = webdriver.Chrome(service=Service(DRIVER), options=opts)
        except WebDriverException as e:
            print("Chromium does not start here: skipped (" + str(e).splitlines()[0] + ")")
            return SKIP
        driver.set_window_size(1400, 1000)

        # Without the token the page is refused.
        driver.get(url.split("?")[0])
        check("token" in driver.find_element(By.TAG_NAME, "body").text, "the page was served without the token")

        ed = Editor(driver, url, artifacts)
        check(ed.d.find_element(By.ID, "model-name").text == "Supplier", "model name not shown")
        check(not ed.d.find_element(By.ID, "dirty").is_displayed(), "a fresh model is marked unsaved")
        ed.select_attribute("Cost")
        ed.shot("attribute")

        # Rules of Cost: rule 23 (low, standard, medium) becomes derived; consistency bounds it.
        ed.tab("rules")
        ed.shot("rules_before")
        ed.set_rule(22, "(derived)")
        row = ed.rule_row(22)
        check("derived" in row.get_attribute("class"), "rule 23 not marked derived")
        value = row.find_element(By.CSS_SELECTOR, "td.value").text
        check(value == "medium … low", "rule 23 derived as " + value)
        check(ed.d.find_element(By.ID, "dirty").is_displayed(), "the change is not marked unsaved")

        ed.tab("options")
        cost = ed.option_cells("Cost")
        check(cost["Dunmore Castings"] == "medium; low", "Dunmore's cost after the open rule: " + cost["Dunmore Castings"])
        check(cost["Juniper Fabrication"] == "low", "Juniper's cost before: " + cost["Juniper Fabrication"])

        # An entered rule above it narrows the derived rule and changes the evaluation.
        ed.tab("rules")
        ed.set_rule(25, "medium")
        row = ed.rule_row(22)
        check(row.find_element(By.CSS_SELECTOR, "td.value").text == "medium", "rule 23 not narrowed")
        check("entered" in ed.rule_row(25).get_attribute("class"), "rule 26 not marked entered")
        ed.shot("rules")

        ed.tab("options")
        cost = ed.option_cells("Cost")
        for name in ["Dunmore Castings", "Juniper Fabrication", "Larch & Sons"]:
            check(cost[name] == "medium", name + "'s cost after the edit: " + cost[name])

        # A value moved down and up again in a scale: the names follow, the options keep
        # their values by name. The moved order contradicts Cost's entered rules, so Cost stops
        # deriving by consistency; the way back, with consistency turned on again, gives the
        # evaluation as it was.
        terms_before = ed.option_cells("Payment terms")
        supplier_before = ed.option_cells("Supplier")
        ed.select_attribute("Payment terms")
        ed.tab("attribute")
        check(ed.scale_names() == ["poor", "standard", "favourable"], "scale: " + str(ed.scale_names()))
        ed.act(lambda: ed.d.find_element(By.CSS_SELECTOR, '#scale-table button[data-move-down="0"]').click())
        check(ed.scale_names() == ["standard", "poor", "favourable"], "moved down: " + str(ed.scale_names()))
        ed.shot("scale_move")
        ed.tab("options")
        check(ed.option_cells("Payment terms") == terms_before, "a moved value changed the options' values")
        ed.tab("attribute")
        ed.act(lambda: ed.d.find_element(By.CSS_SELECTOR, '#scale-table button[data-move-up="1"]').click())
        check(ed.scale_names() == ["poor", "standard", "favourable"], "moved back: " + str(ed.scale_names()))
        ed.select_attribute("Cost")
        ed.tab("rules")
        check(not ed.d.find_element(By.ID, "use-consist").is_selected(), "Cost still derives by consistency")
        ed.d.find_element(By.ID, "use-consist").click()
        ed.act(lambda: ed.d.find_element(By.ID, "apply-weights").click())
        ed.tab("options")
        check(ed.option_cells("Supplier") == supplier_before, "moving a value and back changed the evaluation")

        # A value set for one option: Elm Tooling's unit price "average" or "low".
        ed.tab("options")
        elm = ed.option_index("Elm Tooling")
        price_id = ed.d.find_element(By.CSS_SELECTOR, f'select[data-option="{elm}"][aria-label^="Unit price"]').get_attribute("data-att")
        ed.d.find_element(By.CSS_SELECTOR, f'button.set-open[data-att="{price_id}"][data-option="{elm}"]').click()
        editor = ed.d.find_element(By.CSS_SELECTOR, f'.set-editor[data-att="{price_id}"][data-option="{elm}"]')
        for box in editor.find_elements(By.CSS_SELECTOR, "input[type=checkbox]"):
            want = box.get_attribute("data-set-value") in ("1", "2")
            if box.is_selected() != want:
                box.click()
        ed.act(lambda: editor.find_element(By.CSS_SELECTOR, "button.set-apply").click())
        check(ed.option_cells("Unit price")["Elm Tooling"] == "average; low",
              "the set is shown as " + ed.option_cells("Unit price")["Elm Tooling"])
        elm_page = {a: ed.option_cells(a)["Elm Tooling"] for a in ["Unit price", "Cost", "Supplier"]}
        ed.shot("value_set")

        # A new option with the best value of every basic attribute.
        box = ed.d.find_element(By.ID, "new-option")
        box.send_keys("Maple Works")
        ed.act(lambda: ed.d.find_element(By.ID, "add-option").click())
        basics = ed.d.find_elements(By.CSS_SELECTOR, 'select[data-option="12"]')
        check(len(basics) == 9, f"{len(basics)} value cells for the new option")
        for k in range(len(basics)):
            sel = Select(ed.d.find_elements(By.CSS_SELECTOR, 'select[data-option="12"]')[k])
            ed.act(lambda: sel.select_by_index(len(sel.options) - 1))
        check(ed.option_cells("Supplier")["Maple Works"] == "excellent", "the new option is not evaluated")
        ed.shot("options")

        for view in ["chart", "status"]:
            ed.tab(view)
            ed.shot(view)
        check(len(ed.d.find_elements(By.CSS_SELECTOR, "#chart-svg title")) > 12, "the chart has no cells")

        # The tree as the toolkit draws it; a click on a box selects that attribute.
        ed.tab("drawing")
        nodes = ed.d.find_elements(By.CSS_SELECTOR, "#tree-svg g.node")
        check(len(nodes) == 14, f"{len(nodes)} boxes in the tree drawing")
        quality = [g for g in nodes if "Quality" in g.text]
        check(len(quality) == 1, "no box for Quality")
        ed.act(quality[0].click)
        selected = ed.d.find_element(By.CSS_SELECTOR, "#tree li.selected").text.split("(")[0].strip()
        check(selected == "Quality", "a click on the box selected " + selected)
        check(len(ed.d.find_elements(By.CSS_SELECTOR, "#tree-svg g.node.selected")) == 1, "the box is not marked")
        ed.shot("drawing")

        # The toolkit's what-if view for the new option.
        ed.tab("whatif")
        ed.act(lambda: Select(ed.d.find_element(By.ID, "whatif-option")).select_by_visible_text("Maple Works"))
        heads = [th.text for th in ed.d.find_elements(By.CSS_SELECTOR, "#whatif-table th")]
        check(heads == ["attribute", "value", "change", "results on the way up", "effect"], "what-if columns " + str(heads))
        check(ed.d.find_element(By.ID, "whatif-heading").text.startswith("Option: Maple Works\nSupplier = excellent"),
              "what-if heading " + ed.d.find_element(By.ID, "whatif-heading").text)
        moves = [tr.text for tr in ed.d.find_elements(By.CSS_SELECTOR, "#whatif-table tr")]
        check(any("spoils" in m for m in moves),
              "no move spoils the best option: " + str(moves))
        ed.shot("whatif")
        ed.tab("options")
        ed.shot("editor")

        # Undo and redo of the last value, then save.
        ed.act(lambda: ed.d.find_element(By.ID, "undo").click())
        check(ed.option_cells("Financial stability")["Maple Works"] == "(undefined)", "undo did not take the last value back")
        ed.act(lambda: ed.d.find_element(By.ID, "redo").click())
        check(ed.option_cells("Financial stability")["Maple Works"] == "strong", "redo did not set the value again")
        ed.act(lambda: ed.d.find_element(By.ID, "save").click())
        check(not ed.d.find_element(By.ID, "dirty").is_displayed(), "still marked unsaved after saving")
        # The what-if report of the page, to compare with the toolkit's on the saved files.
        ed.tab("whatif")
        page_report = ed.d.find_element(By.ID, "whatif-report").get_attribute("textContent")

        two_windows(ed, url)

        driver.quit()
        driver = None
        server.send_signal(signal.SIGINT)
        server.wait(timeout=30)
        err = server.stderr.read()
        check(server.returncode == 0 and err == "", f"zolm serve ended with {server.returncode}: {err}")
        server = None

        # The saved files, evaluated by the command-line program.
        out = os.path.join(work, "out.tab")
        run = subprocess.run([zolmeval, model, data, "-aa", out], capture_output=True, text=True)
        check(run.returncode == 0, "ZOLmEval refused the saved files: " + run.stdout + run.stderr)
        rows = [l.split("\t") for l in open(out, encoding="utf-8").read().splitlines()]
        header = rows[0]
        table = {r[0].lstrip(". ").strip(): dict(zip(header[1:], r[1:])) for r in rows[1:]}
        check("Maple Works" in header, "the new option is not in the saved data")
        check(table["Supplier"]["Maple Works"] == "excellent", "Maple Works evaluates to " + table["Supplier"]["Maple Works"])
        for name in ["Dunmore Castings", "Juniper Fabrication", "Larch & Sons"]:
            check(table["Cost"][name] == "medium", f"saved model gives {name} cost {table['Cost'][name]}")
        check(table["Cost"]["Alder Metalworks"] == "medium", "an unchanged option changed")
        # The value set entered in the page, and what it evaluates to there.
        for a, text in elm_page.items():
            saved = table[a]["Elm Tooling"]
            check(saved.replace(" ", "") == text.replace(" ", ""), f"Elm Tooling's {a}: page {text}, saved {saved}")
        # The page's what-if view is the toolkit's report.
        run = subprocess.run([zolm, "whatif", model, data, "--option", "Maple Works"], capture_output=True, text=True)
        check(run.returncode == 0, "zolm whatif failed: " + run.stderr)
        check(run.stdout.strip() == page_report.strip(), "the page's what-if differs from the toolkit's:\n" + page_report + "\n---\n" + run.stdout)
        # The toolkit's check accepts the saved model: every function
        # consistent and fully determined after the edits.
        run = subprocess.run([zolm, "check", model], capture_output=True, text=True)
        check(run.returncode == 0, "zolm check refused the saved model: " + run.stdout + run.stderr)
        print("browser test passed; screenshots in " + artifacts)
        return 0
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
