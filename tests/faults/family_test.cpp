// A family of faults on the hooks a FaultSpec already has is one row: a
// test-only family (a bit of a result inverted) joins the catalogue's rows,
// enumerates, parses by name, and the image catches it on the core.
#include <gtest/gtest.h>

#include <memory>

#include "faults/catalogue.hpp"
#include "faults/family.hpp"
#include "faults/listing.hpp"
#include "image/include/image.hpp"
#include "run/faults.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"
#include "run/report.hpp"

namespace {

using namespace sbst;
using faults::Args;
using faults::Member;

// The row: result-flip:OP:BIT for every instruction of the image that writes a register.
faults::Family result_flip() {
  return {{"result-flip", "result-flip:OP:BIT", "result", "a bit of an instruction's result inverted"},
          {faults::ops_slot([](isa::Op op) { return (isa::info(op).flags & (isa::kWritesRd | isa::kWritesRt | isa::kWritesRa)) != 0; }), faults::bits(0, 31)},
          faults::any_args,
          [](const Args& a, Member& m) {
            m.klass = a.s(0);
            m.spec.ops = faults::op_bit(a.op(0));
            m.spec.effect.result.flip = 1u << a.n(1);
            m.description = a.s(0) + ": bit " + a.s(1) + " of its result inverted";
          }};
}

const faults::Catalogue& with_flip() {
  static const faults::Catalogue c = [] {
    auto rows = faults::standard_families();
    rows.push_back(result_flip());
    return faults::Catalogue(std::move(rows), faults::standard_aliases());
  }();
  return c;
}

TEST(AFamilyRow, EnumeratesAndParsesLikeTheCatalogueOwnRows) {
  const auto& c = with_flip();
  const auto& standard = faults::catalogue_names();
  const auto& names = c.names();
  ASSERT_GT(names.size(), standard.size());
  // The catalogue's own members first, in their order, then the new family's.
  EXPECT_TRUE(std::equal(standard.begin(), standard.end(), names.begin()));
  const std::vector<std::string> added(names.begin() + static_cast<std::ptrdiff_t>(standard.size()), names.end());
  // lui addiu addu or slt slti sltiu sll lw jal write a register; sw, the branches, j and jr do not.
  EXPECT_EQ(added.size(), 10u * 32u);
  EXPECT_EQ(added.front(), "result-flip:lui:0");
  EXPECT_EQ(added.back(), "result-flip:jal:31");
  for (const auto& n : added) {
    const auto m = c.find(n);
    ASSERT_TRUE(m) << n;
    EXPECT_EQ(m->family, "result-flip");
    EXPECT_EQ(m->hook, "result");
  }
  const auto m = c.find("result-flip:addu:5");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->description, "addu: bit 5 of its result inverted");
  EXPECT_EQ(m->params, (std::vector<std::pair<std::string, std::string>>{{"op", "addu"}, {"bit", "5"}}));
  // Names the row's slots do not take, and the standard catalogue, which lacks the row.
  for (const char* bad : {"result-flip:addu:32", "result-flip:sw:5", "result-flip:addu", "result-flip:addu:5:1"})
    EXPECT_FALSE(c.find(bad)) << bad;
  EXPECT_FALSE(faults::find_member("result-flip:addu:5"));
  EXPECT_NE(faults::list_text(c, {"result-flip:addu:5"}).find("\nresult-flip:addu:5 "), std::string::npos);
}

TEST(AFamilyRow, IsCaughtByTheTestOfItsInstruction) {
  const run::Program program = run::Program::from_image(image::build_image(image::kDefaultSeed));
  run::Fault f = run::parse_fault("store-lost@iut:n2_addu", program);  // for its scope: addu's words under test
  f.alias = nullptr;
  f.member = std::make_shared<const Member>(*with_flip().find("result-flip:addu:5"));
  run::RunOptions o;
  o.faults.push_back(f);
  const run::RunResult r = run::run_program(program, o);
  const run::Report rep = run::make_report(program, o, r);
  EXPECT_EQ(rep.verdict, run::Verdict::Failed);
  ASSERT_FALSE(r.firings.empty());
  EXPECT_GT(r.firings[0].count, 0u);
  int first_failed = 0;
  for (const auto& l : rep.progress)
    if (!l.passed && l.test && !first_failed) first_failed = l.test;
  EXPECT_EQ(first_failed, 2);
}

}  // namespace
