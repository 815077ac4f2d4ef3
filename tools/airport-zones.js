#!/usr/bin/env node
// Writes "IATA,Zone" for the airports the stand-in's simulated traffic flies between (large and
// medium airports with scheduled service and an IATA code), the zone found from the airport's
// coordinates by the pinned zone-boundary lookup.
//
//   node airport-zones.js airports.csv tz-lookup/tz.js airport-zones.csv
'use strict';
const fs = require('fs');
const path = require('path');

const [csvPath, lookupPath, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: airport-zones.js AIRPORTS_CSV TZ_LOOKUP_JS OUT_CSV');
  process.exit(2);
}
const lookup = require(path.resolve(lookupPath));

// Quoted fields may hold commas and doubled quotes.
function splitLine(line) {
  const fields = [''];
  let quoted = false;
  for (let i = 0; i < line.length; ++i) {
    const c = line[i];
    if (quoted) {
      if (c === '"' && line[i + 1] === '"') fields[fields.length - 1] += line[++i];
      else if (c === '"') quoted = false;
      else fields[fields.length - 1] += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') fields.push('');
    else if (c !== '\r') fields[fields.length - 1] += c;
  }
  return fields;
}

const lines = fs.readFileSync(csvPath, 'utf8').split('\n');
const header = splitLine(lines[0]);
const column = (name) => header.indexOf(name);
const [type, lat, lon, scheduled, iata] =
  ['type', 'latitude_deg', 'longitude_deg', 'scheduled_service', 'iata_code'].map(column);
const out = [];
for (const line of lines.slice(1)) {
  const f = splitLine(line);
  if (f.length < header.length) continue;
  if (!['large_airport', 'medium_airport'].includes(f[type]) || f[scheduled] !== 'yes' || f[iata].length !== 3) continue;
  const latitude = Number(f[lat]), longitude = Number(f[lon]);
  if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) continue;
  out.push(`${f[iata]},${lookup(latitude, longitude)}`);
}
fs.mkdirSync(path.dirname(outPath), { recursive: true });
// Written whole and then renamed: several checkouts share the data folder.
const temporary = `${outPath}.${process.pid}`;
fs.writeFileSync(temporary, out.join('\n') + '\n');
fs.renameSync(temporary, outPath);
