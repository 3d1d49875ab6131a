// Writes a 3DM model as the JSON description the 3DM importer reads:
//   node 3dm2json.mjs <file.3dm>
// Exit 0 with the JSON on standard output; otherwise a one-line reason on standard error and
// exit 1 (unreadable or damaged model) or 2 (usage, not a 3DM file).
//
// The library gives a brep's faces, loops, trims (edge, direction, vertices), edges and vertices,
// but neither the trims' parameter-space curves nor their types nor a face's surface index: the
// trims carry no 2D curve (the importer makes them from the edges), the types follow from the
// loops and the edges' use, and a face's surface is found by comparing encodings.
import { readFileSync } from 'node:fs';
import rhino3dmLoader from 'rhino3dm';

console.log = console.info = console.warn = (...a) => process.stderr.write(a.join(' ') + '\n');

function fail(code, text) {
  process.stderr.write(text + '\n');
  process.exit(code);
}

const args = process.argv.slice(2);
if (args.length !== 1) fail(2, 'usage: 3dm2json.mjs <file.3dm>');
let bytes;
try {
  bytes = readFileSync(args[0]);
} catch (e) {
  fail(1, 'cannot open the model: ' + e.code);
}
if (bytes.length < 32 || bytes.toString('latin1', 0, 24) !== '3D Geometry File Format ') fail(2, 'not a 3DM file');

const rh = await rhino3dmLoader();
let model;
try {
  model = rh.File3dm.fromByteArray(new Uint8Array(bytes));
} catch (e) {
  fail(1, 'the model could not be read: ' + String(e && e.message ? e.message : e));
}
if (!model) fail(1, 'the model could not be read (damaged)');

