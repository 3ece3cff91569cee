"""The page of `qmtool serve` in a real browser: Debian's chromium, driven by chromedriver.

Usage: browser_test.py QMTOOL DATA_FILE SAMPLE_DIR BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import WebDriverWait

from serve_harness import Server

QMTOOL, _, SAMPLE_DIR, BUILD_DIR = sys.argv[1:5]
MARKUP = "<script>window.injected = 1</script><b>bold</b>"


def sample_with_markup(directory):
    """The sample list with one route whose text is markup, built into a data file."""
    routes = os.path.join(directory, "sample.routes")
    with open(os.path.join(SAMPLE_DIR, "sample.routes")) as sample, open(routes, "w") as out:
        out.write(sample.read() + "XSS1A    via %s\n" % MARKUP)
    data_file = os.path.join(directory, "QM170.OVL")
    subprocess.run([QMTOOL, "build", routes, "-o", data_file, "-q"], check=True)
    return data_file


def browser(profile):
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
    return webdriver.Chrome(service=Service(driver), options=options)


class ThePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="qm170-browser-")
        cls.server = Server(QMTOOL, sample_with_markup(cls.directory), text_dir=SAMPLE_DIR)
        cls.driver = browser(os.path.join(cls.directory, "profile"))
        cls.wait = WebDriverWait(cls.driver, 10)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.directory, ignore_errors=True)

    def heading(self):
        # Read in one step: the answer may be rendered anew between finding and reading.
        return self.driver.execute_script(
            "const h = document.querySelector('#answer .card h2'); return h ? h.textContent : null")

    def look_up(self, call):
        box = self.driver.find_element(By.ID, "call")
        box.clear()
        box.send_keys(call, Keys.ENTER)
        self.wait.until(lambda d: self.heading() == call.upper())
        return self.driver.find_element(By.CSS_SELECTOR, "#answer")

    def routes(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#answer > .card > .routes > .route")

    def test_the_page(self):
        d = self.driver
        d.get(self.server.url + "/")
        self.wait.until(lambda d: "Sample QSL Route List" in d.find_element(By.ID, "list-info").text)

        # Suggestions as a prefix is typed; the keyboard picks one, Esc closes them.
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

        # Each kind of route of the sample.
        answer = self.look_up("9m2tz")
        self.assertTrue(d.current_url.endswith("/?call=9M2TZ"))
        routes = self.routes()
        self.assertEqual(len(routes), 3)
        self.assertIn("via N4DXM", routes[0].text)
        self.assertIn("issue 170, 15 DEC 26, current", routes[0].text)
        self.assertIn("issue 160, 15 FEB 26, older issue", routes[1].text)
        self.assertIn("*W5QRM", answer.find_element(By.CSS_SELECTOR, ".follow-ups").text)

        self.look_up("C6AXX")
        warning = d.find_element(By.CSS_SELECTOR, "#answer .route-not-via")
        self.assertIn("NOT via K2FAKE", warning.text)
        self.assertEqual(warning.value_of_css_property("border-left-style"), "solid")
        self.look_up("JY9ZZ")
        self.assertIn("to the home call JY9ZZ", self.routes()[0].text)
        self.look_up("T0PIR")
        self.assertIn("Pirate", self.routes()[0].text)
        self.look_up("ZL9CB")
        self.assertIn("callbook address (edition 98)", self.routes()[0].text)
        self.look_up("T88QA")
        self.assertIn("P.O. Box 1170, Sampleton 40917, Samoa Isles", self.routes()[0].text)
        self.look_up("HELP")
        self.assertIn("text file HELP.TXT", self.routes()[0].text)
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#answer pre.text-file"))
        self.assertIn("how to use the program",
                      d.find_element(By.CSS_SELECTOR, "#answer pre.text-file").text)

        # A follow-up followed, by the keyboard.
        self.look_up("9M2TZ")
        link = d.find_element(By.CSS_SELECTOR, ".follow-ups a[data-call='*W5QRM']")
        link.send_keys(Keys.ENTER)
        self.wait.until(lambda d: self.heading() == "*W5QRM")
        self.assertIn("DL2BRV or direct", self.routes()[0].text)

        # Back and forward.
        d.back()
        self.wait.until(lambda d: self.heading() == "9M2TZ")
        self.assertTrue(d.current_url.endswith("/?call=9M2TZ"))
        d.back()
        self.wait.until(lambda d: self.heading() == "HELP")
        d.forward()
        self.wait.until(lambda d: self.heading() == "9M2TZ")

        # A call not found, with the nearest keys.
        self.look_up("9M2TX")
        self.assertIn("9M2TX is not in the list.", d.find_element(By.ID, "answer").text)
        d.find_element(By.CSS_SELECTOR, "#answer .not-found a[data-call='9M2TZ']").click()
        self.wait.until(lambda d: self.heading() == "9M2TZ")

        # A route text with markup is shown as text.
        self.look_up("XSS1A")
        self.assertEqual(d.execute_script(
            "return document.querySelector('#answer .route .address').textContent"), MARKUP)
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "#answer script, #answer b"), [])
        self.assertIsNone(d.execute_script("return window.injected"))

        # A shared link opens on its call; the page fits a phone's width.
        d.get(self.server.url + "/?call=5R8ZZ")
        self.wait.until(lambda d: self.heading() == "5R8ZZ")
        self.assertIn("NOT via F6BAD", d.find_element(By.ID, "answer").text)
        d.set_window_size(375, 800)
        self.assertLessEqual(d.execute_script("return document.documentElement.scrollWidth"),
                             d.execute_script("return window.innerWidth"))
        d.save_screenshot(os.path.join(BUILD_DIR, "serve_page.png"))
        self.assertTrue(os.path.getsize(os.path.join(BUILD_DIR, "serve_page.png")) > 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
