"""A stand-in for the backend's registry: registry.py FOLDER ADDRESS PORT. See registry.h."""
import json
import socket
import socketserver
import struct
import sys
import time
from pathlib import Path

FOLDER = Path(sys.argv[1])
LISTED = ("name", "map", "mode", "players", "max_players", "description", "next_map", "region", "tick", "official")
servers = {}  # By gid: what the list says of a registered server, and its link.


def scripted(name):
    file = FOLDER / name
    return file.read_bytes() if file.exists() else None


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        self.gid = None
        try:
            for line in self.rfile:
                request = json.loads(line)
                with open(FOLDER / "requests", "ab") as log:
                    log.write(line)
                if fault := scripted("fault"):
                    return self.misbehave(fault)
                usual = getattr(self, "op_" + request["op"], lambda _: {"ok": True})(request)
                answer = scripted("answer-" + request["op"]) or (usual and json.dumps(usual).encode())
                if answer:
                    self.wfile.write(answer + b"\n")
        except ConnectionError:
            pass
        finally:
            servers.pop(self.gid, None)

    def misbehave(self, fault):
        if fault == b"reset":
            self.wfile.write(b'{"servers": [{"gid": "1"')
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        for _ in range(200 if fault != b"reset" else 0):
            self.wfile.write({b"silent": b"", b"trickle": b" ", b"endless": b" " * 65536}[fault])
            time.sleep(0 if fault == b"endless" else 0.3)

    def op_register(self, request):
        self.gid = str(len(servers) + 1)
        address = request.get("address", [self.client_address[0], request["port"]])
        # A test may list the server elsewhere, as where a relay in front of it answers.
        listing = {"address": address, **json.loads(scripted("listed_at") or "{}")}
        address = listing["address"]
        servers[self.gid] = ({**request, **listing}, self)
        return {"op": "registered", "uid": 12, "pid": 34, "gid": self.gid, "address": address}

    def op_status(self, request):
        servers[self.gid][0].update(request)

    def op_list(self, _):
        return {"op": "list", "servers": [self.entry(gid) for gid in list(servers)]}

    def op_find(self, request):
        wanted = [request["address"], request["port"]]
        return next((self.entry(gid) for gid in list(servers) if servers[gid][0]["address"] == wanted), {"op": "none"})

    def op_reserve(self, _):
        return {"op": "reserved"}

    def op_name(self, request):
        return {"name": request["name"]}

    def op_leaderboard(self, _):
        return {"rows": []}

    op_players = op_scoreboard = op_leaderboard

    def op_test_push(self, request):
        for _, link in list(servers.values()):
            link.wfile.write(request["line"].encode() + b"\n")
        return {"ok": True}

    def op_test_drop(self, _):
        for _, link in list(servers.values()):
            link.connection.shutdown(socket.SHUT_RDWR)
        return {"ok": True}

    @staticmethod
    def entry(gid):
        server = servers[gid][0]
        return {"gid": gid, "address": server["address"], **{k: server[k] for k in LISTED if k in server}}


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = daemon_threads = True


server = Server((sys.argv[2], int(sys.argv[3])), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
