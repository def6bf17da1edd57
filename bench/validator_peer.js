// Before editing anything here, read CONTRIBUTING.md at the project root.
// The validator.js peer of the benchmark, driven over a pipe so that the
// driver can alternate it with the other systems on the same values.
//   load KIND FILE        -> ok COUNT      (values, one per line)
//   time KIND START COUNT -> NANOSECONDS ACCEPTED
'use strict';
const readline = require('readline');
let validator;
try {
  validator = require('validator');
} catch (e) {
  process.stdout.write('missing\n');
  process.exit(0);
}
const fs = require('fs');

const isPortRange = (s) => {
  const parts = s.split('-');
  return parts.length === 2 && validator.isPort(parts[0]) && validator.isPort(parts[1]) &&
         Number(parts[0]) <= Number(parts[1]);
};
const hostOptions = {require_tld: false, allow_underscores: true, allow_numeric_tld: true};
const ip4List = (s) => s.split(/[ \t]+/).every((piece) => piece === '' || validator.isIP(piece, 4));

const checks = {
  ip4addr: (s) => validator.isIP(s, 4),
  ip6addr: (s) => validator.isIP(s, 6),
  macaddr: (s) => validator.isMACAddress(s),
  port: (s) => validator.isPort(s),
  portrange: isPortRange,
  integer: (s) => validator.isInt(s),
  float: (s) => validator.isFloat(s),
  hostname: (s) => validator.isFQDN(s, hostOptions),
  cidr4: (s) => (s.includes('/') ? validator.isIPRange(s, 4) : validator.isIP(s, 4)),
  bool: (s) => validator.isBoolean(s, {loose: true}),
  'port-or-range': (s) => validator.isPort(s) || isPortRange(s),
  bounded: (s) => validator.isInt(s, {min: 1, max: 65535}),
  ip4list: ip4List,
  // matches() builds its RegExp from the pattern text at each call, as the
  // checker compiles its pattern at each evaluation.
  'regex-name': (s) => validator.matches(s, '^[a-z][a-z0-9_]*$'),
  'regex-version': (s) => validator.matches(s, '^[0-9]+(\\.[0-9]+)*$'),
  'regex-mac': (s) => validator.matches(s, '^([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}$'),
};

const corpora = {};
process.stdout.write('ready\n');
const input = readline.createInterface({input: process.stdin});
input.on('line', (line) => {
  const [command, kind, a, b] = line.split(' ');
  if (command === 'load') {
    corpora[kind] = fs.readFileSync(a, 'utf8').split('\n');
    corpora[kind].pop();
    process.stdout.write(`ok ${corpora[kind].length}\n`);
  } else if (command === 'time') {
    const values = corpora[kind];
    const check = checks[kind.replace(/-[0-9]+$/, '')];
    const start = Number(a);
    const end = start + Number(b);
    let accepted = 0;
    // An untimed pass first, as the driver does for the other systems.
    for (let i = start; i < end; ++i) {
      if (check(values[i])) ++accepted;
    }
    accepted = 0;
    const began = process.hrtime.bigint();
    for (let i = start; i < end; ++i) {
      if (check(values[i])) ++accepted;
    }
    const took = process.hrtime.bigint() - began;
    process.stdout.write(`${took} ${accepted}\n`);
  } else {
    process.exit(0);
  }
});
