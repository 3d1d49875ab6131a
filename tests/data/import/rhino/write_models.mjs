// Writes the 3DM models the import tests read, with the converter's own package:
//   node write_models.mjs <converter folder> <output folder>
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const [converterDir, outDir] = process.argv.slice(2);
const require = createRequire(join(resolve(converterDir), 'package.json'));
const rh = await require('rhino3dm')();

const colour = (r, g, b) => ({ r, g, b, a: 255 });
function attributes(layer, source, c, name, extra = {}) {
  const a = new rh.ObjectAttributes();
  a.layerIndex = layer;
  a.colorSource = source;
  a.objectColor = c;
  a.name = name;
  Object.assign(a, extra);
  return a;
}
function layer(name, c, visible) {
  const l = new rh.Layer();
  l.name = name;
  l.color = c;
  l.visible = visible;
  return l;
}
function nurbs(points, degree) {
  const c = rh.NurbsCurve.create(false, degree, points);
  return c;
}

// A 4 x 3 plate with a round hole of radius 0.5 about (2, 1.5): the top cap of an extruded
// rectangle with the hole as inner profile.
function plateWithHole() {
  const outer = new rh.Polyline(5);
  for (const p of [[0, 0, 0], [4, 0, 0], [4, 3, 0], [0, 3, 0], [0, 0, 0]]) outer.add(p[0], p[1], p[2]);
  const extrusion = rh.Extrusion.create(outer.toPolylineCurve(), 1, true);
  const circle = new rh.Circle(0.5);
  circle.center = [2, 1.5, 0];
  const hole = circle.toNurbsCurve();
  hole.reverse();
  extrusion.addInnerProfile(hole);
  const solid = extrusion.toBrep(false);
  for (let i = 0; i < solid.faces().count; ++i)
    if (solid.faces().get(i).loops.count === 2) return solid.faces().get(i).duplicateFace(false);
  throw new Error('no face with a hole');
}

// Layers: "Parts" red, "Hidden" + A-umlaut black and hidden, "Curves" 0, 0, 1.
function model(units) {
  const doc = new rh.File3dm();
  doc.settings().modelUnitSystem = units;
  doc.layers().add(layer('Parts', colour(255, 0, 0), true));
  doc.layers().add(layer('Hidden\u00c4', colour(0, 0, 0), false));
  doc.layers().add(layer('Curves', colour(0, 0, 1), true));
  const m = new rh.Material();
  m.diffuseColor = colour(10, 20, 30);
  doc.materials().add(m);
  return doc;
}

const S = rh.ObjectColorSource;

// The whole model, in millimetres.
{
  const doc = model(rh.UnitSystem.Millimeters);
  const box = rh.Brep.createFromBoundingBox(new rh.BoundingBox([0, 0, 0], [10, 20, 30]));
  doc.objects().add(box, attributes(1, S.ColorFromLayer, colour(1, 2, 3), 'box'));
  doc.objects().add(plateWithHole(), attributes(0, S.ColorFromObject, colour(200, 100, 50), 'plate'));
  const mesh = new rh.Mesh();
  // A square (equal diagonals), a quad whose Q-S diagonal is the shorter, a triangle.
  for (const p of [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [3, 0, 0], [4, 1, 0], [3, 3, 0], [2, 1, 0],
                   [6, 0, 0], [7, 0, 0], [6, 1, 0]])
    mesh.vertices().add(p[0], p[1], p[2]);
  mesh.faces().addQuadFace(0, 1, 2, 3);
  mesh.faces().addQuadFace(4, 5, 6, 7);
  mesh.faces().addTriFace(8, 9, 10);
  doc.objects().add(mesh, attributes(2, S.ColorFromMaterial, colour(4, 5, 6), 'quads',
                                     { materialSource: rh.ObjectMaterialSource.MaterialFromObject, materialIndex: 0 }));
  doc.objects().add(nurbs([[0, 0, 0], [1, 2, 0], [3, 2, 0], [4, 0, 0], [6, 1, 0]], 3),
                    attributes(2, S.ColorFromLayer, colour(7, 8, 9), 'spline'));
  const poly = new rh.PolyCurve();
  poly.appendLine(new rh.Line([-1, 0, 0], [1, 0, 0]));
  poly.appendArc(new rh.Arc(new rh.Circle(1), Math.PI / 2));   // from (1, 0, 0) to (0, 1, 0)
  doc.objects().add(poly, attributes(2, S.ColorFromObject, colour(11, 12, 13), 'poly'));
  doc.objects().addPoint([1, 2, 3], attributes(0, S.ColorFromObject, colour(14, 15, 16), 'dot'));
  doc.objects().addTextDot('note', [0, 0, 0], attributes(0, S.ColorFromObject, colour(0, 0, 0), 'note'));
  const arc = new rh.Arc(new rh.Circle(2), Math.PI / 2);
  doc.objects().add(arc.toNurbsCurve(), attributes(5, S.ColorFromParent, colour(17, 18, 19), 'arc'));
  writeFileSync(join(outDir, 'model_mm.3dm'), doc.toByteArray());
}

// A capped cylinder of radius 2 and height 5: a side face closed on itself along a seam edge.
{
  const doc = model(rh.UnitSystem.Millimeters);
  const circle = new rh.Circle(2);
  const cylinder = new rh.Cylinder(circle, 5);
  doc.objects().add(rh.Brep.createFromCylinder(cylinder, true, true), attributes(0, S.ColorFromLayer, colour(0, 0, 0), 'cylinder'));
  writeFileSync(join(outDir, 'cylinder.3dm'), doc.toByteArray());
}

// A line and a mesh triangle in feet and without a unit.
for (const [name, units] of [['model_ft.3dm', rh.UnitSystem.Feet], ['model_none.3dm', rh.UnitSystem.None]]) {
  const doc = model(units);
  doc.objects().add(nurbs([[0, 0, 0], [1, 0, 0]], 1), attributes(0, S.ColorFromLayer, colour(0, 0, 0), 'line'));
  const mesh = new rh.Mesh();
  for (const p of [[0, 0, 0], [1, 0, 0], [0, 1, 0]]) mesh.vertices().add(p[0], p[1], p[2]);
  mesh.faces().addTriFace(0, 1, 2);
  doc.objects().add(mesh, attributes(0, S.ColorFromLayer, colour(0, 0, 0), 'tri'));
  writeFileSync(join(outDir, name), doc.toByteArray());
}
