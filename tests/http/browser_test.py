"""The page of `qmtool serve` in a real browser: Debian's chromium, driven by chromedriver, once
with script and once without.

Usage: browser_test.py QMTOOL DATA_FILE SAMPLE_DIR BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import WebDriverWait

from serve_harness import Server

QMTOOL, _, SAMPLE_DIR, BUILD_DIR = sys.argv[1:5]
MARKUP = "<script>window.injected = 1</script><b>bold</b>"
QUOTES = "A&B \"double\" 'single' <i>x</i>"
TEXT_KEYS = ("HELP", "KIP", "DOR")


def sample_routes():
    with open(os.path.join(SAMPLE_DIR, "sample.routes")) as sample:
        return sample.read()


def sample_keys():
    """Every key of the sample list, in the order it names them."""
    keys = []
    for line in sample_routes().splitlines():
        if not line.strip() or line.startswith("#") or line.startswith(("header ", "date ")):
            continue
        key = line.split()[0]
        if key not in keys:
            keys.append(key)
    return keys


def built(directory, routes):
    """`routes` built into a data file in `directory`."""
    source = os.path.join(directory, "list.routes")
    with open(source, "w") as out:
        out.write(routes)
    data_file = os.path.join(directory, "QM170.OVL")
    subprocess.run([QMTOOL, "build", source, "-o", data_file, "-q"], check=True)
    return data_file


def browser(profile, script=True):
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        raise RuntimeError("chromium and chromedriver must be on PATH "
                           "(tools/install-packages.sh installs them)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1000,900"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if not script:
        # The page's own script stays off; the test's scripts still read the document.
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    return webdriver.Chrome(service=Service(driver), options=options)


class Session:
    """A server over the sample (with markup in two routes) and a list without its text files,
    a browser with script and one without."""

    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="qm170-browser-")
        sample_dir = os.path.join(self.directory, "sample")
        bare_dir = os.path.join(self.directory, "bare")
        os.mkdir(sample_dir)
        os.mkdir(bare_dir)
        self.sample = Server(QMTOOL, built(sample_dir, sample_routes() +
                                           "XSS1A    via %s\nXSS2B    via %s\n" % (MARKUP, QUOTES)),
                             text_dir=SAMPLE_DIR)
        bare = "".join(line + "\n" for line in sample_routes().splitlines()
                       if not line.startswith(TEXT_KEYS))
        self.bare = Server(QMTOOL, built(bare_dir, bare))
        self.scripted = browser(os.path.join(self.directory, "scripted"))
        self.plain = browser(os.path.join(self.directory, "plain"), script=False)

    def close(self):
        for driver in (self.scripted, self.plain):
            driver.quit()
        for server in (self.sample, self.bare):
            server.stop()
        shutil.rmtree(self.directory, ignore_errors=True)


SESSION = None


def setUpModule():
    global SESSION
    SESSION = Session()


def tearDownModule():
    SESSION.close()


def http_status(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            return response.status, response.headers, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


class PageTest(unittest.TestCase):
    def setUp(self):
        self.server = SESSION.sample
        self.driver = SESSION.scripted
        self.wait = WebDriverWait(self.driver, 10)

    def script(self, code, driver=None):
        return (driver or self.driver).execute_script(code)

    def heading(self, driver=None):
        # Read in one step: the answer may be rendered anew between finding and reading.
        return self.script(
            "const h = document.querySelector('#answer .card h2'); return h ? h.textContent : null",
            driver)

    def open(self, call=None, driver=None, server=None):
        """Opens the page (of `call`, as a shared link does) and waits until it is there."""
        driver = driver or self.driver
        url = (server or self.server).url + "/"
        if call is not None:
            url += "?call=" + urllib.parse.quote(call, safe="")
        driver.get(url)
        WebDriverWait(driver, 10).until(
            lambda d: d.execute_script("return document.readyState") == "complete")

    def look_up(self, call, expect_heading=None):
        """Types `call` into the box and waits for the script to show its answer."""
        box = self.driver.find_element(By.ID, "call")
        box.clear()
        box.send_keys(call, Keys.ENTER)
        heading = expect_heading or call.upper()
        self.wait.until(lambda d: self.heading() == heading)

    def routes(self, driver=None):
        return (driver or self.driver).find_elements(By.CSS_SELECTOR,
                                                     "#answer > .card > .routes > .route")

    def answer_text(self, driver=None):
        return self.script("return document.getElementById('answer').textContent", driver)

    def links(self, driver=None):
        """The calls that the page's links lead to, and their addresses."""
        return self.script(
            "return [...document.querySelectorAll('a[data-call]')]"
            ".map(a => [a.dataset.call, a.getAttribute('href')])", driver)


