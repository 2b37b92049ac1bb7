#!/usr/bin/python3
"""The model editor in real headless Chromium.

Runs the real `zolm serve` on copies of the bundled example, edits a rule in the page, sees the
derived rule and the evaluation change, moves a scale value, enters a value set, adds an option,
looks at the tree drawing and the what-if view, saves, then evaluates the saved files with
ZOLmEval and the toolkit and checks the result; two windows on one server (a stale change is
refused, news arrive by themselves, duplicate names are refused). Then builds a model from
nothing by keyboard alone in a new file (tree, scales, rules, options, settings, sorting and
filtering) and evaluates it with ZOLmEval from a data file written by hand, and stops the
editor with unsaved changes (the recovery file). Screenshots of the main views go to the
artifacts folder; with ZOLM_SCREENSHOTS=DIR those of the walk-through in docs/editor.md go to
DIR (docs/img/editor-*.png).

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
    from selenium.common.exceptions import TimeoutException, WebDriverException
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
        # The page stamps body[data-ready] after every redraw, and body[data-pending] counts
        # its changes not yet drawn.
        ready = "return [document.body.dataset.ready, document.body.dataset.pending || '0'];"
        WebDriverWait(self.d, 15, poll_frequency=0.05).until(
            lambda d: (lambda r: r[0] not in (None, "", after) and r[1] == "0")(d.execute_script(ready)))
        return self.d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")

    def act(self, fn):
        """Runs fn (which changes something) and waits for the page to redraw."""
        before = self.d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")
        fn()
        self.wait_ready(before)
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
        # One script reads the row (a WebDriver call per cell is slow).
        row = self.d.execute_script("""
            const table = document.getElementById("options-table");
            const names = [...table.querySelectorAll('input[aria-label="option name"]')].map(i => i.value);
            for (const tr of [...table.rows].slice(1)) {
              const tds = [...tr.cells];
              if (tds[0].innerText.trim() !== arguments[0]) continue;
              return [names, tds.slice(1).map(td => {
                const sel = td.querySelector("select");
                return sel ? sel.options[sel.selectedIndex].text : td.innerText.trim();
              })];
            }
            return null;""", att_name)
        if row is None:
            fail("no row " + att_name + " in the options table")
        return dict(zip(*row))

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


def retype(box, text):
    """Replaces the text of an entry box by typing, without leaving the box (which commits)."""
    box.send_keys(Keys.CONTROL + "a")
    box.send_keys(text)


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
    retype(d.find_element(By.ID, "att-name"), "Area")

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
    retype(a.d.find_element(By.ID, "att-name"), "Costs")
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


# ---- A model from nothing, by keyboard ----

def start_chromium(profile):
    """Headless Chromium with its own profile folder, 1400 x 1000; None (and a line saying why)
    when it does not start on this machine."""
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
        return None
    driver.set_window_size(1400, 1000)
    return driver


def start_server(zolm, args):
    """Starts `zolm serve ARGS --port 0`; returns the process, the page's address and the lines
    printed before it."""
    env = dict(os.environ)
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0"]))
    server = subprocess.Popen([zolm, "serve", *args, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    lines = []
    while True:
        line = server.stdout.readline()
        if not line:
            fail("zolm serve printed no address: " + "".join(lines) + server.stderr.read())
        lines.append(line)
        m = re.search(r"(http://127\.0\.0\.1:\d+/\?token=[0-9a-f]+)", line)
        if m:
            return server, m.group(1), lines


class Shots:
    """Screenshots for docs/editor.md, taken when ZOLM_SCREENSHOTS names a folder."""

    def __init__(self, driver):
        self.d = driver
        self.dir = os.environ.get("ZOLM_SCREENSHOTS")
        if self.dir:
            os.makedirs(self.dir, exist_ok=True)

    def __call__(self, name):
        if not self.dir:
            return
        self.d.execute_script("window.scrollTo(0, 0); document.getElementById('work').scrollTop = 0;")
        self.d.save_screenshot(os.path.join(self.dir, "editor-" + name + ".png"))


def selected(ed):
    return ed.d.find_element(By.CSS_SELECTOR, "#tree li[aria-selected=true]")


def selected_name(ed):
    return selected(ed).text.split("(")[0].strip()


def tree_key(ed, key):
    """A key pressed on the tree's selected item."""
    ed.act(lambda: selected(ed).send_keys(key))


