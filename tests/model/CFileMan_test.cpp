// The part-file container: round trips of its sections, refusals, damaged and hostile files,
// failing saves and the conversions of older files.

#include "model/CFileMan.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/bslist.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/TRI.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/stock.h"
#include "model_fakes.h"
#include "support/golden_bytes.h"
#include "support/part_bytes.h"
#include "support/tmpdir.h"
#include "tool_build.h"

namespace {

using modeltest::Document;
using testsupport::Bytes;
using testsupport::P;
using testsupport::TempDir;

const uint8_t kWorldColor[3] = {0, 0, 255};

// A file that cannot be opened gives an empty string, not an error, so comparisons against
// expected contents catch it.
std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller opens it.
void putBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A section is an 8-byte frame, tag then length, followed by its body. The length counts the body
// alone, and bodyAt is the body's offset from the start of the file.
struct Frame {
  int32_t tag, length;
  size_t bodyAt;
};

// Reads four bytes with the lowest first, whatever the machine's own order: 28 00 00 00 in hex
// gives 40. The cast to uint8_t keeps bytes above 127 from spreading their sign into the higher
// bits. The caller must make sure that four bytes are there.
int32_t i32At(const std::string &b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
  return int32_t(v);
}

// The section frames of a file, walked independently of the reader.
std::vector<Frame> framesOf(const std::string &b) {
  std::vector<Frame> frames;
  // The length is passed explicitly because the compared text includes its terminating zero: 18
  // characters plus 1.
  EXPECT_EQ(b.compare(0, 19, std::string("Spindara Part File\0", 19)), 0);
  double version = 0;
  std::memcpy(&version, b.data() + 32, 8);
  EXPECT_EQ(version, 5.2);
  // The header is 32 bytes of text and an 8-byte version, so the first frame starts at 40.
  size_t at = 40;
  while (at + 8 <= b.size()) {
    Frame f{i32At(b, at), i32At(b, at + 4), at + 8};
    frames.push_back(f);
    EXPECT_GE(f.length, 0);
    // For a 4-byte units body in the first section the body starts at 48 and the next frame at 52.
    at = f.bodyAt + size_t(f.length);
  }
  // This also fails when one to seven stray bytes follow the last section, since the loop stops
  // where no whole frame fits.
  EXPECT_EQ(at, b.size()) << "the last section runs past the end";
  return frames;
}

std::vector<int> tagsOf(const std::vector<Frame> &frames) {
  std::vector<int> tags;
  for (const Frame &f : frames) tags.push_back(f.tag);
  return tags;
}

// A document with every section the model owns: units, two layers, a coordinate system of its
// own, a surface (and a trashed one), two curves (one on the second layer with a long name) and
// a machine.
struct PartDocument {
  // The document owns the layers and the model. The source below holds only pointers into these
  // members, so the whole struct must outlive a write that uses it.
  Document doc;
  CCsysList csys{kWorldColor};
  CPlaneMan plane;
  CToolMan tools;
  MachineDef *machine = nullptr;
  Stock *stock = nullptr;
  PartFileSource source;
  const double frame[12] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};

  PartDocument() {
    const uint8_t red[3] = {200, 0, 0};
    doc.layers.Add("Sketch", false, true, red, 7, true, false);
    csys.Add("Fixture", false, red, false, frame);
    MSurface *kept = doc.addTriangle(0, 0, 1);
    kept->SetName("Face");
    MSurface *trashed = doc.addTriangle(5, 5, 5);
    ObjectList curves, surfaces;
    // The trashed triangle still belongs to the database, which lets the round trip show that the
    // writer leaves it out.
    doc.db.TrashObjects({trashed}, true, &curves, &surfaces);
    MCurve *line = doc.addLine(0, 0, 10, 0);
    line->SetName("Line");
    line->SetStamp(41);
    MCurve *arc = doc.addCurve(modeltest::arcTrace(1, 2, 3));
    // 30 ASCII bytes and a two-byte character: the field keeps 31 bytes, so the character goes.
    arc->SetName("abcdefghijklmnopqrstuvwxyz0123\xC3\xA9");
    arc->m_pLayer = doc.layers.GetAt(1);
    // With colour by layer switched off, the curve's own colour and this flag both have to survive
    // the file.
    arc->m_colorByLayer = false;
    arc->m_attribute = 3;
    const uint8_t rgb[3] = {1, 2, 3};
    arc->SetColor(rgb);
    arc->SetStamp(42);
    // A constructor cannot use the fatal assertions, which return from the function, so a failure
    // here is only recorded.
    EXPECT_EQ(MachineCreate(1, &machine), 0);
    machine->maxRpm = 4321;
    source.units = 1;
    source.layers = &doc.layers;
    plane.m_current.m_spacing = 2.5;
    plane.m_current.m_divisions = 9;
    source.csys = &csys;
    source.plane = &plane;
    source.model = &doc.db;
    modeltest::fillTools(&tools);
    source.tools = &tools;
    source.machine = machine;
    const BBox box{0, 0, 0, 20, 20, 30};
    const Point3 none{0, 0, 0};
    EXPECT_EQ(stockCreate(1, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, "", &stock), 0);
    // 1 << 20 is 1048576, well above the stamps 41 and 42 given to the curves, so a counter raised
    // past it is easy to recognise after the read.
    stock->stamp = 1 << 20;
    source.stock = stock;
  }
  // Machine and stock are plain structures behind raw pointers and need their own free functions;
  // the remaining members clean up after themselves.
  ~PartDocument() {
    MachineFree(&machine);
    stockFree(&stock);
  }
};