class Links(PageTest):
    def test_each_link_leads_to_an_answer(self):
        followed = {}
        for key in sample_keys():
            self.open(key)
            for call, href in self.links():
                followed.setdefault(href, (key, call))
        self.assertIn("/?call=*N4DXM", followed)
        for href, (key, call) in sorted(followed.items()):
            with self.subTest(page=key, link=call):
                status, _, body = http_status(self.server.url + href)
                self.assertEqual(status, 200, body[:200])
                self.assertNotIn(b"not-found", body)

    def test_via_a_call_leads_to_its_reference_else_its_entry_else_nowhere(self):
        cases = [
            # page, the call shown, where its link leads (None: no link)
            ("9M2TZ", "N4DXM", "*N4DXM"),
            ("3D2QX", "W5QRM", "*W5QRM"),
            ("VP8ZZ/MM", "VP8ZZ", "VP8ZZ"),
            ("A61SAMPLE/P", "OH2QSLMGR", None),
            ("5R8ZZ", "DL2BRV", "*DL2BRV"),
            ("JY9ZZ", "JY9ZZ", None),
        ]
        for page, shown, target in cases:
            with self.subTest(page=page, call=shown):
                self.open(page)
                first = self.routes()[0]
                self.assertIn(shown, first.text)
                anchors = first.find_elements(By.CSS_SELECTOR, "a[data-call]")
                self.assertEqual([a.get_attribute("data-call") for a in anchors],
                                 [target] if target else [])

    def test_following_via_shows_the_address(self):
        self.open("9M2TZ")
        self.driver.find_element(By.CSS_SELECTOR, "#answer .route a[data-call='*N4DXM']").click()
        self.wait.until(lambda d: self.heading() == "N4DXM")
        self.assertTrue(self.driver.current_url.endswith("/?call=*N4DXM"), self.driver.current_url)
        self.assertIn("Box 44, Sample Falls, ZZ 30911", self.routes()[0].text)
        self.assertIn("Cards sent via N4DXM", self.answer_text())

    def test_text_links_only_where_the_list_holds_them(self):
        for server, expected in ((SESSION.sample, ["HELP", "KIP", "DOR"]), (SESSION.bare, [])):
            for driver in (SESSION.scripted, SESSION.plain):
                with self.subTest(list="sample" if expected else "without texts",
                                  script=driver is SESSION.scripted):
                    self.open(driver=driver, server=server)
                    self.assertEqual([call for call, _ in self.links(driver)], expected)
        self.open(driver=SESSION.scripted)
        SESSION.scripted.find_element(By.LINK_TEXT, "Columns (KIP)").click()
        self.wait.until(lambda d: self.heading() == "KIP")
        self.assertIn("KIP'S CORNER", self.answer_text())