def tree_go(ed, name):
    """Walks the tree with the arrow keys to the attribute NAME."""
    names = tree_names(ed)
    if selected_name(ed) != name and name in (names[0], names[-1]):
        tree_key(ed, Keys.HOME if name == names[0] else Keys.END)
    while selected_name(ed) != name:
        here = names.index(selected_name(ed))
        tree_key(ed, Keys.ARROW_DOWN if names.index(name) > here else Keys.ARROW_UP)


def open_tab(ed, name):
    """A tab opened by keyboard: Enter on its button."""
    ed.act(lambda: ed.d.find_element(By.CSS_SELECTOR, f'.tabs button[data-tab="{name}"]').send_keys(Keys.ENTER))


def name_boxes(ed):
    return ed.d.find_elements(By.CSS_SELECTOR, '#scale-table input[aria-label="value name"]')


def set_scale(ed, att, values):
    """The scale of ATT, by keyboard: Add value (Enter on the button), then each name typed and
    committed with Enter."""
    tree_go(ed, att)
    open_tab(ed, "attribute")
    while len(ed.scale_names()) < len(values):
        ed.act(lambda: ed.d.find_element(By.ID, "add-value").send_keys(Keys.ENTER))
    for i, v in enumerate(values):
        if ed.scale_names()[i] != v:
            box = name_boxes(ed)[i]
            retype(box, v)
            ed.act(lambda: box.send_keys(Keys.ENTER))
    check(ed.scale_names() == values, f"scale of {att}: {ed.scale_names()}")


def rule_rows(ed):
    """The rules shown: rule number -> (input values, value, class), read by one script."""
    rows = ed.d.execute_script("""
        return [...document.querySelectorAll("#rules-table tr[data-rule]")].map(tr => {
          const tds = [...tr.cells];
          return [tr.dataset.rule, tds.slice(1, -2).map(td => td.innerText.trim()),
                  tr.querySelector("td.value").innerText.trim(), tr.className];
        });""")
    return {k: (args, value, kind) for k, args, value, kind in rows}


def enter_rules(ed, att, rules, derived):
    """Rules of ATT entered by keyboard (the first letter of a value in the rule's choice); then
    the derived rules are checked."""
    tree_go(ed, att)
    open_tab(ed, "rules")
    for args, letter in rules:
        k = next(k for k, (a, _, _) in rule_rows(ed).items() if a == list(args))
        sel = ed.d.find_element(By.CSS_SELECTOR, f'#rules-table select[data-rule="{k}"]')
        ed.act(lambda: sel.send_keys(letter))
    for a, value, kind in rule_rows(ed).values():
        if tuple(a) in derived:
            check("derived" in kind and value == derived[tuple(a)], f"{att}: rule {a} is {kind} {value}")
        else:
            check("entered" in kind, f"{att}: rule {a} is not entered ({kind} {value})")


def option_ids(ed):
    return {i.get_attribute("value"): i.get_attribute("data-option") for i in
            ed.d.find_elements(By.CSS_SELECTOR, '#options-table input[aria-label="option name"]')}


def shown_options(ed):
    return [i.get_attribute("value") for i in
            ed.d.find_elements(By.CSS_SELECTOR, '#options-table input[aria-label="option name"]')]


