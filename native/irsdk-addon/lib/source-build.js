'use strict';
// What a build of the add-ons from source needs, named by the install step
// and the loader when no binary can be had. The npm packages are the
// package's optional peer dependencies: an install that uses the prebuilt
// binaries never fetches them.
const { peerDependencies } = require('../package.json');

const BUILD_PACKAGES = Object.keys(peerDependencies);

function sourceBuildHelp() {
  const packages = Object.entries(peerDependencies).map(([name, range]) => `${name}@${range}`);
  return [
    'A build from source needs:',
    '  - CMake 3.15 or later, on PATH;',
    '  - a C++20 compiler: GCC or Clang (on Debian, apt-get install cmake g++),',
    '    or on Windows Visual Studio with its C++ tools;',
    `  - the npm packages ${BUILD_PACKAGES.join(', ')}, in the project that installs this one:`,
    `    npm install --save-dev ${packages.join(' ')}`,
    'then run: npm rebuild irsdk-addon --build-from-source',
  ].join('\n');
}

module.exports = { BUILD_PACKAGES, sourceBuildHelp };
