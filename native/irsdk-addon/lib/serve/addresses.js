'use strict';
// The addresses a browser can open the server at. A wildcard host is no
// address a browser can use: a server listening on one is reached at the
// addresses of this machine's interfaces, loopback among them.

const os = require('node:os');
const net = require('node:net');

// The families each wildcard host takes. A socket on :: takes IPv4 too
// (Node listens on both unless told otherwise).
const WILDCARD_FAMILIES = { '0.0.0.0': ['IPv4'], '::': ['IPv4', 'IPv6'] };

const urlHost = (address) => (net.isIPv6(address) ? `[${address}]` : address);

// [{ name, host }]: the interface's name (null for a host given as it is)
// and the host as a URL has it. An IPv6 address with a scope (link-local,
// fe80::/10) is left out: its zone names an interface of the machine that
// dials it, so ours is of no use to any other, and browsers take no zone
// in a URL in any case.
function browserHosts(host, interfaces = os.networkInterfaces()) {
  if (!Object.hasOwn(WILDCARD_FAMILIES, host)) return [{ name: null, host: urlHost(host) }];
  const families = WILDCARD_FAMILIES[host];
  const hosts = [];
  for (const [name, addresses] of Object.entries(interfaces)) {
    for (const { address, family, scopeid } of addresses ?? []) {
      if (!families.includes(family) || (family === 'IPv6' && scopeid !== 0)) continue;
      hosts.push({ name, host: urlHost(address) });
    }
  }
  // An interface list without loopback (a network namespace whose loopback
  // is down, say) still leaves this machine's own name.
  return hosts.length > 0 ? hosts : [{ name: null, host: 'localhost' }];
}

module.exports = { browserHosts };