// Everything a read can hand out, freed at the end.
struct ReadBack {
  // Declared first and so destroyed last: the curves read are tied to this database, and the
  // destructor body deletes them while it still exists.
  Document into;
  // -1 means that no units section was delivered, since the files here store 0 or 1.
  int units = -1;
  LayerVector layers;
  CsysVector csys;
  std::unique_ptr<CPlaneGrid> plane;
  ObjectList surfaces, curves;
  Stock *stock = nullptr;
  HolderVector holders;
  ToolVector tools;
  MachineDef *machine = nullptr;
  MopList *operations = nullptr;
  std::unique_ptr<PartViewBody> view;
  std::vector<int> skipped;
  PartFileOutputs out;
  ReadBack() {
    // The output structure receives addresses of the members. View and operations are left unset
    // here, and a test that wants them fills them in.
    out.units = &units;
    out.layers = &layers;
    out.csys = &csys;
    out.plane = &plane;
    out.surfaces = &surfaces;
    out.curves = &curves;
    out.database = &into.db;
    out.stock = &stock;
    out.holders = &holders;
    out.tools = &tools;
    out.machine = &machine;
    out.skipped = &skipped;
  }
  // The object lists hold bare pointers, so what a read delivers belongs to this struct and is
  // deleted by its concrete type. The layers go later, as members, after the curves that point at
  // them.
  ~ReadBack() {
    for (MObject *o : surfaces) delete static_cast<MSurface *>(o);
    for (MObject *o : curves) delete static_cast<MCurve *>(o);
    stockFree(&stock);
    MachineFree(&machine);
    mopListFree(&operations);
  }
};

// Compares addresses, not names. A result of -1 means that the curve refers to a layer outside the
// list from the same read.
int layerIndex(const LayerVector &layers, const CLayer *layer) {
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].get() == layer) return int(i);
  }
  return -1;
}

TEST(PartFile, RoundTripOfEverySection) {
  TempDir dir;
  PartDocument part;
  const std::string path = dir.at("part.sdp");
  CFileMan writer(&part.source);
  ASSERT_EQ(writer.WritePartFile(PART_MASK_PART_FILE, path.c_str()), 0);
  // The order matters as well as the set: layers come before the curves that refer to them, and
  // holders before the tools. View and operations are absent because the source has none.
  EXPECT_EQ(tagsOf(framesOf(fileBytes(path))),
            (std::vector<int>{PART_TAG_UNITS, PART_TAG_LAYERS, PART_TAG_CSYS, PART_TAG_PLANE, PART_TAG_SURFACES,
                              PART_TAG_CURVES, PART_TAG_HOLDERS, PART_TAG_TOOLS, PART_TAG_MACHINE, PART_TAG_STOCK}));
  EXPECT_EQ(dir.files(), std::vector<std::string>{"part.sdp"}) << "no temporary file is left behind";

  ReadBack back;
  // Reading needs no source, so the reader is built with a null one.
  ASSERT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), back.out), 0);
  EXPECT_TRUE(back.skipped.empty());
  EXPECT_EQ(back.units, 1);
  ASSERT_EQ(back.layers.size(), 2u);
  EXPECT_EQ(back.layers[1]->GetName(), std::string("Sketch"));

  // The added system comes first, followed by the two that a new list already has.
  ASSERT_EQ(back.csys.size(), 3u);
  EXPECT_EQ(back.csys[0]->GetName(), "Fixture");
  EXPECT_EQ(back.csys[1]->GetName(), "MCS");
  EXPECT_EQ(back.csys[2]->GetName(), "WCS");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back.csys[0]->GetFrame()[i], part.frame[i]);

  ASSERT_NE(back.plane, nullptr);
  EXPECT_TRUE(*back.plane == part.plane.m_current);
  EXPECT_EQ(back.plane->m_zAxis.y, 1.0);

  ASSERT_EQ(back.surfaces.size(), 1u) << "the trashed surface is not written";
  const auto *face = static_cast<const MSurface *>(back.surfaces[0]);
  EXPECT_EQ(face->GetName(), "Face");
  EXPECT_EQ(face->GetMesh()->triangleCount, 1);
  EXPECT_EQ(face->GetMesh()->vertices[0].position.z, 1.0);

  ASSERT_EQ(back.curves.size(), 2u);
  const auto *line = static_cast<const MCurve *>(back.curves[0]);
  const auto *arc = static_cast<const MCurve *>(back.curves[1]);
  EXPECT_EQ(line->GetName(), "Line");
  EXPECT_EQ(line->GetStamp(), 41);
  EXPECT_EQ(layerIndex(back.layers, line->m_pLayer), 0);
  // The type is a set of bits: the general curve bit together with the one for the shape.
  EXPECT_EQ(line->GetType(), MODEL_TYPE_CURVE | MODEL_TYPE_LINE);
  testsupport::expectPoints(line->GetTrace(), {{0, 0}, {10, 0}});
  EXPECT_EQ(arc->GetName(), "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(layerIndex(back.layers, arc->m_pLayer), 1);
  EXPECT_FALSE(arc->m_colorByLayer);
  EXPECT_EQ(arc->m_attribute, 3);
  EXPECT_EQ(arc->m_color[2], 3);
  EXPECT_EQ(arc->GetStamp(), 42);
  EXPECT_EQ(arc->GetType() & MODEL_TYPE_ARC, MODEL_TYPE_ARC);
  Point3 centre{};
  EXPECT_NEAR(arc->GetCenterAndRadius(&centre), 3.0, 1e-12);
  EXPECT_NEAR(centre.x, 1.0, 1e-12);
  EXPECT_NEAR(centre.y, 2.0, 1e-12);

  EXPECT_EQ(modeltest::toolNames(back.tools), modeltest::toolNames(part.tools.m_tools));
  // The names are listed per tool: four tools, the second without a holder, and H1 used twice. The
  // file still holds only two holders.
  EXPECT_EQ(modeltest::holderNames(back.tools), (std::vector<std::string>{"H1", "", "H0", "H1"}));
  ASSERT_EQ(back.holders.size(), 2u);
  // The first tool must point into the holder list of this read, not at a private copy.
  EXPECT_EQ(back.tools[0]->holder, back.holders[1].get()) << "tools keep the holders of the same file";

  ASSERT_NE(back.machine, nullptr);
  EXPECT_EQ(back.machine->maxRpm, 4321);
  ASSERT_NE(back.stock, nullptr);
  EXPECT_EQ(back.stock->kind, STOCK_BOX);
  EXPECT_EQ(back.stock->stamp, 1 << 20);
  // If the counter stayed below the stored stamp, a later change could receive a number that looks
  // older than the loaded stock.
  EXPECT_GT(TRINextStamp(), 1 << 20) << "the change counter is raised past the stock's stamp";
}

