// The JSON writer every document is made with: strings a script reads back
// as written, whatever characters they hold, and the two layouts the
// documents use (members on one line; members on lines of their own).
#include <gtest/gtest.h>

#include <string>

#include "run/json.hpp"
#include "support/json.hpp"

namespace json_writer_test {
namespace {

using sbst::run::Json;

struct Escape {
  const char* what;
  std::string text;
  std::string written;  // as the document holds it, quotes included
  const char* read_back = nullptr;  // what a reader gets, when not the text: its bytes as \xNN
};

void PrintTo(const Escape& e, std::ostream* os) { *os << e.what; }

class Strings : public ::testing::TestWithParam<Escape> {};

TEST_P(Strings, AreEscapedAndReadBackAsWritten) {
  const Escape& e = GetParam();
  Json j;
  j.open('{');
  j.kv("s", e.text);
  j.close('}');
  EXPECT_EQ(j.out, "{\"s\": " + e.written + "}");
  EXPECT_EQ(sbst::testutil::parse_json(j.out)["s"].s, e.read_back ? std::string(e.read_back) : e.text);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Strings,
    ::testing::Values(Escape{"plain", "bfc00400 $t0", "\"bfc00400 $t0\""},
                      Escape{"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                      Escape{"backslash", "a\\b", "\"a\\\\b\""},
                      Escape{"newline and tab by name", "a\nb\tc", "\"a\\nb\\tc\""},
                      // What is no text is written as every message shows it, \xNN, and
                      // the document stays valid UTF-8.
                      Escape{"other control bytes as \\xNN", std::string("\x01\x1f\r", 3),
                             "\"\\\\x01\\\\x1F\\\\x0D\"", "\\x01\\x1F\\x0D"},
                      Escape{"an escape sequence", "\x1b[31mred", "\"\\\\x1B[31mred\"", "\\x1B[31mred"},
                      Escape{"delete escaped, UTF-8 as it is", "\x7f\xc3\xa9", "\"\\\\x7F\xc3\xa9\"", "\\x7F\xc3\xa9"},
                      Escape{"bytes that are no UTF-8", "boot\xff.elf \xc3", "\"boot\\\\xFF.elf \\\\xC3\"",
                             "boot\\xFF.elf \\xC3"},
                      Escape{"a C1 control in UTF-8", "\xc2\x9b" "1m", "\"\\\\xC2\\\\x9B1m\"", "\\xC2\\x9B1m"},
                      Escape{"empty", "", "\"\""}));

TEST(JsonLayout, InlineContainersSeparateMembersWithCommaSpace) {
  Json j;
  j.open('{');
  j.kn("n", 7);
  j.key("list");
  j.open('[');
  j.value_num(1);
  j.value_bool(false);
  j.value_null();
  j.open('{');
  j.close('}');
  j.close(']');
  j.key("rate");
  j.value_fixed(0.48564, 4);
  j.newline();
  j.key("i");
  j.value_int(-3);
  j.kh("pc", 0xBFC00380u);
  j.close('}');
  EXPECT_EQ(j.out, "{\"n\": 7, \"list\": [1, false, null, {}], \"rate\": 0.4856\n, \"i\": -3, \"pc\": \"0xBFC00380\"}");
  EXPECT_NO_THROW(sbst::testutil::parse_json(j.out));
}

TEST(JsonLayout, BlocksPutEachMemberOnAnIndentedLineAndHoldInlineContainers) {
  Json j;
  j.open_block('{');
  j.kv("schema", "x/1");
  j.key("log");
  j.open('{');
  j.kn("a", 1);
  j.kn("b", 2);
  j.close('}');
  j.key("inner");
  j.open_block('{');
  j.kn("c", 3);
  j.key("empty");
  j.open_block('[');
  j.close(']');
  j.key("list");
  j.open('[');
  j.value_str("v");
  j.value_str("w");
  j.close(']');
  j.close('}');
  j.close('}');
  j.newline();
  EXPECT_EQ(j.out,
            "{\n"
            "  \"schema\": \"x/1\",\n"
            "  \"log\": {\"a\": 1, \"b\": 2},\n"
            "  \"inner\": {\n"
            "    \"c\": 3,\n"
            "    \"empty\": [],\n"
            "    \"list\": [\"v\", \"w\"]\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(sbst::testutil::parse_json(j.out)["inner"]["list"][1].s, "w");
}

}  // namespace
}  // namespace json_writer_test
