'use strict';
// irsdk-ibt view: the files' laps read by the lap model, then the
// irsdk-serve server (on loopback, its access rules as they are) with the
// analysis page, until Ctrl-C.

const { EXIT } = require('./command-line');
const { fileErrorExit } = require('./file-exit');
const { onExitSignal } = require('../exit-signal');
const { createLapLibrary } = require('../analysis/lap-library');
const { createAnalysisRoutes } = require('../analysis/view-routes');

const DEFAULT_VIEW_PORT = 8183;

function viewOptions(values, files) {
  return { files, port: values.port ?? DEFAULT_VIEW_PORT };
}

async function runView({ files, port }, stdout = process.stdout, stderr = process.stderr) {
  const library = createLapLibrary();
  for (const file of files) {
    try {
      await library.add(file);
    } catch (error) {
      const exit = fileErrorExit(error);
      if (exit === undefined) throw error;
      stderr.write(`irsdk-ibt: ${error.message}\n`);
      return exit;
    }
  }
  const routes = createAnalysisRoutes({ library });
  const { startServe } = require('../serve');
  let serve;
  try {
    serve = await startServe({ host: '127.0.0.1', port, routes });
  } catch (error) {
    routes.close();
    stderr.write(`irsdk-ibt: ${error.message}\n`);
    return EXIT.failed;
  }
  const laps = library.files().reduce((sum, file) => sum + file.laps.length, 0);
  stdout.write(`irsdk-ibt: lap analysis of ${files.length} file(s), ${laps} laps, on ${serve.url}/analysis${serve.query}\n` +
    'irsdk-ibt: drop more files onto the page; Ctrl-C to stop\n');
  await new Promise((resolve) => onExitSignal(resolve));
  await serve.close();
  routes.close();
  return EXIT.done;
}

module.exports = { viewOptions, runView, DEFAULT_VIEW_PORT };
