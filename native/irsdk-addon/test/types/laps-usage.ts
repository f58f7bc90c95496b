// Typical use of the lap model, checked by tsc.
import { readLaps, findLap, compareLaps, resampleLap, lapSamples, GRID_STEP } from '../../index';
import type { Lap, LapFile, LapComparison } from '../../index';

async function compareBest(path: string): Promise<number | null> {
  const file: LapFile = await readLaps(path, { vars: ['Speed', 'Throttle'] });
  const best: Lap | null = file.best;
  const other = findLap(file, 3);
  if (best === null || other === undefined) return null;
  const comparison: LapComparison = compareLaps(file, best, file, other, { vars: ['Speed'] });
  const speed: Float64Array = comparison.a.values.Speed;
  const sectorDelta: number | null = comparison.sectors[0].delta;
  const trace = resampleLap(file, best, { points: 1001 });
  for (const { index, values } of lapSamples(file, best, ['Speed'])) void (index + values.Speed);
  const metres: number = file.distance?.unit === 'm' ? GRID_STEP.m : GRID_STEP.lap;
  // @ts-expect-error vars are names
  void readLaps(path, { vars: [1] });
  void speed; void sectorDelta; void trace.time; void metres; void file.validity.pitRoad;
  return comparison.delta[comparison.delta.length - 1];
}
void compareBest;
