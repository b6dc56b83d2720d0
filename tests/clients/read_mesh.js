// Reads a mesh file the way three.js applications do and prints, as JSON,
// what the loader made of it.  Usage: node read_mesh.js stl|obj|threejs FILE
'use strict';
const fs = require('fs');

global.THREE = require('three');
require('three/examples/js/loaders/STLLoader.js');
require('three/examples/js/loaders/OBJLoader.js');

const [kind, file] = process.argv.slice(2);
const bytes = fs.readFileSync(file);

function allFinite(array) {
  return array.every(Number.isFinite);
}

// The numbers of the lines starting with `tag`, as the loader stores them (32-bit floats).
function numbersOfLines(text, tag) {
  const out = [];
  for (const line of text.split('\n')) {
    if (line.startsWith(tag)) {
      for (const x of line.slice(tag.length).trim().split(' ')) out.push(Math.fround(parseFloat(x)));
    }
  }
  return out;
}

let result;
if (kind === 'stl') {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  const geometry = new THREE.STLLoader().parse(buffer);
  const position = geometry.getAttribute('position');
  const normal = geometry.getAttribute('normal');
  result = {
    vertices: position.count,
    normals: normal ? normal.count : 0,
    finite: allFinite(Array.from(position.array)),
  };
} else if (kind === 'obj') {
  const text = bytes.toString('latin1');
  const group = new THREE.OBJLoader().parse(text);
  let positions = [];
  let normals = [];
  for (const mesh of group.children) {
    positions = positions.concat(Array.from(mesh.geometry.getAttribute('position').array));
    const n = mesh.geometry.getAttribute('normal');
    if (n) normals = normals.concat(Array.from(n.array));
  }
  const expectedNormals = numbersOfLines(text, 'vn ');
  const expectedPositions = numbersOfLines(text, 'v ');
  const same = (a, b) => a.length === b.length && a.every((x, i) => Object.is(x, b[i]));
  result = {
    meshes: group.children.length,
    vertices: positions.length / 3,
    positionsAsWritten: same(positions, expectedPositions),
    normalsAsWritten: same(normals, expectedNormals),
  };
} else if (kind === 'threejs') {
  const Shape = new Function('THREE', bytes.toString('latin1') + '\nreturn Shape;')(THREE);
  const geometry = new Shape();
  result = {
    isGeometry: geometry instanceof THREE.Geometry,
    vertices: geometry.vertices.length,
    faces: geometry.faces.length,
    lastFace: geometry.faces.length
      ? [geometry.faces.at(-1).a, geometry.faces.at(-1).b, geometry.faces.at(-1).c]
      : [],
  };
} else {
  throw new Error('unknown kind ' + kind);
}
console.log(JSON.stringify(result));
