"""Real web servers and caches on 127.0.0.1 for the tests of serving a site to many players.

Each server runs in the foreground of its own process, with its configuration, logs and state in
a folder of the test, on a port of its own, and is ended when the test ends. The origin servers
use the settings zorv-launcher ships for publishers (config/serving/), so the tests check those
too. Nothing here talks to any address but 127.0.0.1.
"""
import os
import pwd
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVING = os.path.join(SOURCE, "config", "serving")
PUBLISH = os.environ.get("ZORV_PUBLISH", "")
UPDATE = os.environ.get("ZORV_UPDATE", "")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if process.poll() is not None:
            raise RuntimeError("the server ended at start (exit %s)" % process.returncode)
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise RuntimeError("nothing listens on port %d" % port)


class Server:
    """One server process; `stop()` ends it (and its children)."""

    def __init__(self, argv, port, folder):
        self.port = port
        self.folder = folder
        self.out = open(os.path.join(folder, "output.log"), "wb")
        self.process = subprocess.Popen(argv, stdout=self.out, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        wait_for_port(port, self.process)

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        self.out.close()


def world_folder(parent, name):
    folder = os.path.join(parent, name)
    os.makedirs(folder)
    os.chmod(folder, 0o777)  # squid and apache write their logs as their own users
    return folder


def nginx_conf(folder, http_body):
    """An nginx configuration in the foreground with everything it writes under `folder`."""
    conf = os.path.join(folder, "nginx.conf")
    with open(conf, "w") as f:
        f.write("""daemon off;
worker_processes 1;
pid %(d)s/nginx.pid;
error_log %(d)s/error.log;
events { worker_connections 64; }
http {
    access_log %(d)s/access.log;
    client_body_temp_path %(d)s/body;
    proxy_temp_path %(d)s/proxy;
    fastcgi_temp_path %(d)s/fastcgi;
    uwsgi_temp_path %(d)s/uwsgi;
    scgi_temp_path %(d)s/scgi;
%(body)s
}
""" % {"d": folder, "body": http_body})
    return conf


class NginxOrigin(Server):
    """nginx serving `root` with the shipped settings; `requests(part)` reads its access log."""

    def __init__(self, parent, root):
        folder = world_folder(parent, "nginx-origin")
        port = free_port()
        conf = nginx_conf(folder, """    server {
        listen 127.0.0.1:%(port)d;
        root %(root)s;
        include %(serving)s/nginx.conf;
    }""" % {"port": port, "root": root, "serving": SERVING})
        self.log = os.path.join(folder, "access.log")
        super().__init__(["nginx", "-c", conf], port, folder)

    def requests(self, part):
        """The logged request lines (method path) whose path holds `part`."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split('"')[1] for line in f if part in line.split('"')[1]]


class ApacheOrigin(Server):
    """Apache httpd serving `root` with the shipped settings."""

    def __init__(self, parent, root):
        folder = world_folder(parent, "apache-origin")
        port = free_port()
        conf = os.path.join(folder, "httpd.conf")
        modules = "/usr/lib/apache2/modules"
        with open(conf, "w") as f:
            f.write("""ServerRoot %(d)s
ServerName 127.0.0.1
Listen 127.0.0.1:%(port)d
PidFile %(d)s/httpd.pid
Mutex file:%(d)s
ErrorLog %(d)s/error.log
LoadModule mpm_event_module %(m)s/mod_mpm_event.so
LoadModule authz_core_module %(m)s/mod_authz_core.so
LoadModule mime_module %(m)s/mod_mime.so
LoadModule headers_module %(m)s/mod_headers.so
User www-data
Group www-data
TypesConfig /etc/mime.types
LogFormat "%%h \\"%%r\\" %%>s %%b" plain
CustomLog %(d)s/access.log plain
DocumentRoot %(root)s
<Directory %(root)s>
    Require all granted
</Directory>
Include %(serving)s/apache.conf
""" % {"d": folder, "port": port, "root": root, "serving": SERVING, "m": modules})
        self.log = os.path.join(folder, "access.log")
        super().__init__(["apache2", "-f", conf, "-DFOREGROUND"], port, folder)

    requests = NginxOrigin.requests


class Squid(Server):
    """Squid as a reverse proxy (an accelerator) in front of `origin`, caching in memory."""

    def __init__(self, parent, origin):
        folder = world_folder(parent, "squid")
        port = free_port()
        conf = os.path.join(folder, "squid.conf")
        with open(conf, "w") as f:
            f.write("""http_port 127.0.0.1:%(port)d accel defaultsite=127.0.0.1 no-vhost
cache_peer 127.0.0.1 parent %(origin)d 0 no-query originserver name=origin
http_access allow all
cache_peer_access origin allow all
never_direct allow all
cache_mem 256 MB
maximum_object_size_in_memory 64 MB
maximum_object_size 64 MB
pinger_enable off
pid_filename %(d)s/squid.pid
access_log stdio:%(d)s/access.log
cache_log %(d)s/cache.log
cache_store_log none
coredump_dir %(d)s
shutdown_lifetime 0 seconds
""" % {"d": folder, "port": port, "origin": origin.port})
        super().__init__(["squid", "-N", "-f", conf], port, folder)


class NginxCache(Server):
    """nginx's proxy_cache in front of `origin`: it keeps what the origin's headers allow."""

    def __init__(self, parent, origin):
        folder = world_folder(parent, "nginx-cache")
        port = free_port()
        conf = nginx_conf(folder, """    proxy_cache_path %(d)s/cache keys_zone=site:10m max_size=1g;
    server {
        listen 127.0.0.1:%(port)d;
        location / {
            proxy_pass http://127.0.0.1:%(origin)d;
            proxy_cache site;
            proxy_cache_revalidate on;
            proxy_http_version 1.1;
            add_header X-Cache-Status $upstream_cache_status;
        }
    }""" % {"d": folder, "port": port, "origin": origin.port})
        super().__init__(["nginx", "-c", conf], port, folder)


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def write_tree(folder, files):
    for path, data in files.items():
        full = os.path.join(folder, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def read_tree(folder, skip=(".zorv", "game.ver", "launcher.log", "lists.cache", "local/")):
    tree = {}
    for dirpath, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, folder)
            if rel.startswith(skip):
                continue
            with open(full, "rb") as f:
                tree[rel] = f.read()
    return tree


class SiteTestCase(unittest.TestCase):
    """A temporary folder, a publisher's site in it and players' game folders."""

    def setUp(self):
        if not PUBLISH or not UPDATE:
            self.fail("ZORV_PUBLISH and ZORV_UPDATE must name the built programs")
        self.work = tempfile.mkdtemp(prefix="zorv-serving-")
        os.chmod(self.work, 0o755)
        self.servers = []
        self.site = os.path.join(self.work, "site")
        self.versions = {}

    def tearDown(self):
        for s in reversed(self.servers):
            s.stop()
        if not os.environ.get("ZORV_KEEP_WORK"):
            shutil.rmtree(self.work, ignore_errors=True)

    def start(self, server):
        self.servers.append(server)
        return server

    def publish(self, *args):
        result = subprocess.run([PUBLISH] + list(args), capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def publish_version(self, number, files):
        """Publishes `files` as version `number` (the first also makes the site and a server)."""
        folder = os.path.join(self.work, "game-%d" % number)
        write_tree(folder, files)
        self.versions[number] = files
        if number == 1:
            empty = os.path.join(self.work, "empty")
            os.makedirs(empty)
            self.publish("init", self.site)
            self.publish("version", self.site, "--from", empty, "--to", folder)
            table = os.path.join(self.work, "item.csv")
            with open(table, "w") as f:
                f.write("1,một\n2,hai\n")
            self.publish("server", self.site, "--name", "Rồng", "--item-table", table,
                         "--arg", "-s 1")
        else:
            self.publish("version", self.site, "--from",
                         os.path.join(self.work, "game-%d" % (number - 1)), "--to", folder)

    def update(self, base, player, *extra, check=True):
        os.makedirs(player, exist_ok=True)
        result = subprocess.run([UPDATE, "--base-url", base, "--dir", player, "--server", "1",
                                 "--no-launch", "--no-retry"] + list(extra),
                                capture_output=True, text=True, timeout=300)
        if check:
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result

    def assert_version(self, player, number):
        with open(os.path.join(player, "game.ver")) as f:
            self.assertEqual(f.read().strip(), str(number))
        self.assertEqual(read_tree(player), self.versions[number])


def sent_by_cache(cache, part):
    """Bytes the cache sent to players for each request whose path holds `part`, in order."""
    log = os.path.join(cache.folder, "access.log")
    if not os.path.exists(log):
        return []
    sent = []
    with open(log) as f:
        for line in f:
            if isinstance(cache, Squid):  # time elapsed client code/status bytes method URL ...
                fields = line.split()
                if len(fields) > 6 and part in fields[6]:
                    sent.append(int(fields[4]))
            else:  # nginx's combined format: ... "GET /path HTTP/1.1" status bytes ...
                quoted = line.split('"')
                if len(quoted) > 2 and part in quoted[1]:
                    sent.append(int(quoted[2].split()[1]))
    return sent


class Sshd(Server):
    """OpenSSH's server for one user (the one running the test) with a key of the test's own:
    `ssh_command` reaches it, `rclone_env` names it as the rclone remote "origin"."""

    def __init__(self, parent):
        folder = world_folder(parent, "sshd")
        os.chmod(folder, 0o700)
        port = free_port()
        host_key = os.path.join(folder, "host_key")
        self.key = os.path.join(folder, "client_key")
        for key in (host_key, self.key):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        authorized = os.path.join(folder, "authorized_keys")
        shutil.copy(self.key + ".pub", authorized)
        conf = os.path.join(folder, "sshd_config")
        with open(conf, "w") as f:
            f.write("""Port %(port)d
ListenAddress 127.0.0.1
HostKey %(host)s
AuthorizedKeysFile %(auth)s
PidFile %(d)s/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
""" % {"port": port, "host": host_key, "auth": authorized, "d": folder})
        os.makedirs("/run/sshd", exist_ok=True)
        self.user = pwd.getpwuid(os.getuid()).pw_name
        self.ssh_command = ("ssh -p %d -i %s -o BatchMode=yes -o StrictHostKeyChecking=no "
                            "-o UserKnownHostsFile=/dev/null -o LogLevel=ERROR" % (port, self.key))
        self.rclone_env = {
            "RCLONE_CONFIG_ORIGIN_TYPE": "sftp",
            "RCLONE_CONFIG_ORIGIN_HOST": "127.0.0.1",
            "RCLONE_CONFIG_ORIGIN_PORT": str(port),
            "RCLONE_CONFIG_ORIGIN_USER": self.user,
            "RCLONE_CONFIG_ORIGIN_KEY_FILE": self.key,
            "RCLONE_CONFIG_ORIGIN_SHELL_TYPE": "unix",
            "RCLONE_CONFIG": "/dev/null",
        }
        super().__init__(["/usr/sbin/sshd", "-D", "-e", "-f", conf], port, folder)
