'use strict';
// The JavaScript linter's rules: the recommended set, for Node.js code in
// CommonJS and for the overlay pages, which are browser modules.
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['node_modules/', 'build/', 'build-*/', 'prebuilds/', 'fuzz-out/', '**/vendor/'] },
  js.configs.recommended,
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 2023, sourceType: 'commonjs', globals: { ...globals.node } },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
  {
    files: ['lib/serve/pages/**/*.js', 'lib/serve/public/**/*.js', '**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
  },
];