const num = (v, d = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const enumValue = (v, d = -1) => (v && typeof v.value === 'number' ? v.value : num(v, d));
const colour = (c) => [num(c && c.r), num(c && c.g), num(c && c.b), num(c && c.a)];
const xyz = (p) => [num(p && p[0]), num(p && p[1]), num(p && p[2])];

function nurbsCurve(n) {
  const pts = n.points();
  const knots = n.knots();
  const out = { kind: 'nurbs', dim: num(n.dimension, 3), degree: num(n.degree), rational: n.isRational ? 1 : 0,
                closed: n.isClosed ? 1 : 0, knots: [], points: [] };
  out.knots.push(num(knots.superfluousKnot(true)));
  for (let i = 0; i < knots.count; ++i) out.knots.push(num(knots.get(i)));
  out.knots.push(num(knots.superfluousKnot(false)));
  for (let i = 0; i < pts.count; ++i) {
    const p = pts.get(i);   // homogeneous x w, y w, z w, w
    const w = num(p[3], 1);
    const s = w !== 0 ? 1 / w : 1;
    out.points.push([num(p[0]) * s, num(p[1]) * s, num(p[2]) * s, w]);
  }
  return out;
}

function curve(c) {
  if (!c) return null;
  if (c instanceof rh.PolyCurve) {
    const segments = [];
    for (let i = 0; i < c.segmentCount; ++i) segments.push(curve(c.segmentCurve(i)));
    return { kind: 'poly', closed: c.isClosed ? 1 : 0, segments };
  }
  let n = null;
  try {
    n = c instanceof rh.NurbsCurve ? c : c.toNurbsCurve();
  } catch (e) {
    n = null;
  }
  return n ? nurbsCurve(n) : { kind: 'other', closed: c.isClosed ? 1 : 0 };
}

function nurbsSurface(s) {
  let n = null;
  try {
    n = s instanceof rh.NurbsSurface ? s : s.toNurbsSurface();
  } catch (e) {
    n = null;
  }
  if (!n) return null;
  const pts = n.points();
  const knotsOf = (k) => {
    const out = [num(k.superfluousKnot(true))];
    for (let i = 0; i < k.count; ++i) out.push(num(k.get(i)));
    out.push(num(k.superfluousKnot(false)));
    return out;
  };
  const out = { degree: [num(n.degree(0)), num(n.degree(1))], rational: n.isRational ? 1 : 0,
                count: [num(pts.countU), num(pts.countV)], knotsU: knotsOf(n.knotsU()), knotsV: knotsOf(n.knotsV()),
                points: [] };
  for (let i = 0; i < pts.countU; ++i)
    for (let j = 0; j < pts.countV; ++j) {
      const p = pts.get(i, j);
      const w = num(p[3], 1);
      const s = w !== 0 ? 1 / w : 1;
      out.points.push([num(p[0]) * s, num(p[1]) * s, num(p[2]) * s, w]);
    }
  return out;
}

const LOOP_TRIM_TYPE = { 3: 7, 4: 5, 5: 6 };   // slit, curve on surface, point on surface

function brep(b) {
  const surfaceList = b.surfaces();
  const codes = [];
  const surfaces = [];
  for (let i = 0; i < surfaceList.count; ++i) {
    const s = surfaceList.get(i);
    codes.push(JSON.stringify(s.encode()));
    surfaces.push(nurbsSurface(s));
  }
  const vertexList = b.vertices();
  const vertices = [];
  for (let i = 0; i < vertexList.count; ++i) vertices.push(xyz(vertexList.get(i).location));
  const edgeList = b.edges();
  const curves3d = [];
  const edges = [];
  for (let i = 0; i < edgeList.count; ++i) {
    curves3d.push(curve(edgeList.get(i)));
    edges.push({ curve: i, start: -1, end: -1 });
  }
  const faceList = b.faces();
  const faces = [];
  const loops = [];
  const trims = [];
  const edgeFaces = edges.map(() => []);
  for (let f = 0; f < faceList.count; ++f) {
    const face = faceList.get(f);
    const code = JSON.stringify(face.underlyingSurface().encode());
    let surface = codes.indexOf(code);
    if (surface < 0 && faceList.count === surfaceList.count) surface = f;
    const faceLoops = [];
    for (let l = 0; l < face.loops.count; ++l) {
      const loop = face.loops.get(l);
      const type = enumValue(loop.loopType, 0);
      const loopTrims = [];
      for (let t = 0; t < loop.trimCount; ++t) {
        const trim = loop.trims.get(t);
        const edge = num(trim.edgeIndex, -1);
        const reversed = trim.isReversed ? 1 : 0;
        const start = num(trim.startVertexIndex, -1);
        const end = num(trim.endVertexIndex, -1);
        if (edge >= 0 && edge < edges.length) {
          edgeFaces[edge].push(f);
          if (edges[edge].start < 0) {
            edges[edge].start = reversed ? end : start;
            edges[edge].end = reversed ? start : end;
          }
        }
        loopTrims.push(trims.length);
        trims.push({ edge, reversed, start, end, type: LOOP_TRIM_TYPE[type] ?? 0, loop: loops.length });
      }
      faceLoops.push(loops.length);
      loops.push({ face: f, type, trims: loopTrims });
    }
    faces.push({ surface, reversed: face.orientationIsReversed ? 1 : 0, loops: faceLoops });
  }
  // Boundary, mated and seam trims by the use of their edges; singular without an edge.
  for (const trim of trims) {
    if (trim.type !== 0) continue;
    if (trim.edge < 0 || trim.edge >= edges.length) {
      trim.type = 4;
      continue;
    }
    const users = edgeFaces[trim.edge];
    const face = loops[trim.loop].face;
    if (users.length === 1) trim.type = 1;
    else if (users.filter((f) => f === face).length > 1) trim.type = 3;
    else trim.type = 2;
  }
  return { kind: 'brep', surfaces, vertices, curves3d, edges, trims, loops, faces };
}

function mesh(m) {
  const vertexList = m.vertices();
  const faceList = m.faces();
  const vertices = [];
  const faces = [];
  for (let i = 0; i < vertexList.count; ++i) vertices.push(xyz(vertexList.get(i)));
  for (let i = 0; i < faceList.count; ++i) {
    const f = faceList.get(i);
    faces.push([num(f[0]), num(f[1]), num(f[2]), num(f[3])]);
  }
  return { kind: 'mesh', vertices, faces };
}

function geometry(g) {
  if (!g) return null;
  if (g instanceof rh.Brep) return brep(g);
  if (g instanceof rh.Mesh) return mesh(g);
  if (g instanceof rh.Point) return { kind: 'point', at: xyz(g.location) };
  if (g instanceof rh.Curve) return curve(g);
  if (g instanceof rh.Surface) return { kind: 'surface' };
  return null;
}

const settings = model.settings();
const materials = [];
for (let i = 0; i < model.materials().count; ++i) {
  const m = model.materials().get(i);
  materials.push(m ? { diffuse: colour(m.diffuseColor) } : null);
}
const layers = [];
for (let i = 0; i < model.layers().count; ++i) {
  const l = model.layers().get(i);
  layers.push(l ? { name: String(l.name ?? ''), color: colour(l.color), visible: l.visible ? 1 : 0,
                    renderMaterialIndex: num(l.renderMaterialIndex, -1) } : null);
}
const objects = [];
for (let i = 0; i < model.objects().count; ++i) {
  const o = model.objects().get(i);
  const g = o.geometry();
  const a = o.attributes();
  const type = g ? enumValue(g.objectType, 0) : 0;
  // Only the kinds the importer reads carry their geometry.
  const known = (type & 63) !== 0 && (type & ~63) === 0;
  objects.push({
    type,
    attributes: { name: String(a.name ?? ''), layerIndex: num(a.layerIndex), colorSource: enumValue(a.colorSource, 0),
                  color: colour(a.objectColor), materialSource: enumValue(a.materialSource, 0),
                  materialIndex: num(a.materialIndex, -1) },
    geometry: known ? geometry(g) : null,
  });
}
process.stdout.write(JSON.stringify({ format: 'spindara-3dm', version: 1, unitSystem: enumValue(settings.modelUnitSystem, 0),
                                      materials, layers, objects }));
