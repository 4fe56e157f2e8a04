// sbst.1, written from the command registry and the option tables that
// every --help prints, with the lists that grow (formats, faults) read from
// their registries: the page cannot fall behind the program.
#include <string>

#include "cli/commands.hpp"
#include "faults/listing.hpp"
#include "rom/formats.hpp"
#include "rom/rom.hpp"

#ifndef SBST_VERSION
// Has to be a string literal: man_page pastes it between two other literals in its .TH line, which
// works only for adjacent literals.
#define SBST_VERSION "0.0.0"
#endif

namespace sbst::cli {

namespace {

// Text as roff shows it as it stands: backslashes escaped, every '-' a minus
// (so that options copied from the page work), no line read as a request.
std::string esc(std::string_view s) {
  std::string out;
  for (char c : s) {
    // An option such as --cases comes out as \-\-cases, and a backslash as \e. The result goes to
    // a new string, so the backslashes added here are not escaped again.
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else if (c == '\n') out += "\n.br\n";
    else out += c;
  }
  // roff takes a line that begins with '.' or an apostrophe as a request; the zero-width \& in
  // front turns it back into text.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Takes plain text and escapes it here, as italic does. Text that has been through esc, bold or
// italic must not be passed in: its backslashes would be escaped a second time and show up on the
// page.
std::string bold(std::string_view s) { return "\\fB" + esc(s) + "\\fR"; }
std::string italic(std::string_view s) { return "\\fI" + esc(s) + "\\fR"; }

// Appends one .TP entry. roff takes the line after .TP as the tag, as in "-j, --jobs N", and what
// follows as the indented text, so the newlines written here are part of the format.
void option_entry(std::string& m, const Option& o) {
  m += ".TP\n";
  if (!o.short_name.empty()) m += bold(o.short_name) + ", ";
  m += bold(o.name);
  if (o.takes_value()) m += " " + italic(o.metavar);
  m += "\n" + esc(o.text());
  // A text that says "repeatable" itself, as that of --bench in sbst mutate does, gets no second
  // note.
  if (o.repeatable && o.text().find("repeatable") == std::string_view::npos) m += "; may be given more than once";
  m += "\n";
}

// Continues the subsection of the build command: man_page calls it straight after that command's
// options, and the list has no heading of its own.
void build_extras(std::string& m) {
  m += ".PP\nThe outputs that " + bold("--format") + " names (" + bold("-o") + " " + italic("DIR/") +
       " without " + bold("--format") + " writes those marked default):\n";
  for (const auto& f : rom::formats()) {
    m += ".TP\n" + bold(f.name) + " (" + esc(f.file_names()) + (f.by_default ? ", default" : "") + ")\n";
    m += esc(f.summary) + "\n";
  }
}

void run_extras(std::string& m) {
  m += ".PP\nThe faults that " + bold("--fault") + " " + italic("NAME") +
       "[=N][@SCOPE] names; each changes one behaviour of the core (" +
       bold("sbst run --list-faults") + " lists them too):\n";
  for (const auto& k : faults::aliases()) {
    // The tag reads NAME[=N] for a fault with a parameter and NAME alone for one without. The
    // member's name is made with the default parameter in both cases.
    m += ".TP\n" + bold(k.name) + (k.has_param ? "[=" + italic("N") + "]" : "") + " (scope " +
         faults::scope_name(k.default_scope) + ", the member " + bold(k.member_name(k.default_param)) + ")\n";
    m += esc(k.description);
    if (!k.other.empty()) m += "; also known as " + bold(k.other);
    m += "\n";
  }
  m += ".PP\nA " + italic("SCOPE") + " is " + bold("core") + " (every word), " + bold("iut") +
       " (the words the case records mark as under test), " + bold("iut:") + italic("NAME") +
       " (the words under test of one unit) or " + bold("unit:") + italic("NAME") + " (one unit's addresses); " +
       italic("NAME") + " is a unit such as " + bold("n8_slt") + ", its test number, or " + bold("start") + ".\n";
}

}  // namespace

// Puts the page together in one string, section after section, and returns it; writing it out is
// left to the caller. The literals here are roff source and carry their own escapes, so plain text
// added to them has to go through esc, bold or italic first.
std::string man_page() {
  std::string m;
  m += ".\\\" Made by 'sbst help --man' from the option tables of sbst itself; edit those, not this page.\n";
  m += ".TH SBST 1 \"\" \"sbst " SBST_VERSION "\" \"User Commands\"\n";
  // No hyphenation and no justified right margin: a hyphen put in at a line's end could be taken
  // for part of an option's name.
  m += ".nh\n.ad l\n";
  m += ".SH NAME\nsbst \\- self\\-checking boot test image for MIPS\\-I cores without forwarding or interlocks\n";

  m += ".SH SYNOPSIS\n";
  // The name in bold and the arguments in roman are two source lines that roff fills into one; the
  // .br then ends it, so that each command starts on a line of its own.
  for (const Command& c : commands()) m += ".B sbst " + esc(c.name) + "\n" + esc(c.args) + "\n.br\n";
  m += ".B sbst \\-\\-version\n";

  m += ".SH DESCRIPTION\n"
       "sbst makes and runs a self\\-checking boot test image for a MIPS\\-I processor core that has neither "
       "forwarding nor interlocks: one bare\\-metal ELF file, entry 0xBFC00000, whose twenty test procedures "
       "check " + bold("lui") + ", " + bold("addu") + ", " + bold("addiu") + ", the branches, loads, stores, jumps "
       "and their delay slots, and report through memory\\-mapped board registers: a progress word after every "
       "test at 0xFFFFF010, the verdict lamps at 0xFFFFF000..0xFFFFF008 and 0xFF in done_reg at 0xFFFFFFF0.\n"
       ".PP\n"
       "The image is made by " + bold("sbst build") + ", in every form a hardware flow loads; " + bold("sbst run") +
       " runs it on a reference core exactly as such a core would and explains a failure; " + bold("sbst disasm") +
       " lists any of the files with their units and cases.\n";

  m += ".SH COMMANDS\n";
  for (const Command& c : commands()) {
    m += ".SS \"sbst " + std::string(c.name) + "\"\n";
    m += ".B sbst " + esc(c.name) + "\n" + esc(c.args) + "\n.PP\n" + esc(c.description) + "\n";
    for (const Option& o : c.options()) option_entry(m, o);
    // parse answers -h and --help itself, without a row in the option table, so the entry is made
    // up here for each command.
    option_entry(m, Option{"--help", "-h", "", takes::nothing, "show the command's help, as 'sbst help " + std::string(c.name) + "' does"});
    // Matched by name: if either command were renamed in the registry, its list would drop out of
    // the page without any error.
    if (c.name == "build") build_extras(m);
    if (c.name == "run") run_extras(m);
  }

  m += ".SH \"EXIT STATUS\"\n";
  // The numbers come from the kExit constants, so a changed value reaches the page by itself; the
  // meanings beside them are kept by hand.
  const std::pair<int, std::string_view> codes[] = {
      {kExitOk, "success; for sbst run, the image passed"},
      {kExitFailed, "sbst run: the run ended with a failed verdict (fewer than 20 tests passed)"},
      {kExitNoVerdict, "sbst run: no verdict (an exception, or the instruction limit)"},
      {kExitUsage, "a bad command line (an unknown option, a missing or malformed value)"},
      {kExitBadInput, "an input file is missing, unreadable or malformed; one line on stderr names the file and "
                      "the problem"},
      {kExitSoftware, "an internal error (the image could not be built), or memory ran out; one line, never a crash"},
      {kExitCantWrite, "an output file, or standard output, could not be written; nothing is left half-written"},
  };
  for (const auto& [code, what] : codes) m += ".TP\n.B " + std::to_string(code) + "\n" + esc(what) + "\n";

  // Between .nf and .fi roff keeps the line breaks; without them the commands would be filled into
  // one paragraph. The hyphens are escaped by hand, as this text does not pass through esc.
  m += ".SH EXAMPLES\n"
       "Build the image, run it on the reference core, and write the ROM files for a 128Ki\\-word ROM:\n"
       ".PP\n.RS\n.nf\n"
       "sbst build \\-o boot.elf\n"
       "sbst run boot.elf\n"
       "sbst build \\-o rom/ \\-\\-rom\\-words 0x20000\n"
       ".fi\n.RE\n.PP\n"
       "See what the image catches of a faulty " + bold("slt") + ", and list the image:\n"
       ".PP\n.RS\n.nf\n"
       "sbst run \\-\\-fault slt\\-unsigned@iut:n8_slt\n"
       "sbst disasm \\-\\-cases rom/cases.tsv rom/boot.bin | less\n"
       ".fi\n.RE\n";
  m += ".SH \"SEE ALSO\"\n" + bold("mipsel-linux-gnu-objdump") + "(1), " + bold("srec_cat") + "(1)\n";
  return m;
}

}  // namespace sbst::cli
