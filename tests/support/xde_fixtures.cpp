/*
 * Builds small shapes in an XCAF document, writes them as STEP or IGES, and can patch the unit of
 * a written IGES file. writeXdeFixture starts from a fresh document, sends the requested shapes
 * through add, which attaches their label data, and gives the document to one writer before
 * tearing it down. setIgesUnit edits the bytes of a finished file, so it runs after an IGES write.
 * The application, controllers and static parameters used here are process-wide and outlive the
 * call.
 */
#include "support/xde_fixtures.h"

#include "platform/translator/translator.h"

#include <fstream>
#include <sstream>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeCircle.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

namespace {

// A null name, layer or colour leaves that attribute off the label; the unnamed and uncoloured
// shapes of the fixtures come about this way.
TDF_Label add(const Handle(TDocStd_Document) &doc, const TopoDS_Shape &shape, const char *name, const char *layer,
              const Quantity_Color *colour) {
  const TDF_Label label = XCAFDoc_DocumentTool::ShapeTool(doc->Main())->AddShape(shape, Standard_False);
  if (name != nullptr) TDataStd_Name::Set(label, name);
  if (layer != nullptr) XCAFDoc_DocumentTool::LayerTool(doc->Main())->SetLayer(label, layer);
  if (colour != nullptr) XCAFDoc_DocumentTool::ColorTool(doc->Main())->SetColor(label, *colour, XCAFDoc_ColorGen);
  return label;
}

}  // namespace

// The bits are tested independently: parts = 3 puts the box and the plate into one file,
// overlapping at the origin. XDE_FREE together with XDE_POINT adds the point (1, 2, 3) twice.
bool writeXdeFixture(int parts, bool step, const std::string &path) {
  // The kit's process-wide tables are the translator's, made before the writers use them.
  HwPrepareKit();
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) doc;
  app->NewDocument("MDTV-XCAF", doc);
  // The unit is given in metres, so 0.001 makes the coordinates below millimetres.
  XCAFDoc_DocumentTool::SetLengthUnit(doc, 0.001);
  // Unnamed shapes stay unnamed in the file.
  XCAFDoc_ShapeTool::SetAutoNaming(Standard_False);
  if ((parts & XDE_BOX) != 0) {
    const Quantity_Color orange(1, 0.5, 0, Quantity_TOC_RGB);
    add(doc, BRepPrimAPI_MakeBox(10, 20, 30).Shape(), "Block", "7", &orange);
  }
  if ((parts & XDE_PLATE) != 0) {
    const TopoDS_Wire outer = BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(40, 0, 0), gp_Pnt(40, 30, 0),
                                                         gp_Pnt(0, 30, 0), Standard_True)
                                  .Wire();
    BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), outer);
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(
                           BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5)).Edge())
                           .Wire();
    // The circle runs counter-clockwise about +Z, like the outer wire. Reversed, it bounds a hole,
    // leaving an area of 40 * 30 - 25 * pi, about 1121.5.
    hole.Reverse();
    face.Add(hole);
    const Quantity_Color blue(0, 0, 1, Quantity_TOC_RGB);
    add(doc, face.Face(), "Plate", "2", &blue);
  }
  if ((parts & XDE_ISLAND) != 0) {
    const TopoDS_Wire outer = BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(40, 0, 0), gp_Pnt(40, 30, 0),
                                                         gp_Pnt(0, 30, 0), Standard_True)
                                  .Wire();
    BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), outer);
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(
                           BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(20, 15, 0), gp_Dir(0, 0, 1)), 5)).Edge())
                           .Wire();
    hole.Reverse();
    face.Add(hole);
    // Not reversed, so the square encloses material again. Its corners lie 2 * sqrt(2), about
    // 2.83, from the hole's centre, within the radius of 5, so the two wires do not touch.
    face.Add(BRepBuilderAPI_MakePolygon(gp_Pnt(18, 13, 0), gp_Pnt(22, 13, 0), gp_Pnt(22, 17, 0), gp_Pnt(18, 17, 0),
                                        Standard_True)
                 .Wire());
    add(doc, face.Face(), "Island", nullptr, nullptr);
  }
  if ((parts & XDE_FREE) != 0) {
    const Quantity_Color green(0, 1, 0, Quantity_TOC_RGB);
    add(doc, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)).Edge(), "Edge", nullptr, &green);
    add(doc, BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(5, 5, 0), gp_Dir(0, 0, 1)), 2)).Edge(), nullptr, "3",
        nullptr);
    add(doc,
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 10, 0), gp_Pnt(3, 10, 0), gp_Pnt(3, 13, 0), gp_Pnt(0, 13, 0)).Wire(),
        nullptr, nullptr, nullptr);
    add(doc, BRepBuilderAPI_MakeVertex(gp_Pnt(1, 2, 3)).Vertex(), nullptr, nullptr, nullptr);
  }
  if ((parts & XDE_POINT) != 0)
    add(doc, BRepBuilderAPI_MakeVertex(gp_Pnt(1, 2, 3)).Vertex(), nullptr, nullptr, nullptr);
  bool written = false;
  if (step) {
#if defined(__SANITIZE_ADDRESS__)
    // Open CASCADE's STEP writer loses a few blocks of its own; the writer is not under test.
    __lsan::ScopedDisabler writerLeaks;
#endif
    STEPControl_Controller::Init();
    STEPCAFControl_Writer writer;
    written = writer.Transfer(doc) && writer.Write(path.c_str()) == IFSelect_RetDone;
  } else {
    IGESControl_Controller::Init();
    // Mode 1 writes BRep entities instead of trimmed surfaces. The controller's Init defines the
    // parameter and the writer reads it when constructed, so the order of these statements
    // matters.
    Interface_Static::SetIVal("write.iges.brep.mode", 1);
    IGESCAFControl_Writer writer;
    written = writer.Transfer(doc) && writer.Write(path.c_str());
  }
  // XCAF's graph nodes hold each other; forgetting every attribute breaks those cycles.
  doc->Main().Root().ForgetAllAttributes(Standard_True);
  app->Close(doc);
  return written;
}

bool setIgesUnit(const std::string &path, int flag, const char *name) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // Flag and name fields of the global section; the replacement keeps the line's width.
  const std::string from = ",2,2HMM,";
  const std::string to = "," + std::to_string(flag) + ",2H" + name + ",";
  const size_t at = text.find(from);
  // IGES lines are fixed-width records, so a replacement of another length would shift the columns
  // behind it. Flag 4 with "FT" gives 8 characters, as in the text searched for; a two-digit flag
  // or a one-letter name is refused and the file stays as it was. An unreadable file gives empty
  // text and ends here too.
  if (at == std::string::npos || to.size() != from.size()) return false;
  text.replace(at, from.size(), to);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace testsupport
