"""Players behind a cache: Squid as a reverse proxy in front of nginx, and nginx's proxy_cache in
front of Apache, each origin with the settings zorv-launcher ships. The origin serves each object
about once however many players install, the lists stay fresh (a version published between two
players reaches the second), and a transfer cut short goes on through the cache."""
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from serving_support import (UPDATE, ApacheOrigin, NginxCache, NginxOrigin, SiteTestCase, Squid,
                             random_bytes, sent_by_cache)

MiB = 1 << 20


class PlayersBehindACache(SiteTestCase):
    def players_share_what_the_cache_keeps(self, make_origin, make_cache):
        v1 = {
            "data/big.dat": random_bytes(3 * MiB + 5, 1),
            "bin/game.exe": random_bytes(300000, 2),
            "data/table.csv": b"".join(b"%d,row\n" % i for i in range(2000)),
            "data/mới/ghi chú.txt": "xin chào\n".encode(),
        }
        self.publish_version(1, v1)
        origin = self.start(make_origin(self.work, self.site))
        cache = self.start(make_cache(self.work, origin))

        players = [os.path.join(self.work, "player-%d" % i) for i in range(3)]
        for p in players:
            self.update(cache.base, p)
            self.assert_version(p, 1)
        objects = origin.requests("/Launcher/delivery/objects/")
        distinct = set(objects)
        self.assertGreaterEqual(len(distinct), 4)
        print("%s: the origin served %d object requests for %d objects" %
              (type(cache).__name__, len(objects), len(distinct)), file=sys.stderr)
        self.assertLessEqual(len(objects), len(distinct) + 2, objects)

        # A version published between two players reaches the second: the lists, the record
        # and the archives are asked of the origin every time.
        v2 = dict(v1)
        v2["data/big.dat"] = v1["data/big.dat"][:MiB] + b"changed" + v1["data/big.dat"][MiB:]
        v2["data/new.txt"] = b"new in 2\n"
        self.publish_version(2, v2)
        for p in players:
            self.update(cache.base, p)
            self.assert_version(p, 2)
        deltas = origin.requests("/Launcher/delivery/deltas/")
        self.assertTrue(deltas)
        self.assertLessEqual(len(deltas), len(set(deltas)) + 2, deltas)

        # A transfer cut short (the player's program killed half-way) goes on through the cache
        # from where it stopped, for a file no player fetched before.
        late = os.path.join(self.work, "late")
        shutil.copytree(players[0], late, symlinks=True)
        v3 = dict(v2)
        v3["data/huge.dat"] = random_bytes(4 * MiB, 3)
        self.publish_version(3, v3)
        run = subprocess.Popen([UPDATE, "--base-url", cache.base, "--dir", late, "--server", "1",
                                "--no-launch", "--no-retry", "--limit-rate", "400K"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        downloads = os.path.join(late, ".zorv-downloads")
        deadline = time.time() + 60
        while time.time() < deadline:
            sizes = [os.path.getsize(os.path.join(downloads, n))
                     for n in (os.listdir(downloads) if os.path.isdir(downloads) else [])]
            if any(s > 3 * MiB // 2 for s in sizes):
                break
            time.sleep(0.05)
        run.send_signal(signal.SIGKILL)
        run.wait()
        self.assertTrue(time.time() < deadline, "the transfer never got half-way")
        self.update(cache.base, late)
        self.assert_version(late, 3)
        huge = hashlib.sha256(v3["data/huge.dat"]).hexdigest()
        sent = sent_by_cache(cache, "/Launcher/delivery/objects/%s/%s" % (huge[:2], huge))
        self.assertGreaterEqual(len(sent), 2, sent)
        self.assertLess(sent[-1], 3 * MiB, "the second run fetched the file from its start")

    def test_squid_in_front_of_nginx(self):
        self.players_share_what_the_cache_keeps(NginxOrigin, Squid)

    def test_nginx_proxy_cache_in_front_of_apache(self):
        self.players_share_what_the_cache_keeps(ApacheOrigin, NginxCache)

    def test_verify_reads_what_the_site_tells_caches(self):
        self.publish_version(1, {"data/a.bin": random_bytes(200000, 4)})
        origin = self.start(NginxOrigin(self.work, self.site))
        out = self.publish("verify", origin.base)
        self.assertNotIn("warning", out)
        # The same site served by a plain server that says nothing of caching.
        plain = subprocess.Popen(["python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"],
                                 cwd=self.site, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True)
        try:
            line = plain.stdout.readline()  # "Serving HTTP on 127.0.0.1 port N ..."
            port = int(line.split(" port ")[1].split()[0])
            out = self.publish("verify", "http://127.0.0.1:%d" % port)
        finally:
            plain.kill()
            plain.wait()
        for name in ("svl.evp", "ipl.evp", "vsl.evp", "site.rec", "dat/", "delivery/objects/"):
            self.assertIn("warning: Launcher/" + name, out)
        self.assertIn("no problem", out)


if __name__ == "__main__":
    unittest.main()
