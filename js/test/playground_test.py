#!/usr/bin/python3
"""The playground in a real headless Chromium: the page is served from js/ by a
local server, two examples are run and their results read back from the page,
and a broken program must point at its line. The page may load nothing from
anywhere but its own server."""
import functools
import http.server
import json
import os
import sys
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

JS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript", ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve():
    handler = functools.partial(QuietHandler, directory=JS_DIR)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def run_example(driver, example):
    Select(driver.find_element(By.ID, "example")).select_by_value(example)
    driver.find_element(By.ID, "run").click()
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.ID, "result").text or not d.find_element(By.ID, "error").get_attribute("hidden"))
    error = driver.find_element(By.ID, "error")
    assert error.get_attribute("hidden"), f"{example} failed in the page: {error.text}"
    return json.loads(driver.find_element(By.ID, "result").text)


def check_signed_table(driver):
    result = run_example(driver, "signed-table")
    assert result["contract"]["seller"] == "Alice" and result["contract"]["price"] == 120, result
    assert driver.find_element(By.ID, "logs").text, "the logs stay empty"


def check_credential(driver):
    result = run_example(driver, "credential")
    assert result == {"output": ["verified"]}, result


def check_error_line(driver):
    Select(driver.find_element(By.ID, "example")).select_by_value("ecdh")
    driver.execute_script(
        "const s = document.getElementById('source');"
        "const lines = s.value.split('\\n'); lines[4] = 'Given I have my sandwich'; s.value = lines.join('\\n');"
        "s.dispatchEvent(new Event('input'));")
    driver.find_element(By.ID, "run").click()
    WebDriverWait(driver, 60).until(lambda d: not d.find_element(By.ID, "error").get_attribute("hidden"))
    shown = driver.find_element(By.ID, "error").text
    assert shown.startswith("Line 5: Given I have my sandwich"), shown
    marked = driver.find_elements(By.CSS_SELECTOR, "#gutter .error-line")
    assert [m.text for m in marked] == ["5"], [m.text for m in marked]
    assert driver.find_element(By.ID, "result").text == ""


def check_nothing_leaves(driver, origin):
    urls = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
    assert urls, "no resource was loaded"
    foreign = [u for u in urls if not u.startswith(origin)]
    assert not foreign, f"the page loaded from elsewhere: {foreign}"


def main():
    server = serve()
    origin = f"http://127.0.0.1:{server.server_address[1]}/"
    driver = browser()
    passed = failed = 0
    try:
        driver.get(origin + "playground/")
        WebDriverWait(driver, 120).until(lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        checks = [check_signed_table, check_credential, check_error_line,
                  lambda d: check_nothing_leaves(d, origin)]
        names = ["signed table example", "credential example", "error points at its line", "nothing leaves"]
        for name, check in zip(names, checks):
            try:
                check(driver)
                passed += 1
                print(f"ok: {name}")
            except AssertionError as e:
                failed += 1
                print(f"FAILED: {name}: {e}")
    finally:
        driver.quit()
        server.shutdown()
    print(f"playground: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
