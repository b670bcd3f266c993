#!/usr/bin/env python3
"""The game against the reference game server, headless: the start logs the
guest in and takes the server's score, the bot plays, and the quit uploads
the best score, which the server then holds as the player's.
"""
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request


def sign(text):
    return hashlib.sha1(hashlib.md5(text.encode()).hexdigest().encode()).hexdigest()


def main():
    game, server_bin = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="eggfall-online-")
    key = os.urandom(24).hex()
    # The server takes a key only from a file its owner alone can read.
    fd = os.open(os.path.join(work, "key"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(key)
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    url = "http://127.0.0.1:%d" % port
    server = subprocess.Popen([server_bin, "serve", "--listen", "127.0.0.1:%d" % port,
                               "--database", "sqlite:" + os.path.join(work, "db"),
                               "--key-file", os.path.join(work, "key")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        deadline = time.time() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if server.poll() is not None or time.time() > deadline:
                    print(server.stdout.read() if server.poll() is not None else "")
                    print("the game server did not start")
                    return 1
                time.sleep(0.1)
        env = dict(os.environ, XDG_DATA_HOME=work, EGGFALL_SERVER_URL=url,
                   EGGFALL_SERVER_KEY=key)
        run = subprocess.run([game, "--headless", "--autoplay", "--seed", "5", "--frames", "1500"],
                             env=env, capture_output=True, text=True, timeout=300)
        log = run.stdout + run.stderr
        if run.returncode != 0:
            print(log[-3000:])
            print("the game exited with", run.returncode)
            return 1
        errors = [line for line in log.splitlines() if line.startswith("[error]")]
        if errors:
            print(log[-3000:])
            print("the game logged errors:", errors)
            return 1
        # Headless frames run as fast as the machine goes, so the bot's runs
        # may be over before the login's answer comes (a loaded machine); the
        # game then quits without handling it, and the server's log shows the
        # login was answered instead.
        expected = ["<Server> Logging....."]
        if "<Server> Logged In" in log:
            expected.append("<Server> You've a Score of: 0")
        for line in expected:
            if line not in log:
                print(log[-3000:])
                print("the log lacks:", line)
                return 1
        best = re.search(r"Autoplay => \d+ runs, best score (\d+)", log)
        uploads = re.findall(r"action=updateScore&apiKey=[0-9a-f]{40}&userId=([^&]+)&score=(-?\d+)", log)
        if not best or not uploads:
            print(log[-3000:])
            print("no autoplay summary or no upload")
            return 1
        user = urllib.parse.unquote(uploads[-1][0])
        if int(uploads[-1][1]) != int(best.group(1)):
            print("the quit uploaded %s, the bot's best was %s" % (uploads[-1][1], best.group(1)))
            return 1
        query = "%s/tavolin/gameservices2.php?action=getPersonalScore&apiKey=%s&userId=%s" % (
            url, sign(key + "getPersonalScore" + user), urllib.parse.quote(user, safe=""))
        # The server may still be writing the upload that arrived at quit.
        deadline = time.time() + 10
        while True:
            row = json.loads(urllib.request.urlopen(query, timeout=10).read())["result"]
            if str(row.get("score")) == best.group(1) or time.time() > deadline:
                break
            time.sleep(0.2)
        if str(row.get("score")) != best.group(1):
            print("the server holds", row, "for", user, "; best was", best.group(1))
            return 1
        if "<Server> Logged In" not in log:
            server.terminate()
            served = server.communicate(timeout=10)[0]
            answered = [json.loads(line) for line in served.splitlines()
                        if line.startswith("{") and '"action":"login"' in line]
            if not any(entry.get("status") == 200 for entry in answered):
                print(log[-3000:])
                print(served[-3000:])
                print("the game logged no login, and the server answered none")
                return 1
        print("guest %s logged in, best %s uploaded at quit, rank %s" % (user, best.group(1),
                                                                        row.get("ordering")))
        return 0
    finally:
        if server.poll() is None:
            server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
