'use strict';
// The stand-in's frames in private memory, without publishing a block: its
// race stepped frame by frame, every variable written into one data buffer
// laid out as the stand-in's block lays it out. For the recording's tests
// and its size benchmark.

const { planBlock, writeVariable, layoutOf } = require('../block-layout');
const { createRace, stepRace } = require('./race');
const { catalogue: allEntries, variableRecords, catalogueValues } = require('./catalogue');
const { elementValue } = require('./block-writer');

// Returns { catalogue, race, next() }: the catalogue with its layout, as
// the recorder keeps it, the race (`classes` and `laps` as createRace takes
// them), and a function that steps the race by 1/hz and returns the new
// data buffer (the same bytes, overwritten, each call). `variables` names
// the variables to lay out, every one by default.
function createStandInFrames({ cars = 24, hz = 60, seed = 1, classes = 1, laps = 15, variables } = {}) {
  const entries = variables === undefined ? allEntries : allEntries.filter((entry) => variables.includes(entry.name));
  const records = variableRecords(entries);
  const plan = planBlock({ variables: records, buffers: 1, tickRate: hz });
  const block = Buffer.alloc(plan.size);
  const start = plan.bufferOffsets[0];
  const frame = block.subarray(start, start + plan.bufferSize);
  const layout = layoutOf(plan, 1);
  const catalogue = { ...layout, variables: layout.variables.map((v, i) => ({ ...records[i], ...v })) };
  const race = createRace({ cars, seed, classes, laps });
  const fit = (type, value) => (Array.isArray(value) ? value.map((e) => elementValue(type, e)) : elementValue(type, value));
  return {
    catalogue,
    race,
    next() {
      stepRace(race, 1 / hz);
      const values = catalogueValues(race, entries);
      plan.variables.forEach((v, i) => writeVariable(block, plan, 0, i, fit(v.type, values[i])));
      return frame;
    },
  };
}

module.exports = { createStandInFrames };
