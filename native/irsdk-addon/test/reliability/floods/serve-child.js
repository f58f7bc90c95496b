'use strict';
// irsdk-serve through startServe with the options given as JSON in the
// first argument (limits a user cannot set from the command line), printing
// its address as the command does. Ends on SIGTERM.

const { startServe } = require('../../../lib/serve');

async function main() {
  const serve = await startServe({ port: 0, ...JSON.parse(process.argv[2] ?? '{}') });
  process.stdout.write(`irsdk-serve: listening on ${serve.url}/\n`);
  process.once('SIGTERM', () => serve.close().then(() => process.exit(0)));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
