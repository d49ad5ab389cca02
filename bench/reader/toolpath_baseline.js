// Baseline: reads the benchmark program with the npm package gcode-toolpath into
// an array of path objects, the same job our reader does, and prints its time.
// usage: node toolpath_baseline.js MODULE_DIR FILE
const path = require('path');
const fs = require('fs');
const Toolpath = require(path.join(process.argv[2], 'node_modules', 'gcode-toolpath'));

const text = fs.readFileSync(process.argv[3], 'latin1');
const started = process.hrtime.bigint();
const paths = [];
const toolpath = new Toolpath({
    addLine: (modal, v1, v2) => { paths.push({ motion: modal.motion, tool: modal.tool, v1, v2 }); },
    addArcCurve: (modal, v1, v2, v0) => { paths.push({ motion: modal.motion, tool: modal.tool, v1, v2, v0 }); },
});
toolpath.loadFromStringSync(text);
const seconds = Number(process.hrtime.bigint() - started) / 1e9;
console.log(`gcode-toolpath: ${seconds.toFixed(3)} s, ${paths.length} paths, ` +
            `${(process.memoryUsage().rss / 1048576).toFixed(0)} MB resident`);
