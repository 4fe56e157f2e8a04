// The unit builder: a unit is a list of words with labels, symbols, fixups and
// case records. Control transfers are emitted together with their delay slot,
// and constants only through li_spaced, so a template cannot break the
// delay-slot rule or load a constant in fewer than five words by accident.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "isa/isa.hpp"

namespace sbst::image {

struct Label {
  std::uint32_t id = UINT32_MAX;
};

// What stands in a delay slot: a nop unless a template says otherwise.
struct Slot {
  std::uint32_t word = isa::kNop;
  bool iut = false;  // the slot holds an instruction under test
};
inline Slot slot(std::uint32_t w) { return Slot{w, false}; }
inline Slot iut_slot(std::uint32_t w) { return Slot{w, true}; }

struct UnitSymbol {
  std::string name;
  std::uint32_t index = 0;       // word index in the unit
  std::uint32_t size_words = 0;  // 0 for labels
  bool global = false;
  bool function = false;
};

struct Fixup {
  // Hi16 and Lo16: the two halves of li_spaced of an address (the lui and the addiu).
  enum class Kind : std::uint8_t { Pc16, Abs26, Hi16, Lo16 };
  Kind kind;
  std::uint32_t index;  // the word to patch
  Label local;          // target inside this unit, or
  std::string global;   // a global symbol of any unit
  std::int32_t addend = 0;  // bytes added to the target (Hi16 and Lo16 only)
};

class Unit {
 public:
  Unit(std::string name, int test = 0);

  const std::string& name() const { return name_; }
  int test() const { return test_; }
  std::uint32_t here() const { return static_cast<std::uint32_t>(words_.size()); }

  // ---- plain words
  void emit(std::uint32_t w);
  void reserve(std::size_t words, std::size_t cases);  // room for a unit of about that size
  void iut(std::uint32_t w);  // an instruction under test of the current case
  void spacer(int n = 1);
  void nop(int n = 1);
  // lui r, hi; three spacers; addiu r, r, lo. Always five words.
  void li_spaced(unsigned r, std::uint32_t v);
  // li_spaced of a label's address plus addend, filled in by the link.
  void li_label(unsigned r, Label target, std::int32_t addend = 0);

  // ---- labels and symbols
  Label label(std::string name);       // a new label, bound later
  void bind(Label l);
  Label bind_new(std::string name);    // a new label bound here
  void global(std::string name, bool function = false);  // a global symbol here
  void local_symbol(std::string name);                   // a local symbol here (exported to the ELF)
  void set_symbol_size(const std::string& name, std::uint32_t end_index);

  // ---- control transfers, each with its delay slot
  void beq(unsigned s, unsigned t, Label target, Slot delay = {});
  void bne(unsigned s, unsigned t, Label target, Slot delay = {});
  void b(Label target, Slot delay = {});  // beq $zero, $zero
  void j(Label target, Slot delay = {});
  void jal(Label target, Slot delay = {});
  void jal(const std::string& global_target, Slot delay = {});
  void j(const std::string& global_target, Slot delay = {});
  void jr(unsigned s, Slot delay = {});
  // A conditional branch under test: recorded as an instruction under test.
  void branch_iut(isa::Op op, unsigned s, unsigned t, Label target, Slot delay = {});
  void jump_iut(isa::Op op, Label target, Slot delay = {});
  // A register jump (jr, jalr) under test, its word given whole.
  void register_jump_iut(std::uint32_t word, Slot delay = {});

  // ---- cases
  void begin_case(std::string tmpl, std::vector<VectorField> vector);
  // The comparison that leaves for inst_error on mismatch: bne got, want.
  void check_bne(unsigned got, unsigned want, std::string what, Slot delay = {});
  // The unconditional failure jump to inst_error.
  void failure_jump(std::string what, Slot delay = {});
  void end_case();
  bool in_case() const { return in_case_; }
  // The number the next case gets (1 for the first by default; a small
  // image that keeps cases N-M numbers its first case N).
  void number_next_case(int index) { next_case_ = index; }

  // Data RAM bytes [lo, hi] that this unit's cases store to or load from; the
  // build summary reports them and tests check them against the RAM the run
  // actually touches.
  void touches_ram(std::uint32_t lo, std::uint32_t hi);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ram() const { return ram_; }

  // inst_error of this unit (created on first use, bound by the frame).
  Label inst_error();

  // ---- results
  const std::vector<std::uint32_t>& words() const { return words_; }
  const std::vector<UnitSymbol>& symbols() const { return symbols_; }
  const std::vector<Fixup>& fixups() const { return fixups_; }
  const std::vector<CaseRecord>& cases() const { return cases_; }
  // Hands the case records over (the linker's move); the unit keeps none.
  std::vector<CaseRecord> take_cases() { return std::move(cases_); }
  // Word index a label is bound to; BuildError naming unit and label if unbound.
  std::uint32_t label_index(Label l) const;
  const std::string& label_name(Label l) const;

 private:
  void control(std::uint32_t w, Slot delay, bool iut_word = false);
  void pc16(isa::Op op, unsigned s, unsigned t, Label target, Slot delay, bool iut_word);
  void abs26(isa::Op op, Label target, std::string global, Slot delay, bool iut_word);

  std::string name_;
  int test_;
  std::vector<std::uint32_t> words_;
  struct LabelDef {
    std::string name;
    std::uint32_t index = UINT32_MAX;
  };
  std::vector<LabelDef> labels_;
  std::vector<UnitSymbol> symbols_;
  std::vector<Fixup> fixups_;
  std::vector<CaseRecord> cases_;
  bool in_case_ = false;
  int next_case_ = 1;
  Label inst_error_{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ram_;
};

// Places the units one after another from base, each on a 16-byte boundary
// (the first at base), resolves every fixup and builds the symbol table.
// BuildError names the unit and label of any fixup that cannot be resolved.
Image link(std::vector<Unit> units, std::uint64_t seed, std::uint32_t base = kTextBase);

// li_spaced's two halves: the high half absorbs the sign extension of the low.
constexpr std::uint32_t li_hi(std::uint32_t v) { return ((v + 0x8000u) >> 16) & 0xFFFFu; }
constexpr std::uint32_t li_lo(std::uint32_t v) { return v & 0xFFFFu; }

}  // namespace sbst::image