TEST(PartFile, KnowledgeBaseHoldsOnlyItsSections) {
  TempDir dir;
  PartDocument part;
  const std::string path = dir.at("kb.qkb");
  // The source still offers layers, curves and stock; the mask alone keeps them out.
  ASSERT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_KNOWLEDGE_BASE, path.c_str()), 0);
  EXPECT_EQ(tagsOf(framesOf(fileBytes(path))),
            (std::vector<int>{PART_TAG_UNITS, PART_TAG_HOLDERS, PART_TAG_TOOLS, PART_TAG_MACHINE}));
  ReadBack back;
  ASSERT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), back.out), 0);
  EXPECT_EQ(back.units, 1);
  EXPECT_TRUE(back.layers.empty());
  EXPECT_TRUE(back.curves.empty());
  EXPECT_EQ(back.tools.size(), 4u);
  EXPECT_NE(back.machine, nullptr);

  // A filter on the turning insert keeps the turning tool alone.
  ReadBack turning;
  // The filter is passed as a bare pointer with a count, so the array has to live until the read
  // is over.
  const int filter[] = {TURN_INSERT_DIAMOND};
  turning.out.toolFilter = filter;
  turning.out.toolFilterCount = 1;
  ASSERT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), turning.out), 0);
  EXPECT_EQ(modeltest::toolNames(turning.tools), std::vector<std::string>{"CNMG"});
  // The one tool that passes the filter still finds its holder H0.
  EXPECT_EQ(modeltest::holderNames(turning.tools), std::vector<std::string>{"H0"});
}

TEST(PartFile, GoldenSmallPart) {
  TempDir dir;
  Document doc;
  CCsysList csys(kWorldColor);
  MCurve *line = doc.addLine(0, 0, 1, 2);
  line->SetName("L");
  // A fixed stamp keeps the written bytes the same from run to run, which the comparison with the
  // stored file depends on.
  line->SetStamp(7);
  PartFileSource source;
  source.units = 0;
  source.layers = &doc.layers;
  CPlaneMan plane;
  source.csys = &csys;
  source.plane = &plane;
  source.model = &doc.db;
  const std::string path = dir.at("small.sdp");
  ASSERT_EQ(CFileMan(&source).WritePartFile(PART_MASK_PART_FILE, path.c_str()), 0);
  // Compares whole files, so a change in field order, width or padding shows up even if writer and
  // reader still agree with each other.
  testsupport::expectGolden("model/small_part.sdp", fileBytes(path));

  ReadBack back;
  // Opens the stored file and not the one just written, so files already on disk must remain
  // readable.
  ASSERT_EQ(CFileMan(nullptr).OpenPartFile(testsupport::goldenPath("model/small_part.sdp").c_str(), back.out), 0);
  ASSERT_EQ(back.curves.size(), 1u);
  testsupport::expectPoints(static_cast<const MCurve *>(back.curves[0])->GetTrace(), {{0, 0}, {1, 2}});
  // Only the two systems that a new list starts with, as none was added here.
  EXPECT_EQ(back.csys.size(), 2u);
  ASSERT_NE(back.plane, nullptr);
  EXPECT_TRUE(*back.plane == plane.m_current);
}