FLAT_TREE = [("Flat", 1), ("Cost", 2), ("Rent", 3), ("Upkeep", 3), ("Location", 2), ("Distance", 3), ("Noise", 3)]
# In the order the tree walk is shortest.
FLAT_SCALES = {
    "Rent": ["expensive", "fair", "cheap"], "Upkeep": ["heavy", "light"], "Location": ["poor", "good"],
    "Distance": ["far", "near"], "Noise": ["loud", "quiet"], "Flat": ["unacceptable", "acceptable", "good"],
    "Cost": ["costly", "moderate", "affordable"],
}
# Options: Rent, Upkeep, Distance, Noise; and what they evaluate to: Cost, Location, Flat.
FLAT_OPTIONS = [
    ("Elm Street 4", ["cheap", "light", "near", "quiet"], ["affordable", "good", "good"]),
    ("Harbour View", ["fair", "light", "near", "loud"], ["moderate", "poor", "unacceptable"]),
    ("Old Mill", ["cheap", "heavy", "near", "quiet"], ["moderate", "good", "acceptable"]),
    ("Station Road", ["fair", "light", "near", "quiet"], ["moderate", "good", "acceptable"]),
    ("Hill Top", ["expensive", "heavy", "far", "loud"], ["costly", "poor", "unacceptable"]),
]