class Words(PageTest):
    def test_each_kind_of_route_in_the_words_of_its_meaning(self):
        cases = [
            # call, the words of its first route, texts the answer must not show
            ("9M2TZ", "via N4DXM", ["*"]),
            ("C6AXX", "NOT via K2FAKE", []),
            ("JY9ZZ", "to the home call JY9ZZ", ["Home Call"]),
            ("T0PIR", "a Pirate named Zorb.", ["Pirate a Pirate"]),
            ("ZL9CB", "callbook: edition 98 or later", ["CBA", "CALLBOOK", "callbook address"]),
            ("T88QA", "P.O. Box 1170, Sampleton 40917, Samoa Isles", []),
            ("HELP", "text file HELP.TXT", ["issue 170", "current"]),
        ]
        for call, words, unwanted in cases:
            with self.subTest(call=call):
                self.open()
                self.look_up(call)
                self.assertIn(words, self.routes()[0].text)
                text = self.answer_text()
                for inside in unwanted:
                    self.assertNotIn(inside, text)
        self.open("T0PIR")
        self.assertEqual(self.answer_text().count("Pirate"), 1)

    def test_issue_lines_and_warnings(self):
        self.open("9M2TZ")
        routes = self.routes()
        self.assertEqual(len(routes), 3)
        self.assertIn("issue 170, 15 DEC 26, current", routes[0].text)
        self.assertIn("issue 160, 15 FEB 26, older issue", routes[1].text)
        self.open("C6AXX")
        warning = self.driver.find_element(By.CSS_SELECTOR, "#answer .route-not-via")
        self.assertEqual(warning.value_of_css_property("border-left-style"), "solid")

    def test_cards_are_headed_by_the_call(self):
        self.open("9M2TZ")
        self.assertEqual(
            self.script("return [...document.querySelectorAll('.follow-ups h4')]"
                        ".map(h => h.textContent)"), ["W5QRM", "DL2BRV"])
        self.open("*W5QRM")
        self.assertEqual(self.heading(), "W5QRM")

    def test_the_help_text_is_shown(self):
        self.open()
        self.look_up("HELP")
        self.assertIn("how to use the program",
                      self.driver.find_element(By.CSS_SELECTOR, "#answer pre.text-file").text)

    def test_route_texts_with_markup_are_text(self):
        for call, text in (("XSS1A", MARKUP), ("XSS2B", QUOTES)):
            for driver in (SESSION.scripted, SESSION.plain):
                with self.subTest(call=call, script=driver is SESSION.scripted):
                    if driver is SESSION.scripted:
                        self.open()
                        self.look_up(call)
                    else:
                        self.open(call, driver=driver)
                    self.assertEqual(self.script(
                        "return document.querySelector('#answer .route .address').textContent",
                        driver), text)
                    self.assertEqual(driver.find_elements(
                        By.CSS_SELECTOR, "#answer script, #answer b, #answer i"), [])
                    self.assertIsNone(self.script("return window.injected", driver))


class WithoutScript(PageTest):
    def setUp(self):
        super().setUp()
        self.driver = SESSION.plain

    def test_a_shared_link_shows_its_answer(self):
        self.open("9M2TZ")
        self.assertIsNone(self.script("return window.injected"))
        self.assertEqual(self.heading(), "9M2TZ")
        self.assertIn("via N4DXM", self.routes()[0].text)
        self.assertEqual(self.driver.title, "9M2TZ - QSL routes")
        self.assertEqual(self.driver.find_element(By.ID, "call").get_attribute("value"), "9M2TZ")
        self.open("HELP")
        self.assertIn("how to use the program",
                      self.driver.find_element(By.CSS_SELECTOR, "#answer pre.text-file").text)
        self.open("9M2TX")
        self.assertIn("9M2TX is not in the list.", self.answer_text())
        self.assertEqual([call for call, _ in self.links() if call not in TEXT_KEYS], ["9M2TZ"])

    def test_the_form_and_the_links_work(self):
        self.open()
        box = self.driver.find_element(By.ID, "call")
        box.send_keys(" jy9zz ", Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: self.heading() == "JY9ZZ")
        self.open("9M2TZ")
        self.driver.find_element(By.CSS_SELECTOR, ".follow-ups a[data-call='*W5QRM']").click()
        WebDriverWait(self.driver, 10).until(lambda d: self.heading() == "W5QRM")
        self.assertIn("DL2BRV or direct", self.routes()[0].text)


class ServerAndScriptAgree(PageTest):
    def rendering(self, driver):
        return self.script(
            "const a = document.getElementById('answer');"
            "return [a.innerHTML, a.textContent, document.title]", driver)

    def test_the_same_answer_gives_the_same_document(self):
        for call in ["9M2TZ", "*W5QRM", "HELP", "KIP", "DOR", "9M2TX", "XSS1A", "XSS2B",
                     "C6AXX", "ZL9CB", "VP8ZZ/MM"]:
            with self.subTest(call=call):
                self.open(call, driver=SESSION.plain)
                from_server = self.rendering(SESSION.plain)
                self.open()
                self.look_up(call, expect_heading=self.heading(SESSION.plain))
                self.wait.until(lambda d: self.rendering(d)[2] == from_server[2])
                from_script = self.rendering(SESSION.scripted)
                self.assertEqual(from_script[1], from_server[1])
                self.assertEqual(from_script[0], from_server[0])
                self.assertTrue(from_server[1])


