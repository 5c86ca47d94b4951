"""Serves the folder given as its argument on loopback and prints its port. See http_server.h."""
import http.server
import sys
from pathlib import Path

ROOT = Path(sys.argv[1])


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *_):
        pass

    def answer(self):
        with open(ROOT / "requests", "a") as requests:
            print(self.command, self.path, file=requests)
        file = ROOT / "files" / self.path.lstrip("/")
        status, cut = Path(f"{file}.status"), Path(f"{file}.cut")
        body = file.read_bytes() if file.is_file() else b""
        self.send_response(int(status.read_text()) if status.exists() else 200 if file.is_file() else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body[: len(body) // 2] if cut.exists() else body)
        except ConnectionError:
            pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        (ROOT / "posted").write_bytes(self.rfile.read(int(self.headers["Content-Length"])))
        (ROOT / "headers").write_text(str(self.headers))
        self.answer()


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