def flat_from_nothing(driver, zolm, zolmeval, work):
    """The flat model built from nothing by keyboard alone in a new model file (tree, scales,
    some rules entered and the rest derived, five options), with the keys of every entry box and
    of the tree, the marks' meanings, the settings, and the options sorted, filtered and one per
    row; saved, then evaluated by ZOLmEval from a data file of value names, one row per option.
    Ends with a stop with unsaved changes: the recovery file."""
    model = os.path.join(work, "flat.zlm")
    server, url, lines = start_server(zolm, [model])
    check("does not exist yet" in lines[0], "the first line does not say the model is new: " + lines[0])
    try:
        shots = Shots(driver)
        driver.set_window_size(1200, 760)
        ed = Editor(driver, url, "")
        d = ed.d
        check(tree_names(ed) == [], "a new model is not empty")
        # Its data files are value names, one row per option.
        open_tab(ed, "settings")
        check(Select(d.find_element(By.ID, "setting-value-form")).first_selected_option.text == "value names" and
              Select(d.find_element(By.ID, "setting-orientation")).first_selected_option.text == "one row per option",
              "a new model's data form is not value names, one row per option")

        # The tree: Enter in the name box adds an input of the selected attribute (the first
        # attribute on top); the arrow keys walk the tree.
        box = d.find_element(By.ID, "new-attribute")
        for name in ["Flat", "Cost", "Location"]:
            ed.act(lambda: box.send_keys(name + Keys.ENTER))
        tree_key(ed, Keys.ARROW_DOWN)
        check(selected_name(ed) == "Cost", "ArrowDown selected " + selected_name(ed))
        check(d.switch_to.active_element == selected(ed), "the selected tree item does not keep the focus")
        for name in ["Rent", "Upkeep"]:
            ed.act(lambda: box.send_keys(name + Keys.ENTER))
        for key, want in [(Keys.ARROW_RIGHT, "Rent"), (Keys.ARROW_DOWN, "Upkeep"), (Keys.ARROW_LEFT, "Cost"),
                          (Keys.END, "Location")]:
            tree_key(ed, key)
            check(selected_name(ed) == want, f"{key!r} selected {selected_name(ed)}, not {want}")
        for name in ["Distance", "Noise", "Extra"]:
            ed.act(lambda: box.send_keys(name + Keys.ENTER))
        # Delete asks first: refused, nothing goes; accepted, the attribute goes.
        tree_go(ed, "Extra")
        selected(ed).send_keys(Keys.DELETE)
        WebDriverWait(d, 5).until(lambda _: d.switch_to.alert).dismiss()
        check("Extra" in tree_names(ed), "Delete without a yes deleted")
        before = d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")
        selected(ed).send_keys(Keys.DELETE)
        d.switch_to.alert.accept()
        ed.wait_ready(before)
        time.sleep(0.2)
        levels = [(li.text.split("(")[0].strip(), int(li.get_attribute("aria-level")))
                  for li in d.find_elements(By.CSS_SELECTOR, "#tree li[role=treeitem]")]
        check(levels == FLAT_TREE, "tree built by keyboard: " + str(levels))
        tree_key(ed, Keys.HOME)
        check(selected_name(ed) == "Flat", "Home selected " + selected_name(ed))
        # Enter goes to the attribute's view; Escape there puts the name back.
        open_tab(ed, "attribute")
        selected(ed).send_keys(Keys.ENTER)
        name = d.switch_to.active_element
        check(name.get_attribute("id") == "att-name", "Enter in the tree did not go to the name box")
        retype(name, "Oops")
        name.send_keys(Keys.ESCAPE)
        check(name.get_attribute("value") == "Flat" and tree_names(ed)[0] == "Flat", "Escape did not put the name back")
        shots("1-tree")

        # A typed value name is kept when "Add value" is clicked before Enter, and new values
        # get names of their own.
        tree_go(ed, "Rent")
        retype(name_boxes(ed)[0], "expensive")
        ed.act(lambda: d.find_element(By.ID, "add-value").click())
        ed.act(lambda: d.find_element(By.ID, "add-value").click())
        check(ed.scale_names() == ["expensive", "high", "new value", "new value 2"],
              "value names after two adds: " + str(ed.scale_names()))
        ed.act(lambda: d.find_element(By.CSS_SELECTOR, 'button[aria-label="Delete the value new value 2"]').click())
        for att, values in FLAT_SCALES.items():
            set_scale(ed, att, values)
        shots("2-scale")

        # Rules: some entered, the rest derived by consistency.
        enter_rules(ed, "Cost", [(("expensive", "light"), "c"), (("fair", "heavy"), "c"), (("fair", "light"), "m"),
                                 (("cheap", "heavy"), "m"), (("cheap", "light"), "a")],
                    {("expensive", "heavy"): "costly"})
        enter_rules(ed, "Location", [(("far", "quiet"), "p"), (("near", "loud"), "p"), (("near", "quiet"), "g")],
                    {("far", "loud"): "poor"})
        enter_rules(ed, "Flat", [(("costly", "good"), "u"), (("moderate", "poor"), "u"), (("moderate", "good"), "a"),
                                 (("affordable", "poor"), "a"), (("affordable", "good"), "g")],
                    {("costly", "poor"): "unacceptable"})
        shots("3-rules")

        # Every mark in the tree has its meaning as a tooltip, and the legend explains each.
        marks = d.find_elements(By.CSS_SELECTOR, "#tree .mark")
        check(len(marks) >= 6, f"{len(marks)} marks in the tree")
        legend = d.find_element(By.ID, "tree-legend")
        legend.find_element(By.TAG_NAME, "summary").send_keys(Keys.ENTER)
        terms = [dt.text for dt in legend.find_elements(By.TAG_NAME, "dt")]
        for m in marks:
            check(m.get_attribute("title"), "a mark without a tooltip: " + m.text)
            for letter in m.text if not m.text.startswith("(") and m.text != "linked" else [m.text]:
                check(letter in terms or m.text.startswith("("), f"the legend does not explain {letter!r}: {terms}")
        check(any(m.text == "(2)" and "2 input" in m.get_attribute("title") for m in marks), "no input count mark")
        check("O" in terms and "(3)" in terms, "legend terms: " + str(terms))

        # Five options, by keyboard: Enter in the name box adds one; a value is chosen by the
        # first letter of its name.
        open_tab(ed, "options")
        atts = {li.text.split("(")[0].strip(): li.get_attribute("data-att")
                for li in d.find_elements(By.CSS_SELECTOR, "#tree li")}
        for opt, values, _ in FLAT_OPTIONS:
            ed.act(lambda: d.find_element(By.ID, "new-option").send_keys(opt + Keys.ENTER))
            k = option_ids(ed)[opt]
            for att, value in zip(["Rent", "Upkeep", "Distance", "Noise"], values):
                sel = d.find_element(By.CSS_SELECTOR, f'select[data-option="{k}"][data-att="{atts[att]}"]')
                ed.act(lambda: sel.send_keys(value[0]))
        cells = {a: ed.option_cells(a) for a in ["Rent", "Upkeep", "Distance", "Noise", "Cost", "Location", "Flat"]}
        for opt, values, results in FLAT_OPTIONS:
            got = [cells[a][opt] for a in ["Rent", "Upkeep", "Distance", "Noise", "Cost", "Location", "Flat"]]
            check(got == values + results, f"{opt} in the page: {got}")
        # A name already used is refused, naming it, and stays in the box.
        box = d.find_element(By.ID, "new-option")
        before = d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")
        box.send_keys("old mill" + Keys.ENTER)
        ed.wait_ready(before)
        err = d.find_element(By.ID, "error")
        check(err.is_displayed() and '"old mill"' in err.text, "a duplicate option name was not refused: " + err.text)
        box = d.find_element(By.ID, "new-option")
        check(box.get_attribute("value") == "old mill", "the refused name left the box")
        box.send_keys(Keys.ESCAPE)
        check(shown_options(ed) == [o[0] for o in FLAT_OPTIONS], "options after the refused name: " + str(shown_options(ed)))
        # An option name is committed when its box is left.
        first = d.find_element(By.CSS_SELECTOR, '#options-table input[aria-label="option name"]')
        retype(first, "Elm Street 5")
        ed.act(lambda: first.send_keys(Keys.TAB))
        check(shown_options(ed)[0] == "Elm Street 5", "leaving the option name did not rename: " + str(shown_options(ed)))
        first = d.find_element(By.CSS_SELECTOR, '#options-table input[aria-label="option name"]')
        retype(first, "Elm Street 4")
        ed.act(lambda: first.send_keys(Keys.ENTER))

        # Sorted by Flat from bad to good and back (ties keep their order), filtered by name,
        # one option per row.
        names = [o[0] for o in FLAT_OPTIONS]
        # These only redraw the table, from the options already read.
        def shows(want, what):
            try:
                WebDriverWait(d, 3, poll_frequency=0.05).until(lambda _: shown_options(ed) == want)
            except TimeoutException:
                fail(what + ": " + str(shown_options(ed)))
        Select(d.find_element(By.ID, "options-sort")).select_by_visible_text("Flat")
        shows(["Harbour View", "Hill Top", "Old Mill", "Station Road", "Elm Street 4"], "sorted bad to good")
        d.find_element(By.ID, "options-sort-dir").send_keys(Keys.ENTER)
        shows(["Elm Street 4", "Old Mill", "Station Road", "Harbour View", "Hill Top"], "sorted good to bad")
        d.find_element(By.ID, "options-filter").send_keys("ILL")
        shows(["Old Mill", "Hill Top"], "filtered by name")
        check(d.find_element(By.ID, "options-count").text == "2 of 5 options", "count " + d.find_element(By.ID, "options-count").text)
        d.find_element(By.ID, "options-filter").send_keys(Keys.CONTROL + "a")
        d.find_element(By.ID, "options-filter").send_keys(Keys.BACKSPACE)
        d.find_element(By.ID, "options-rows").send_keys(Keys.SPACE)
        shows(["Elm Street 4", "Old Mill", "Station Road", "Harbour View", "Hill Top"], "one option per row")
        check(len(d.find_elements(By.CSS_SELECTOR, "#options-table tr[data-option]")) == 5, "not one row per option")
        heads = [th.text for th in d.find_elements(By.CSS_SELECTOR, "#options-table th")]
        check(heads[:3] == ["Option", "Flat", "Cost"], "columns of one option per row: " + str(heads))
        Select(d.find_element(By.ID, "options-sort")).select_by_index(0)
        shows(names, "back in the order entered")
        shots("4-options")

        # Every button has a name a screen reader can say.
        # Every button shows a word or has an aria-label (one script per view: thousands of
        # WebDriver calls would be slow); the browser's own name of the symbol buttons is checked too.
        nameless = """return [...document.querySelectorAll('button')].filter(b => b.offsetParent !== null &&
            !/\\p{L}/u.test(b.textContent) && !(b.getAttribute('aria-label') || '').trim()).map(b => b.outerHTML);"""
        for tab in ["attribute", "rules", "settings", "options"]:
            open_tab(ed, tab)
            bad = d.execute_script(nameless)
            check(not bad, "buttons without an accessible name: " + str(bad))
        for b in d.find_elements(By.CSS_SELECTOR, "#move-up, #move-down, button.set-open")[:4]:
            check(b.accessible_name.strip(), "no accessible name: " + b.get_attribute("outerHTML")[:120])

        # A setting changed and undone like any edit, then saved.
        open_tab(ed, "settings")
        shots("5-settings")
        ed.act(lambda: d.find_element(By.ID, "setting-orientation").send_keys(Keys.ARROW_DOWN))
        check(Select(d.find_element(By.ID, "setting-orientation")).first_selected_option.text == "one column per option",
              "the layout setting did not change")
        check(d.find_element(By.ID, "dirty").is_displayed(), "a setting change is not marked unsaved")
        ed.act(lambda: d.find_element(By.ID, "undo").send_keys(Keys.ENTER))
        check(Select(d.find_element(By.ID, "setting-orientation")).first_selected_option.text == "one row per option",
              "undo did not restore the layout")
        ed.act(lambda: d.find_element(By.ID, "save").send_keys(Keys.ENTER))
        check(not d.find_element(By.ID, "dirty").is_displayed(), "still unsaved after Save")

        # The saved model and a data file written by hand: value names, one row per option.
        data = os.path.join(work, "flats.tab")
        with open(data, "w", encoding="utf-8") as f:
            f.write("flat\tRent\tUpkeep\tDistance\tNoise\n")
            for opt, values, _ in FLAT_OPTIONS:
                f.write("\t".join([opt] + values) + "\n")
        out = os.path.join(work, "flats_out.tab")
        run = subprocess.run([zolmeval, model, data, out], capture_output=True, text=True)
        check(run.returncode == 0, "ZOLmEval refused the model made in the editor: " + run.stdout + run.stderr)
        want = "\t" + "\t".join(["Flat", ". Cost", ". . Rent", ". . Upkeep", ". Location", ". . Distance", ". . Noise"]) + "\n"
        for opt, values, results in FLAT_OPTIONS:
            want += "\t".join([opt, results[2], results[0], values[0], values[1], results[1], values[2], values[3]]) + "\n"
        got = open(out, encoding="utf-8").read()
        check(got == want, "ZOLmEval's evaluation:\n" + got + "\nexpected:\n" + want)

        # A change left unsaved when the editor stops: the page says so in words, the terminal
        # names the recovery file, and the next start points at it.
        open_tab(ed, "attribute")
        desc = d.find_element(By.ID, "att-description")
        ed.act(lambda: desc.send_keys("Unsaved words" + Keys.ENTER))
        server.send_signal(signal.SIGINT)
        server.wait(timeout=10)
        recovery = os.path.join(work, "flat.recovery.zlm")
        err = server.stderr.read()
        check(os.path.exists(recovery) and "flat.recovery.zlm" in err, "no recovery file named: " + err)
        check("Unsaved words" in open(recovery, encoding="utf-8").read(), "the recovery file lacks the change")
        WebDriverWait(d, 10).until(lambda _: "editor has stopped" in d.find_element(By.ID, "error").text)
        server, url, lines = start_server(zolm, [model])
        server.kill()
        err = server.communicate()[1]
        check("flat.recovery.zlm" in err, "the next start does not point at the recovery: " + err)
    finally:
        server.kill()
        server.wait()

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

        driver = start_chromium(profile)
        if driver is None:
            return SKIP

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

        server.send_signal(signal.SIGINT)
        server.wait(timeout=30)
        err = server.stderr.read()
        check(server.returncode == 0 and err == "", f"zolm serve ended with {server.returncode}: {err}")
        server = None

        flat_from_nothing(driver, zolm, zolmeval, work)
        driver.quit()
        driver = None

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