std::string header(const char *text, double version) {
  Bytes b;
  // The text is written as a field of 32 bytes, so the version always starts at offset 32 and a
  // header has 40 bytes.
  b.text(text, 32).f64(version);
  return b.b;
}

TEST(PartFile, HeaderAndVersionRefusals) {
  TempDir dir;
  const struct {
    const char *name;
    std::string bytes;
    // ReadPartFile accepts only the versions in its own table and answers -58 otherwise.
    // OpenPartFile goes on to consider older formats, so the same file can end in -21 or, for
    // version 0.0, in success.
    int read, open;
  } cases[] = {
      {"sibling product", header("Quorvane Part File", 5.2), -59, -59},
      {"other text", header("Spindara Part Filf", 5.2), -57, -57},
      {"header only cut", std::string("Spindara Part File\0\0\0", 21), -18, -18},
      {"no version", header("Spindara Part File", 5.2).substr(0, 36), -18, -18},
      {"version not in the table", header("Spindara Part File", 3.5), -58, -21},
      {"version far ahead", header("Spindara Part File", 6.2), -58, -21},
      {"version NaN", header("Spindara Part File", std::nan("")), -58, -21},
      {"version 5.0, empty", header("Spindara Part File", 5.0), 0, 0},
      {"version 0.0", header("Spindara Part File", 0.0), -58, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.at("h.sdp");
    putBytes(path, c.bytes);
    ReadBack back;
    EXPECT_EQ(CFileMan(nullptr).ReadPartFile(path.c_str(), back.out), c.read);
    // Both calls share one set of outputs, so the units check below covers them together: neither
    // may write anything for a header without sections.
    EXPECT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), back.out), c.open);
    EXPECT_EQ(back.units, -1);
  }
  ReadBack back;
  EXPECT_EQ(CFileMan(nullptr).OpenPartFile(dir.at("missing.sdp").c_str(), back.out), -8);
}

TEST(PartFile, CutFilesFailOrOpenWithTheSectionsBeforeTheCut) {
  TempDir dir;
  PartDocument part;
  const std::string whole = dir.at("whole.sdp");
  ASSERT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_PART_FILE, whole.c_str()), 0);
  const std::string bytes = fileBytes(whole);
  std::map<size_t, size_t> boundaries;   // section end -> sections before it
  const std::vector<Frame> frames = framesOf(bytes);
  // A file cut right after its header is complete and has no sections.
  boundaries[40] = 0;
  for (size_t i = 0; i < frames.size(); ++i) boundaries[frames[i].bodyAt + size_t(frames[i].length)] = i + 1;

  // Every byte of the small sections and around every frame; a sample of the long bodies.
  const auto nearFrame = [&](size_t cut) {
    // The first boundary at or after the cut, so both differences below are never negative in
    // their unsigned type.
    const auto next = boundaries.lower_bound(cut);
    return cut < 2000 || (next != boundaries.end() && next->first - cut <= 16) ||
           (next != boundaries.begin() && cut - std::prev(next)->first <= 16);
  };
  const std::string path = dir.at("cut.sdp");
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Away from the frames one cut in 61 is tried, which bounds the number of files written and
    // read.
    if (!nearFrame(cut) && cut % 61 != 0) continue;
    putBytes(path, bytes.substr(0, cut));
    ReadBack back;
    const int st = CFileMan(nullptr).OpenPartFile(path.c_str(), back.out);
    const auto boundary = boundaries.find(cut);
    if (boundary == boundaries.end()) {
      // A fatal check stops at the first bad cut; otherwise one mistake could print a failure for
      // each of the many cuts.
      ASSERT_EQ(st, -18) << "cut at " << cut;
      EXPECT_EQ(back.units, -1);
      // A cut inside a section hands out nothing, not even the sections that were complete before
      // it. A caller never receives half a part together with an error.
      EXPECT_TRUE(back.layers.empty() && back.csys.empty() && back.surfaces.empty() && back.curves.empty());
      EXPECT_EQ(back.machine, nullptr);
      EXPECT_EQ(back.plane, nullptr);
      EXPECT_TRUE(back.tools.empty() && back.holders.empty());
      continue;
    }
    ASSERT_EQ(st, 0) << "cut at " << cut;
    // The thresholds follow the order in which the sections are written. After a cut behind the
    // sixth, units to curves are filled while holders and tools are empty. A new section in the
    // fixture's file would shift the numbers after it.
    const size_t n = boundary->second;
    EXPECT_EQ(back.units != -1, n >= 1);
    EXPECT_EQ(!back.layers.empty(), n >= 2);
    EXPECT_EQ(!back.csys.empty(), n >= 3);
    EXPECT_EQ(back.plane != nullptr, n >= 4);
    EXPECT_EQ(!back.surfaces.empty(), n >= 5);
    EXPECT_EQ(!back.curves.empty(), n >= 6);
    EXPECT_EQ(!back.holders.empty(), n >= 7);
    EXPECT_EQ(!back.tools.empty(), n >= 8);
    EXPECT_TRUE(back.skipped.empty());
  }
}