class Keyboard(PageTest):
    def test_focus_is_in_the_box_at_load(self):
        for driver in (SESSION.scripted, SESSION.plain):
            for call in (None, "9M2TZ"):
                with self.subTest(script=driver is SESSION.scripted, call=call):
                    self.open(call, driver=driver)
                    WebDriverWait(driver, 10).until(
                        lambda d: d.execute_script("return document.activeElement.id") == "call")

    def test_suggestions(self):
        d = self.driver
        self.open()
        box = d.find_element(By.ID, "call")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "label[for=call]").text, "Callsign")
        box.send_keys("vp")
        self.wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#suggestions li")) == 2)
        self.assertEqual([li.text for li in d.find_elements(By.CSS_SELECTOR, "#suggestions li")],
                         ["VP8ZZ", "VP8ZZ/MM"])
        box.send_keys(Keys.ESCAPE)
        self.assertFalse(d.find_element(By.ID, "suggestions").is_displayed())
        box.send_keys("8")
        self.wait.until(ready.visibility_of_element_located((By.ID, "suggestions")))
        box.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.wait.until(lambda d: self.heading() == "VP8ZZ/MM")
        self.assertTrue(d.current_url.endswith("/?call=VP8ZZ%2FMM"), d.current_url)

    def test_follow_ups_back_and_forward(self):
        d = self.driver
        self.open()
        self.look_up("HELP")
        self.look_up("9m2tz")
        self.assertTrue(d.current_url.endswith("/?call=9M2TZ"))
        link = d.find_element(By.CSS_SELECTOR, ".follow-ups a[data-call='*W5QRM']")
        link.send_keys(Keys.ENTER)
        self.wait.until(lambda d: self.heading() == "W5QRM")
        self.assertIn("DL2BRV or direct", self.routes()[0].text)
        d.back()
        self.wait.until(lambda d: self.heading() == "9M2TZ")
        self.assertTrue(d.current_url.endswith("/?call=9M2TZ"))
        d.back()
        self.wait.until(lambda d: self.heading() == "HELP")
        d.forward()
        self.wait.until(lambda d: self.heading() == "9M2TZ")

    def test_a_call_not_found_offers_the_nearest(self):
        self.open()
        self.look_up("9M2TX")
        self.assertIn("9M2TX is not in the list.", self.answer_text())
        self.driver.find_element(By.CSS_SELECTOR, "#answer .not-found a[data-call='9M2TZ']").click()
        self.wait.until(lambda d: self.heading() == "9M2TZ")

    def test_a_phones_width(self):
        d = self.driver
        self.open("5R8ZZ")
        self.assertIn("NOT via F6BAD", self.answer_text())
        try:
            d.set_window_size(375, 800)
            self.assertLessEqual(self.script("return document.documentElement.scrollWidth"),
                                 self.script("return window.innerWidth"))
            shot = os.path.join(BUILD_DIR, "serve_page.png")
            d.save_screenshot(shot)
            self.assertTrue(os.path.getsize(shot) > 0)
        finally:
            d.set_window_size(1000, 900)


class Favicon(PageTest):
    def test_the_process_serves_its_icon(self):
        status, headers, body = http_status(self.server.url + "/favicon.ico")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "image/x-icon")
        self.assertEqual(body[:4], b"\0\0\1\0")
        self.open()
        self.assertEqual(self.script("return document.querySelector('link[rel=icon]').href"),
                         self.server.url + "/favicon.ico")
        size = self.driver.execute_async_script(
            "const done = arguments[0]; const icon = new Image();"
            "icon.onload = () => done([icon.naturalWidth, icon.naturalHeight]);"
            "icon.onerror = () => done(null); icon.src = '/favicon.ico';")
        self.assertEqual(size, [16, 16])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
