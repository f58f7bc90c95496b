'use strict';
// Reads the import tables of a Windows DLL, including delay-loaded DLLs
// that the data directory does not list: GNU ld leaves the delay-import
// directory entry empty, so their descriptors are found by their shape.

const IMAGE_DIRECTORY_ENTRY_IMPORT = 1;

function readImage(bytes) {
  const pe = bytes.readUInt32LE(0x3c);
  if (bytes.toString('latin1', pe, pe + 4) !== 'PE\0\0') throw new Error('not a PE image');
  const sectionCount = bytes.readUInt16LE(pe + 6);
  const optionalSize = bytes.readUInt16LE(pe + 20);
  const optional = pe + 24;
  if (bytes.readUInt16LE(optional) !== 0x20b) throw new Error('not a PE32+ image');
  const directories = optional + 112;
  const directory = (index) => ({
    rva: bytes.readUInt32LE(directories + 8 * index),
    size: bytes.readUInt32LE(directories + 8 * index + 4),
  });
  const sections = [];
  for (let i = 0; i < sectionCount; i++) {
    const at = optional + optionalSize + 40 * i;
    sections.push({
      name: bytes.toString('latin1', at, at + 8).replace(/\0+$/, ''),
      virtualAddress: bytes.readUInt32LE(at + 12),
      virtualSize: bytes.readUInt32LE(at + 8),
      rawSize: bytes.readUInt32LE(at + 16),
      rawOffset: bytes.readUInt32LE(at + 20),
    });
  }
  // File offset of an RVA, or -1 when no section's file data holds it.
  const offsetOf = (rva) => {
    for (const s of sections) {
      if (rva >= s.virtualAddress && rva < s.virtualAddress + Math.min(s.rawSize, s.virtualSize))
        return s.rawOffset + (rva - s.virtualAddress);
    }
    return -1;
  };
  return { bytes, sections, directory, offsetOf };
}

function cString(image, rva, limit = 256) {
  const at = image.offsetOf(rva);
  if (at < 0) return null;
  const end = image.bytes.indexOf(0, at);
  if (end < 0 || end - at > limit) return null;
  return image.bytes.toString('latin1', at, end);
}

// Names of a 64-bit lookup table (INT): each entry the RVA of a hint and a
// name, or an ordinal with the top bit set, up to a zero entry.
function lookupNames(image, rva) {
  const names = [];
  let at = image.offsetOf(rva);
  if (at < 0) return null;
  for (;; at += 8) {
    if (at + 8 > image.bytes.length) return null;
    const entry = image.bytes.readBigUInt64LE(at);
    if (entry === 0n) return names;
    if (entry >> 63n) {
      names.push(`#${Number(entry & 0xffffn)}`);
      continue;
    }
    const name = cString(image, Number(entry & 0x7fffffffn) + 2);
    if (name === null) return null;
    names.push(name);
  }
}

// The ordinary import directory: 20-byte descriptors up to a zero one.
function importedDlls(image) {
  const { rva } = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  const dlls = [];
  if (rva === 0) return dlls;
  for (let at = image.offsetOf(rva); ; at += 20) {
    const nameRva = image.bytes.readUInt32LE(at + 12);
    if (nameRva === 0) return dlls;
    dlls.push({ dll: cString(image, nameRva), names: lookupNames(image, image.bytes.readUInt32LE(at)) });
  }
}

// Delay-import descriptors (32 bytes: attributes 1 for RVAs, then the RVAs
// of the DLL name, module handle, IAT, INT, ...) wherever they lie in the
// image's initialised data.
function delayImportedDlls(image) {
  const found = [];
  for (const s of image.sections) {
    const end = s.rawOffset + Math.min(s.rawSize, s.virtualSize) - 32;
    for (let at = s.rawOffset; at <= end; at += 4) {
      if (image.bytes.readUInt32LE(at) !== 1) continue;
      const dll = cString(image, image.bytes.readUInt32LE(at + 4), 64);
      if (dll === null || !/^[\w.-]+\.(dll|exe)$/i.test(dll)) continue;
      const names = lookupNames(image, image.bytes.readUInt32LE(at + 16));
      if (names && names.length > 0) found.push({ dll, names });
    }
  }
  return found;
}

function peImports(bytes) {
  const image = readImage(bytes);
  return {
    imports: importedDlls(image),
    delayImports: delayImportedDlls(image),
    delayDirectory: image.directory(13),
  };
}

module.exports = { peImports };

if (require.main === module) {
  const fs = require('node:fs');
  for (const file of process.argv.slice(2)) {
    const { imports, delayImports } = peImports(fs.readFileSync(file));
    console.log(file);
    for (const { dll, names } of imports) console.log(`  imports ${dll}: ${names.length} functions`);
    for (const { dll, names } of delayImports) console.log(`  delay-loads ${dll}: ${names.join(' ')}`);
  }
}