// A current file of the given sections.
std::string partOf(const std::vector<std::pair<int32_t, std::string>> &sections) {
  Bytes b;
  b.raw(header("Spindara Part File", 5.2));
  // The length is taken from the body and so fits it; cases with a wrong or short frame append
  // those bytes by hand.
  for (const auto &[tag, body] : sections) b.i32(tag).i32(int32_t(body.size())).raw(body);
  return b.b;
}

std::string i32Body(int32_t v) { return Bytes().i32(v).b; }

TEST(PartFile, DamagedAndForeignSections) {
  TempDir dir;
  // The bodies come from the real writers, so the undamaged sections in these cases are truly
  // readable.
  const std::string layerBody = testsupport::writtenBy([](SafeWriter *w) {
    CLayerList layers;
    layers.Write(w);
  });
  const std::string curveBody = testsupport::writtenBy([](SafeWriter *w) {
    Document doc;
    doc.addLine(0, 0, 1, 1);
    doc.db.WriteCurves(w);
  });
  const struct {
    const char *name;
    std::string bytes;
    int status;
    int units;
    std::vector<int> skipped;
  } cases[] = {
      {"unknown tag skipped by its length", partOf({{0x7777, "xyz"}, {1, i32Body(1)}}), 0, 1, {}},
      {"empty section wanted stays unread", partOf({{1, ""}}), 0, -1, {}},
      {"failed body skipped, next read",
       partOf({{PART_TAG_LAYERS, layerBody}, {PART_TAG_CURVES, i32Body(1000000)}, {1, i32Body(1)}}),
       0,
       1,
       {PART_TAG_CURVES}},
      {"short body skipped, next read", partOf({{PART_TAG_CSYS, i32Body(1) + "short"}, {1, i32Body(0)}}), 0, 0,
       {PART_TAG_CSYS}},
      {"second layer section passed over",
       partOf({{PART_TAG_LAYERS, layerBody}, {PART_TAG_CURVES, curveBody}, {PART_TAG_LAYERS, layerBody},
               {1, i32Body(1)}}),
       0,
       1,
       {}},
      {"short plane record skipped", partOf({{PART_TAG_PLANE, std::string(100, '\0')}, {1, i32Body(1)}}), 0, 1,
       {PART_TAG_PLANE}},
      {"curves without a layer section", partOf({{PART_TAG_CURVES, i32Body(1) + std::string(200, '\0')}}), 0, -1,
       {PART_TAG_CURVES}},
      {"longer than the file", partOf({{1, i32Body(1)}}) + Bytes().i32(1).i32(0x7fffffff).b, -18, -1, {}},
      {"negative length", partOf({{1, i32Body(1)}}) + Bytes().i32(1).i32(-1).b, -19, -1, {}},
      {"short frame", partOf({{1, i32Body(1)}}) + "\x01\0\0", -18, -1, {}},
  };
  // Two kinds of damage are told apart. A bad body costs only its own section, because the frame's
  // length leads to the next one. A bad frame leaves no way to go on, so the open fails and even
  // the valid units read before it are withheld.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.at("d.sdp");
    putBytes(path, c.bytes);
    ReadBack back;
    EXPECT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), back.out), c.status);
    EXPECT_EQ(back.units, c.units);
    EXPECT_EQ(back.skipped, c.skipped);
    for (const MObject *curve : back.curves) {
      // Each curve must refer to a layer that was handed out with it. A second layer section that
      // replaced the first would leave the curves already read pointing at deleted layers.
      EXPECT_GE(layerIndex(back.layers, static_cast<const MCurve *>(curve)->m_pLayer), 0);
    }
    EXPECT_EQ(back.plane, nullptr);
  }
}

TEST(PartFile, SkippedSectionsAreNamedInOneWarning) {
  modeltest::FakeModelHost host;
  // An empty list must stay silent, since this is the outcome of an undamaged file.
  CFileMan::WarnSkippedSections({});
  EXPECT_TRUE(host.boxes.empty());
  CFileMan::WarnSkippedSections({PART_TAG_CURVES, PART_TAG_CSYS});
  // Two skipped sections share one message box.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find("curves, coordinate systems"), std::string::npos) << host.boxes[0].text;
}

