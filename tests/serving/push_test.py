"""zorv-publish push: a site copied to the origin players read, with rsync (a folder, and over
ssh) and rclone (over SFTP), in the order that keeps every player consistent while it runs:
players updating during a push never meet a record that names content not yet there."""
import os
import subprocess
import threading
import unittest

from serving_support import (PUBLISH, NginxOrigin, SiteTestCase, Sshd, random_bytes, read_tree)

MiB = 1 << 20


class Push(SiteTestCase):
    def push(self, destination, *extra, env=None, check=True):
        result = subprocess.run([PUBLISH, "push", self.site, destination] + list(extra),
                                capture_output=True, text=True,
                                env=dict(os.environ, **(env or {})), timeout=300)
        if check:
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result

    def players_update_while_a_push_runs(self, destination, root, env=None):
        """Version 1 pushed, a player installs it; version 2 pushed slowly while players update
        again and again: each run ends at version 1 or 2, never on missing content."""
        v1 = {"data/big.dat": random_bytes(2 * MiB, 1), "bin/game.exe": random_bytes(200000, 2),
              "data/gone.txt": b"only in 1\n"}
        self.publish_version(1, v1)
        self.push(destination, env=env)
        origin = self.start(NginxOrigin(self.work, root))
        players = [os.path.join(self.work, "player-%d" % i) for i in range(3)]
        for p in players[:1]:
            self.update(origin.base, p)
            self.assert_version(p, 1)

        v2 = dict(v1)
        del v2["data/gone.txt"]
        v2["data/big.dat"] = random_bytes(2 * MiB, 3)
        v2["data/more.dat"] = random_bytes(MiB, 4)
        self.publish_version(2, v2)
        pushed = {}
        pusher = threading.Thread(target=lambda: pushed.setdefault(
            "result", self.push(destination, "--bwlimit", "400K", env=env, check=False)))
        pusher.start()
        runs, versions = 0, set()
        while pusher.is_alive() or runs < 2:
            for p in players:
                self.update(origin.base, p)
                runs += 1
                with open(os.path.join(p, "game.ver")) as f:
                    versions.add(f.read().strip())
        pusher.join()
        self.assertEqual(pushed["result"].returncode, 0,
                         pushed["result"].stdout + pushed["result"].stderr)
        self.assertGreater(runs, 3)
        for p in players:
            self.update(origin.base, p)
            self.assert_version(p, 2)
        # Nothing is removed: what version 1's manifest names is all still there.
        self.assertEqual(read_tree(os.path.join(root, "Launcher")),
                         read_tree(os.path.join(self.site, "Launcher")))
        return pushed["result"].stdout

    def test_to_a_folder_by_rsync(self):
        root = os.path.join(self.work, "origin")
        out = self.players_update_while_a_push_runs(root, root)
        steps = [line.split(":")[0] for line in out.splitlines() if " by rsync" in line]
        self.assertEqual(steps, ["objects and deltas", "manifests", "archives",
                                 "signatures, site record and lists"])

        # Content named by its hash is never written again, even where the copy differs in its
        # time: a player may be reading it.
        obj = next(os.path.join(d, n) for d, _, names in
                   os.walk(os.path.join(root, "Launcher/delivery/objects")) for n in names)
        os.utime(obj, (0, 0))
        before = os.stat(obj).st_ino
        self.push(root)
        self.assertEqual(os.stat(obj).st_ino, before)

    def test_over_ssh_by_rsync(self):
        sshd = self.start(Sshd(self.work))
        root = os.path.join(self.work, "origin-ssh")
        self.players_update_while_a_push_runs("%s@127.0.0.1:%s" % (sshd.user, root), root,
                                              env={"RSYNC_RSH": sshd.ssh_command})

    def test_over_sftp_by_rclone(self):
        sshd = self.start(Sshd(self.work))
        root = os.path.join(self.work, "origin-sftp")
        self.players_update_while_a_push_runs("rclone:origin:" + root, root,
                                              env=sshd.rclone_env)

    def test_a_site_that_would_not_update_players_is_not_pushed(self):
        self.publish_version(1, {"data/a.bin": random_bytes(100000, 5)})
        os.remove(os.path.join(self.site, "Launcher/dat/patch1.7z"))
        root = os.path.join(self.work, "origin")
        result = self.push(root, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("nothing was pushed", result.stdout)
        self.assertFalse(os.path.exists(root))
        os.symlink("/etc/passwd", os.path.join(self.site, "Launcher/dat/patch1.7z"))
        result = self.push(root, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("not a plain file", result.stderr)
        self.assertFalse(os.path.exists(root))


if __name__ == "__main__":
    unittest.main()
