// A release 1.1.0 signed for the run with Debian's minisign tool, and a fake release feed on this
// computer that offers it.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

function minisign(args) {
  const run = spawnSync("minisign", args, { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`minisign ${args.join(" ")} failed: ${run.stderr}`);
}

// A release 1.1.0 whose installer is a script that writes `marker`, signed for that version.
export function makeRelease(root, marker) {
  const pub = path.join(root, "key.pub");
  const sec = path.join(root, "key.sec");
  minisign(["-G", "-W", "-p", pub, "-s", sec]);
  let script = `#!/bin/sh\necho installed > '${marker}'\n`;
  while (script.length < 1500) script += "# padding so that the download comes in several chunks\n";
  const installer = path.join(root, "installer.sh");
  fs.writeFileSync(installer, script);
  minisign(["-S", "-s", sec, "-m", installer, "-t", "version:1.1.0"]);
  return {
    keyLine: fs.readFileSync(pub, "utf8").split("\n")[1],
    installer: Buffer.from(script),
    signature: fs.readFileSync(`${installer}.minisig`).toString("base64"),
  };
}

export function startFeed(release) {
  const server = http.createServer((request, response) => {
    const base = `http://127.0.0.1:${server.address().port}`;
    if (request.url === "/latest.json") {
      const download = { url: `${base}/installer`, signature: release.signature };
      const feed = { version: "1.1.0", notes: "Faster checks", pub_date: "2026-12-01T10:00:00Z", platforms: { "linux-x86_64": download, "linux-aarch64": download } };
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(feed));
    } else if (request.url === "/installer") {
      response.writeHead(200, { "content-type": "application/octet-stream", "content-length": release.installer.length });
      // Sent in pieces with pauses, so the program sees its progress grow.
      let offset = 0;
      const next = () => {
        if (offset >= release.installer.length) return response.end();
        response.write(release.installer.subarray(offset, offset + 300));
        offset += 300;
        setTimeout(next, 20);
      };
      next();
    } else {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}