// Runs `write` with the process's file size limited to `limit` bytes (writes beyond it fail).
template <class Fn>
int withFileSizeLimit(rlim_t limit, Fn write) {
  struct rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it makes
  // the write fail with an error that the code under test can handle.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  const int st = write();
  // The limit belongs to the whole process, so it has to be restored before other tests write
  // files.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  return st;
}

TEST(PartFile, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  PartDocument part;
  const std::string path = dir.at("part.sdp");
  putBytes(path, "old contents");
  // A device that fills up in the middle of the surfaces.
  const int st = withFileSizeLimit(600, [&] { return CFileMan(&part.source).WritePartFile(PART_MASK_PART_FILE, path.c_str()); });
  EXPECT_EQ(st, -17);
  // The old bytes survive and no second file remains, so the failed attempt neither touched the
  // target nor left its own output behind.
  EXPECT_EQ(fileBytes(path), "old contents");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"part.sdp"});
  // A folder that is not there.
  EXPECT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_PART_FILE, dir.at("none/part.sdp").c_str()), -8);
}

// The legacy reader as a fake: records its version and hands out a mesh, two curves, units and a
// machine, or fails.
struct FakeLegacy {
  // The reader is installed as a plain function pointer with no object behind it, so its state is
  // static. It carries over between tests, and each user sets what it relies on.
  static inline double version = -1;
  static inline int status = 0;
  static int read(double v, FILE *, int *units, GeomSet **geometry, Stock **, const int *, int, ToolList *tools,
                  TraceList *curves, int, const int *, int, MopList **operations, MachineDef **machine) {
    version = v;
    // The failure comes before the first output is written, like a file refused at its start.
    if (status != 0) return status;
    // An output is filled only if the caller asked for it, because the pointers may be null.
    if (operations) mopListCreate(operations);
    if (units) *units = 1;
    if (geometry) {
      geomCreate(1, 0, geometry);
      Mesh *mesh = nullptr;
      meshCreate("m", nullptr, &mesh);
      const Point3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
      meshAddTriangle(corners, nullptr, mesh);
      meshBuildTopology(mesh);
      geomAddMesh(mesh, *geometry);
    }
    if (curves) {
      traceListAppendTrace(modeltest::lineTrace(0, 0, 1, 1), curves);
      traceListAppendTrace(modeltest::circleTrace(0, 0, 2), curves);
    }
    if (machine) MachineCreate(1, machine);
    if (tools) {
      // Older files: a drilling tool owning its holder, then a turning tool without one.
      ToolPtr drill = modeltest::drillTool("Old drill");
      // The tool now holds the holder through a bare pointer, the arrangement that the conversion
      // has to turn into a separate holder list.
      drill->holder = modeltest::holder("Old holder").release();
      for (ToolRef *tool : {drill.release(), modeltest::turnTool("Old insert").release()}) {
        // Zeroed memory gives the node empty links before it is appended.
        auto *node = static_cast<ToolListNode *>(std::calloc(1, sizeof(ToolListNode)));
        node->data = tool;
        bslistAppend(node, tools);
      }
    }
    return 0;
  }
};

