// Turns a Vitest JSON report and Vitest's exit status into "PASSED FAILED SKIPPED" on one line,
// so that nothing that went wrong can end as a pass:
// - a test file that could not be loaded (an import of a missing module, a syntax error) has no
//   failed test of its own: it counts as one failure;
// - an error thrown outside every test shows only in the exit status: a non-zero status with no
//   failure counted otherwise counts as one;
// - no report at all counts as one failure.
//
//   node scripts/vitest-counts.mjs REPORT.json EXIT_STATUS
import { readFileSync } from 'node:fs';

const [reportPath, statusText] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;
try {
  const report = JSON.parse(readFileSync(reportPath, 'utf8'));
  passed = report.numPassedTests;
  failed = report.numFailedTests;
  skipped = report.numPendingTests + report.numTodoTests;
  for (const file of report.testResults) {
    const failedInside = file.assertionResults.some((test) => test.status === 'failed');
    if (file.status === 'failed' && !failedInside) failed += 1;
  }
} catch {
  failed = 1;
}
if (Number(statusText) !== 0 && failed === 0) failed = 1;
console.log(passed, failed, skipped);
