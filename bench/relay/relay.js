// The smallest relay a table could have: every message a socket sends goes
// to the other sockets of its table (the path of the connection, "/17"),
// unchecked. It is what dominod is measured against.
//   node relay.js [PORT]   (0 or nothing: the system picks; the port is printed)
'use strict';
const { WebSocketServer } = require('ws');

const port = Number(process.argv[2] || 0);
const tables = new Map();
const wss = new WebSocketServer({ host: '127.0.0.1', port, maxPayload: 65536 });

wss.on('listening', () => {
  console.log(JSON.stringify({ ws: wss.address().port, pid: process.pid }));
});
wss.on('connection', (ws, req) => {
  const key = req.url;
  let peers = tables.get(key);
  if (!peers) tables.set(key, (peers = new Set()));
  peers.add(ws);
  ws.on('message', (data, isBinary) => {
    for (const p of peers) if (p !== ws) p.send(data, { binary: isBinary });
  });
  ws.on('close', () => {
    peers.delete(ws);
    if (peers.size === 0) tables.delete(key);
  });
});
process.on('SIGTERM', () => process.exit(0));