TEST(PartFile, OlderVersionsGoThroughTheLegacyReaderIntoModelObjects) {
  TempDir dir;
  const struct {
    double version;
    bool called;
  } cases[] = {{4.0, true}, {2.54, true}, {1.0, true}, {0.0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    const std::string path = dir.at("old.sdp");
    putBytes(path, header("Spindara Part File", c.version) + "legacy body");
    CFileMan files(nullptr);
    files.m_legacyReader = FakeLegacy::read;
    // -1 is not among the versions tried, so it shows afterwards whether the reader was called.
    FakeLegacy::version = -1;
    FakeLegacy::status = 0;
    ReadBack back;
    ASSERT_EQ(files.OpenPartFile(path.c_str(), back.out), 0);
    if (!c.called) {
      // Version 0.0 opens successfully as an empty part without reaching the reader.
      EXPECT_EQ(FakeLegacy::version, -1);
      EXPECT_TRUE(back.curves.empty());
      continue;
    }
    EXPECT_EQ(FakeLegacy::version, c.version);
    EXPECT_EQ(back.units, 1);
    ASSERT_EQ(back.surfaces.size(), 1u);
    EXPECT_EQ(static_cast<MSurface *>(back.surfaces[0])->GetMesh()->triangleCount, 1);
    ASSERT_EQ(back.curves.size(), 2u);
    // The two curves differ in kind, so this also shows that their order is kept.
    EXPECT_EQ(back.curves[1]->GetType() & MODEL_TYPE_CIRCLE, MODEL_TYPE_CIRCLE);
    EXPECT_NE(back.machine, nullptr);
    // The plane fits the union of the triangle (0..1) and the circle (-2..2).
    ASSERT_NE(back.plane, nullptr);
    // The union spans -2 to 2 in X and its middle is 0; the triangle alone would have put it at
    // 0.5.
    EXPECT_NEAR(back.plane->m_origin.x, 0.0, 1e-3);
    EXPECT_NEAR(back.plane->m_spacing, 0.16, 1e-3);
    EXPECT_EQ(back.plane->m_zAxis.z, 1.0);
    // Tools come over with their holders moved into the holder list.
    EXPECT_EQ(modeltest::toolNames(back.tools), (std::vector<std::string>{"Old drill", "Old insert"}));
    ASSERT_EQ(back.holders.size(), 1u);
    // The holder must be the very object in the list, now owned there and no longer by the tool.
    EXPECT_EQ(back.tools[0]->holder, back.holders[0].get());
  }
  // A failing legacy reader ends the open with its status and hands out nothing.
  const std::string path = dir.at("bad.sdp");
  putBytes(path, header("Spindara Part File", 3.0));
  CFileMan files(nullptr);
  files.m_legacyReader = FakeLegacy::read;
  FakeLegacy::status = -18;
  ReadBack back;
  EXPECT_EQ(files.OpenPartFile(path.c_str(), back.out), -18);
  EXPECT_EQ(back.units, -1);
  // The status is static, so it is reset for tests that run later.
  FakeLegacy::status = 0;
}

// The viewport's body: three doubles.
struct ViewportBody : PartViewBody {
  double eye[3] = {};
  bool failRead = false;
  int Write(SafeWriter *w) const override {
    for (double v : eye) {
      if (binWriteDouble(w, v) != 0) return -17;
    }
    return 0;
  }
  int Read(BinReader *r) override {
    for (double &v : eye) {
      if (binReadDouble(r, &v) != 0) return -18;
    }
    // The failure is reported after the whole body was consumed, so a reader that already keeps
    // the view at that point would be noticed.
    return failRead ? -18 : 0;
  }
};

// The operation list's owner: writes one word, and records what a read was given.
struct OperationsBody : PartOperationsBody {
  int writeStatus = 0;
  bool failRead = false;
  // The interface methods are const, so the fields that record a call have to be mutable. -1
  // stands for a call that has not happened.
  mutable int writtenWithToolpath = -1;
  mutable int readWithToolpath = -1;
  mutable size_t toolsGiven = 0, curvesGiven = 0;
  mutable std::vector<int> typesGiven;
  mutable int unitCalls = 0;
  int WriteOperations(SafeWriter *w, int withToolpath) const override {
    writtenWithToolpath = withToolpath;
    // The word is 70 without the lists and 71 with them, so the two kinds of file differ in their
    // bytes.
    return writeStatus != 0 ? writeStatus : binWriteInt32(w, 70 + withToolpath);
  }
  int ReadOperations(BinReader *r, int withToolpath, const ToolVector &tools, const ObjectList &curves,
                     const int *types, int typeCount, MopList **out) const override {
    int32_t word = 0;
    // A short section, a word below 70 and a requested failure all end here, before the output
    // list is created.
    if (binReadInt32(r, &word) != 0 || word < 70 || failRead) return -18;
    readWithToolpath = withToolpath;
    toolsGiven = tools.size();
    curvesGiven = curves.size();
    typesGiven.assign(types, types + typeCount);
    return mopListCreate(out);
  }
  void SetOperationsUnits(MopList *) const override { ++unitCalls; }
};

// Records the status-bar progress bar.
struct ProgressHost : HostServices {
  int created = 0, destroyed = 0, steps = 0;
  // Installs itself on construction and remembers the host it replaced. The destructor puts that
  // one back, so these objects must be destroyed in the reverse order of their creation.
  HostServices *previous = hostInstall(this);
  ~ProgressHost() override { hostInstall(previous); }
  void progressCreate(const char *, int, int, int, int) override { ++created; }
  void progressDestroy() override { ++destroyed; }
  void progressStepIt() override { ++steps; }
};

TEST(PartFile, ViewAndOperationsGoToTheirOwners) {
  TempDir dir;
  PartDocument part;
  ViewportBody viewport;
  viewport.eye[0] = 1.5;
  viewport.eye[2] = -7.25;
  OperationsBody operations;
  part.source.view = &viewport;
  part.source.operations = &operations;
  const std::string path = dir.at("part.sdp");
  {
    // The block ends the recording host before the read, so its counts belong to the save alone.
    ProgressHost host;
    ASSERT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_PART_FILE, path.c_str()), 0);
    EXPECT_EQ(host.created, 1);
    // The save writes twelve sections, the ten of the fixture plus view and operations, and makes
    // one step for each.
    EXPECT_EQ(host.steps, 12) << "one step before each section";
    EXPECT_EQ(host.destroyed, 1);
  }
  EXPECT_EQ(tagsOf(framesOf(fileBytes(path))),
            (std::vector<int>{PART_TAG_UNITS, PART_TAG_VIEW, PART_TAG_LAYERS, PART_TAG_CSYS, PART_TAG_PLANE,
                              PART_TAG_SURFACES, PART_TAG_CURVES, PART_TAG_HOLDERS, PART_TAG_TOOLS, PART_TAG_MACHINE,
                              PART_TAG_STOCK, PART_TAG_OPERATIONS}));
  EXPECT_EQ(operations.writtenWithToolpath, 1) << "the part file keeps the cutter-location lists";

  ReadBack back;
  const int filter[] = {10, 33};
  back.out.view = &back.view;
  // The file code does not know the concrete view type; it obtains an empty body from this
  // function and lets that body read itself.
  back.out.newView = [] { return std::make_unique<ViewportBody>(); };
  back.out.operations = &back.operations;
  back.out.operationsReader = &operations;
  back.out.operationsFlag = 1;
  back.out.operationFilter = filter;
  back.out.operationFilterCount = 2;
  ASSERT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), back.out), 0);
  EXPECT_TRUE(back.skipped.empty());
  ASSERT_NE(back.view, nullptr);
  EXPECT_EQ(static_cast<ViewportBody *>(back.view.get())->eye[0], 1.5);
  EXPECT_EQ(static_cast<ViewportBody *>(back.view.get())->eye[2], -7.25);
  EXPECT_NE(back.operations, nullptr);
  EXPECT_EQ(operations.readWithToolpath, 1);
  // Operations refer to tools and curves, so their section comes last and the lists read earlier
  // are passed to its reader.
  EXPECT_EQ(operations.toolsGiven, back.tools.size()) << "the tools read before the section";
  EXPECT_EQ(operations.curvesGiven, 2u);
  // The type filter reaches the owner unchanged, and applying it is left to that side.
  EXPECT_EQ(operations.typesGiven, (std::vector<int>{10, 33}));

  // The knowledge base: operations without their lists, no view.
  ASSERT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_KNOWLEDGE_BASE, path.c_str()), 0);
  EXPECT_EQ(operations.writtenWithToolpath, 0);
  EXPECT_EQ(tagsOf(framesOf(fileBytes(path))).back(), PART_TAG_OPERATIONS);
}

