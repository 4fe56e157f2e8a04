// "Did you mean": the distance, which names are close enough, and the hint
// on the names users actually mistype.
#include <gtest/gtest.h>

#include "image/include/image.hpp"
#include "run/faults.hpp"
#include "run/program.hpp"
#include "util/suggest.hpp"

namespace {

using sbst::util::did_you_mean;
using sbst::util::edit_distance;
using sbst::util::suggest;

TEST(EditDistance, CountsEachEditOnce) {
  struct Row {
    const char* a;
    const char* b;
    std::size_t d;
  };
  const Row rows[] = {
      {"", "", 0},          {"run", "run", 0},       {"", "abc", 3},        {"abc", "", 3},
      {"run", "rnu", 1},    // one swap of neighbours, not two substitutions
      {"bulid", "build", 1}, {"n9_slt", "n9_slti", 1}, {"--sed", "--seed", 1}, {"kitten", "sitting", 3},
      {"RUN", "run", 0},    // case does not count
      {"ca", "abc", 3},     // the swapped pair is not edited again
  };
  for (const Row& r : rows) {
    EXPECT_EQ(edit_distance(r.a, r.b), r.d) << r.a << " / " << r.b;
    EXPECT_EQ(edit_distance(r.b, r.a), r.d) << r.b << " / " << r.a;
  }
}

TEST(Suggest, OffersTheClosestNamesWithinReach) {
  const std::vector<std::string_view> options = {"--seed", "--pipeline", "--skip-delay", "--skip-delay-after",
                                                 "--fault", "--list-faults", "--json", "--help"};
  struct Row {
    const char* typed;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {"--sed", {"--seed"}},
      {"--fualt", {"--fault"}},
      {"--fa", {"--fault"}},                 // too far for an edit, but a prefix
      {"--skip-dealy", {"--skip-delay"}},    // the closer of two that share a stem
      {"--skip", {"--skip-delay", "--skip-delay-after"}},  // prefix of both
      {"--colour", {}},
      {"--", {}},
      {"", {}},
      {"--seed", {}},  // the name itself is not offered
  };
  for (const Row& r : rows) {
    const std::vector<std::string_view> c(options);
    EXPECT_EQ(suggest(r.typed, c), r.want) << r.typed;
  }
  // Equally close names all come back, in the order given, up to the limit;
  // of those, the ones that begin with what was typed win.
  const std::vector<std::string_view> three = {"ab", "ac", "ad"};
  EXPECT_EQ(suggest("aa", three), (std::vector<std::string>{"ab", "ac", "ad"}));
  EXPECT_EQ(suggest("aa", three, 2), (std::vector<std::string>{"ab", "ac"}));
  const std::vector<std::string_view> units = {"n8_slt", "n9_slti", "n10_sltiu"};
  EXPECT_EQ(suggest("n9_slt", units), (std::vector<std::string>{"n9_slti"}));
  EXPECT_EQ(suggest("n8_slti", units), (std::vector<std::string>{"n8_slt", "n9_slti"}));
}

TEST(Suggest, TheHintReadsAsASentence) {
  const std::vector<std::string_view> one = {"build", "run"};
  EXPECT_EQ(did_you_mean("bulid", one), " (did you mean 'build'?)");
  EXPECT_EQ(did_you_mean("frobnicate", one), "");
  const std::vector<std::string_view> three = {"ab", "ac", "ad"};
  EXPECT_EQ(did_you_mean("aa", three), " (did you mean 'ab', 'ac' or 'ad'?)");
}

// The names a run's fault text refers to, as the user mistypes them: units
// of the image, fault names from the catalogue.
TEST(Suggest, FindsTheUnitAndTheFaultMeant) {
  const auto program = sbst::run::Program::from_image(sbst::image::build_image(1));
  EXPECT_EQ(did_you_mean("n9_slt", program.units, &sbst::run::UnitRange::name),
            " (did you mean 'n9_slti'?)");
  EXPECT_EQ(did_you_mean("n14_jl", program.units, &sbst::run::UnitRange::name), " (did you mean 'n14_jal'?)");
  EXPECT_EQ(did_you_mean("slt-unsinged", sbst::faults::aliases(), &sbst::faults::Alias::name),
            " (did you mean 'slt-unsigned'?)");
}

}  // namespace
