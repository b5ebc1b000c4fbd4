# Drives headless Chromium over its DevTools pipe: opens a page, records console errors,
# uncaught exceptions and requests, evaluates script in the page and takes screenshots.
import base64
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time


class BrowserError(Exception):
    """Chromium could not be started, answered with an error, or did not answer in time."""


def find_chromium():
    """Returns the path of the Chromium binary ($CHROMIUM, else chromium on PATH), or None."""
    named = os.environ.get("CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def high_fd(fd):
    """Returns a close-on-exec copy of fd numbered 10 or above, closing fd."""
    copy = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return copy


class Browser:
    """One headless Chromium with a fresh profile and one page, driven by DevTools
    messages over a pipe (no port, no network). Use as a context manager. The timeout
    covers the whole session: sorting the 10,000-row page took over a minute on a machine
    busy with the other tests and their browsers, so it allows three; a hung browser still
    fails."""

    def __init__(self, width, height, timeout=180.0):
        self.width = width
        self.height = height
        self.deadline = time.monotonic() + timeout
        self.problems = []  # console errors, exceptions and requests, in order seen
        self.page_url = None
        self._next_id = 0
        self._buffer = b""
        self._events = []
        self._session = None

    def __enter__(self):
        binary = find_chromium()
        if binary is None:
            raise BrowserError("no chromium on PATH (tools/setup.sh installs it)")
        self._profile = tempfile.mkdtemp(prefix="html-check-profile-")
        # Each end is kept above fd 4, so that the child's dup2 onto 3 and 4 neither
        # overwrites the other end nor leaves one marked close-on-exec.
        to_browser_r, self._to_browser, self._from_browser, from_browser_w = (
            high_fd(fd) for fd in os.pipe() + os.pipe())

        def pipe_fds():
            # Chromium reads DevTools messages on fd 3 and writes its answers on fd 4.
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        # The sandbox needs user namespaces that containers (and root) lack; the pages
        # opened are the project's own reports.
        args = [binary, "--headless", "--no-sandbox", "--remote-debugging-pipe",
                "--user-data-dir=" + self._profile, "--no-first-run",
                "--no-default-browser-check", "--disable-gpu", "--disable-dev-shm-usage",
                "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--mute-audio",
                "--hide-scrollbars", "--force-device-scale-factor=1",
                "--force-color-profile=srgb", "about:blank"]
        self._log = open(os.path.join(self._profile, "chromium.log"), "wb")
        self._process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self._log,
                                         stderr=self._log, preexec_fn=pipe_fds,
                                         close_fds=False, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        try:
            target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            self._session = self.call("Target.attachToTarget",
                                      {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Runtime", "Log", "Page", "Network"):
                self.call(domain + ".enable")
            self.call("Emulation.setDeviceMetricsOverride",
                      {"width": self.width, "height": self.height,
                       "deviceScaleFactor": 1, "mobile": False})
        except BaseException as error:
            self.__exit__(type(error), error, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            if self._process.poll() is None:
                self._session = None
                self._send("Browser.close", {})
                self._process.wait(timeout=10)
        except Exception:
            pass
        if self._process.poll() is None:
            # Chromium's own helper processes are in the group it leads.
            os.killpg(self._process.pid, signal.SIGKILL)
            self._process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()
        with open(self._log.name, "rb") as log:
            self.browser_log = log.read().decode("utf-8", "replace")
        if isinstance(exc[1], BrowserError):
            exc[1].browser_log = self.browser_log
        shutil.rmtree(self._profile, ignore_errors=True)
        return False

    # --- DevTools messages -------------------------------------------------------------

    def _send(self, method, params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if self._session:
            message["sessionId"] = self._session
        data = json.dumps(message).encode() + b"\0"
        try:
            while data:
                written = os.write(self._to_browser, data)
                data = data[written:]
        except OSError as error:
            raise BrowserError("chromium is not listening (%s)" % error) from None
        return self._next_id

    def _read_message(self):
        """Returns the next message from the browser; raises BrowserError on timeout or exit."""
        while b"\0" not in self._buffer:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("chromium did not answer in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("chromium exited (status %s)" % self._process.poll())
            self._buffer += chunk
        raw, self._buffer = self._buffer.split(b"\0", 1)
        message = json.loads(raw)
        if "method" in message:
            self._note(message)
        return message

    def call(self, method, params=None):
        """Sends one command to the page (or the browser before a page is attached) and
        returns its result; raises BrowserError when it answers with an error."""
        sent = self._send(method, params or {})
        while True:
            message = self._read_message()
            if message.get("id") == sent:
                if "error" in message:
                    raise BrowserError("%s: %s" % (method, message["error"].get("message")))
                return message.get("result", {})
            if "method" in message:
                self._events.append(message)

    def wait_for(self, method):
        """Waits until the page sends the event named method; returns its parameters."""
        while True:
            for i, event in enumerate(self._events):
                if event["method"] == method:
                    del self._events[i]
                    return event.get("params", {})
            message = self._read_message()
            if "method" in message:
                self._events.append(message)

    def _note(self, event):
        """Records what makes a page fail: console errors, exceptions, error log entries,
        requests for anything but the page itself."""
        method, params = event["method"], event.get("params", {})
        if method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            text = details.get("exception", {}).get("description") or details.get("text")
            self.problems.append("uncaught exception: %s (line %s)"
                                 % (text, details.get("lineNumber", 0) + 1))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            words = [str(arg.get("value", arg.get("description", "")))
                     for arg in params.get("args", [])]
            self.problems.append("console %s: %s" % (params["type"], " ".join(words)))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            self.problems.append("console error (%s): %s" % (entry.get("source"),
                                                             entry.get("text")))
        elif method == "Network.requestWillBeSent":
            url = params.get("request", {}).get("url", "")
            if url != self.page_url and not url.startswith(("data:", "about:")):
                self.problems.append("page requested %s (it must be self-contained)" % url)

    # --- what the checks use ------------------------------------------------------------

    def open(self, path):
        """Loads the file at path and waits for its load event and two frames after it."""
        self.page_url = "file://" + os.path.abspath(path)
        answer = self.call("Page.navigate", {"url": self.page_url})
        if answer.get("errorText"):
            raise BrowserError("cannot open %s: %s" % (path, answer["errorText"]))
        self.wait_for("Page.loadEventFired")
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def evaluate(self, expression):
        """Evaluates a script expression in the page (awaiting a promise) and returns its
        value as JSON data; a script error raises BrowserError."""
        answer = self.call("Runtime.evaluate", {"expression": expression,
                                                "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            raise BrowserError("check script failed: %s" % details.get("exception", {})
                               .get("description", details.get("text")))
        return answer.get("result", {}).get("value")

    def screenshot(self, full_page=False, max_height=None):
        """Returns a PNG of the viewport, or of the whole page (at most max_height pixels
        tall) when full_page is set."""
        params = {"format": "png"}
        if full_page:
            height = self.evaluate("document.documentElement.scrollHeight")
            if max_height:
                height = min(height, max_height)
            params["clip"] = {"x": 0, "y": 0, "width": self.width, "height": height,
                              "scale": 1}
            params["captureBeyondViewport"] = True
        return base64.b64decode(self.call("Page.captureScreenshot", params)["data"])

    def emulate_media(self, media, width):
        """Lays the page out for media ("print" or "screen") at the given viewport width."""
        self.call("Emulation.setEmulatedMedia", {"media": media})
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": self.height, "deviceScaleFactor": 1,
                   "mobile": False})