TEST(PartFile, FailedViewOrOperationsAreSkippedAndHandOutNothing) {
  TempDir dir;
  PartDocument part;
  ViewportBody viewport;
  OperationsBody operations;
  part.source.view = &viewport;
  part.source.operations = &operations;
  const std::string path = dir.at("part.sdp");
  ASSERT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_PART_FILE, path.c_str()), 0);
  OperationsBody failing;
  failing.failRead = true;
  ReadBack back;
  back.out.view = &back.view;
  back.out.newView = [] {
    auto view = std::make_unique<ViewportBody>();
    view->failRead = true;
    return view;
  };
  back.out.operations = &back.operations;
  back.out.operationsReader = &failing;
  ASSERT_EQ(CFileMan(nullptr).OpenPartFile(path.c_str(), back.out), 0);
  // The skipped tags are listed in file order, and a failed section does not turn the open into an
  // error.
  EXPECT_EQ(back.skipped, (std::vector<int>{PART_TAG_VIEW, PART_TAG_OPERATIONS}));
  // The half-read view is dropped instead of being handed out, so a caller can rely on null
  // meaning that there is no view.
  EXPECT_EQ(back.view, nullptr);
  EXPECT_EQ(back.operations, nullptr);
  EXPECT_EQ(back.curves.size(), 2u) << "the other sections are read";

  // A failing operations writer fails the save: the old file stays, the bar goes.
  const std::string before = fileBytes(path);
  operations.writeStatus = -17;
  ProgressHost host;
  EXPECT_EQ(CFileMan(&part.source).WritePartFile(PART_MASK_PART_FILE, path.c_str()), -17);
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"part.sdp"});
  // The bar must be taken down on the failing path too; comparing the two counts holds however
  // many bars were made.
  EXPECT_EQ(host.destroyed, host.created);
}

TEST(PartFile, OlderOperationsTakeTheDocumentUnits) {
  TempDir dir;
  const std::string path = dir.at("old.sdp");
  putBytes(path, header("Spindara Part File", 4.0) + "legacy body");
  CFileMan files(nullptr);
  files.m_legacyReader = FakeLegacy::read;
  FakeLegacy::status = 0;
  OperationsBody operations;
  ReadBack back;
  back.out.operations = &back.operations;
  back.out.operationsReader = &operations;
  ASSERT_EQ(files.OpenPartFile(path.c_str(), back.out), 0);
  EXPECT_NE(back.operations, nullptr);
  // One call hands the converted list to its owner to have its units set. The operations come from
  // the legacy reader here, not from ReadOperations.
  EXPECT_EQ(operations.unitCalls, 1);
}

TEST(PartFile, ErrorTexts) {
  EXPECT_EQ(CFileMan::ErrorText(-59), "File is a Quorvane File!  Can only load a Spindara File.");
  EXPECT_EQ(CFileMan::ErrorText(-21), "Unknown version # of archive file!");
  // Status 0 is success and has no text.
  EXPECT_EQ(CFileMan::ErrorText(0), "");
}

}  // namespace
