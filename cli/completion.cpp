// Shell completion, written from the command registry and the option tables.
// What an option's value may be follows from its kind (a file completes file
// names, a choice its words, ...); names that grow with the program (faults, units,
// formats) are asked of the sbst being completed, 'sbst help --words KIND',
// each time, so an installed script never falls behind a newer binary.
#include <string>

#include "cli/commands.hpp"

namespace sbst::cli {

namespace {

// What the completion offers after an option, from its kind of value:
// "file", a kind that 'sbst help --words' lists, "faults" (NAME[=N][@SCOPE]),
// "formats-list" (comma-separated), "choice:A B C" (the choices), "none" (a
// number or free text), or "" for a flag.
std::string value_kind(const Option& o) {
  // The empty string and "none" are different answers: "" means that no value follows, so the next
  // word is completed as usual, while "none" means a value follows that cannot be suggested. A
  // Words option passes its kind on as it stands, as "orders" for --endian of sbst build.
  switch (o.kind.value) {
    case Value::Flag: return "";
    case Value::File:
    case Value::Output:
    case Value::Dir: return "file";
    case Value::Words: return std::string(o.kind.words);
    case Value::Choice: return "choice:" + std::string(o.kind.words);
    case Value::Number:
    case Value::Size:
    case Value::Text: break;
  }
  return "none";
}

// What a word that is no option stands for.
// The first word of the synopsis that is neither an option nor an option's
// value ("IMAGE" in "[IMAGE] [OPTIONS]", none in "[--seed N] [-o FILE]").
std::string positional_word(const Command& c) {
  // Walks the synopsis word by word, strips brackets and bars, and remembers the word before. In
  // "[-o FILE] IMAGE", "-o" is skipped as an option, "FILE" because it follows one, and "IMAGE" is
  // returned. Any word right after an option counts as its value, even if that option is a flag.
  std::string_view args = c.args, previous;
  while (!args.empty()) {
    const std::size_t space = args.find(' ');
    std::string_view w = args.substr(0, space);
    args = space == std::string_view::npos ? std::string_view() : args.substr(space + 1);
    while (!w.empty() && (w.front() == '[' || w.front() == '|')) w.remove_prefix(1);
    while (!w.empty() && (w.back() == ']' || w.back() == '|')) w.remove_suffix(1);
    // previous moves on before the test below, so that skipped words count as predecessors too.
    const std::string_view before = previous;
    previous = w;
    if (w.empty() || w.starts_with('-') || w == "OPTIONS" || before.starts_with('-')) continue;
    return std::string(w);
  }
  return {};
}

// Maps the synopsis word to a kind of completion. A command whose positional has a new name gets
// no suggestions until the name is added here.
std::string_view positional_kind(const Command& c) {
  const std::string w = positional_word(c);
  if (w == "COMMAND") return "commands";
  if (w == "FILE" || w == "IMAGE") return "file";
  return "none";
}

// Adds --help and -h by hand, as they come from no option table.
std::string option_words(const Command& c) {
  std::string s;
  for (const Option& o : c.options()) {
    s += std::string(o.name) + " ";
    if (!o.short_name.empty()) s += std::string(o.short_name) + " ";
  }
  return s + "--help -h";
}

// Writes three lookup functions from the tables, then a fixed block of shell code that calls them.
// The names _sbst_options, _sbst_value and _sbst_positional tie the two halves together.
std::string bash_script() {
  std::string s =
      "# bash completion for sbst. Made by 'sbst help --completion bash' from the\n"
      "# option tables of sbst; the names of faults, units and formats are asked of\n"
      "# the sbst being completed ('sbst help --words KIND') as you type.\n\n";

  s += "_sbst_commands='";
  for (const Command& c : commands()) s += std::string(c.name) + " ";
  s += "'\n\n";

  s += "# The options of command $1 (none: the top level).\n_sbst_options() {\n  case \"$1\" in\n";
  for (const Command& c : commands()) s += "    " + std::string(c.name) + ") echo '" + option_words(c) + "' ;;\n";
  s += "    *) echo '--help --version' ;;\n  esac\n}\n\n";

  s += "# What follows option $2 of command $1: file, none, a kind of words, or nothing for a flag.\n"
       "_sbst_value() {\n  case \"$1 $2\" in\n";
  for (const Command& c : commands())
    for (const Option& o : c.options()) {
      const std::string k = value_kind(o);
      // A flag gets no case line, so _sbst_value prints nothing for it, and the script goes on to
      // options or positionals.
      if (k.empty()) continue;
      // The pattern is command and option in one string, since the same option may take different
      // values in two commands.
      s += "    '" + std::string(c.name) + " " + std::string(o.name) + "'";
      if (!o.short_name.empty()) s += "|'" + std::string(c.name) + " " + std::string(o.short_name) + "'";
      s += ") echo '" + k + "' ;;\n";
    }
  s += "  esac\n}\n\n";

  s += "# What a word that is no option stands for in command $1.\n_sbst_positional() {\n  case \"$1\" in\n";
  for (const Command& c : commands())
    s += "    " + std::string(c.name) + ") echo " + std::string(positional_kind(c)) + " ;;\n";
  s += "    *) echo none ;;\n  esac\n}\n";

  // A raw string, so quotes and backslashes reach the script unchanged. _sbst splits the line
  // itself up to the cursor, because bash would break words at "=" and ":". For "--endian=li" it
  // sets opt to --endian, value to li and head to "--endian=", and builds whole candidates such as
  // "--endian=little". _sbst_reply keeps those that start with the typed word and cuts what bash
  // leaves in place, here up to "=", so "little" is inserted.
  s += R"BASH(
# The words of kind $2, from the sbst at $1.
_sbst_words() {
  local sbst=$1
  [[ $sbst == "~/"* ]] && sbst=$HOME/${sbst#"~/"}
  "$sbst" help --words "$2" 2>/dev/null
}

# COMPREPLY from the candidates for the whole argument $1. Bash replaces only
# what follows the last word-break character (= and : among them), so that
# much is cut from each candidate.
_sbst_reply() {
  local word=$1 keep="" i c cand
  shift
  for ((i = ${#word} - 1; i >= 0; i--)); do
    c=${word:i:1}
    if [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      keep=${word:0:i+1}
      break
    fi
  done
  COMPREPLY=()
  for cand in "$@"; do
    [[ $cand == "$word"* ]] && COMPREPLY+=("${cand#"$keep"}")
  done
  # A scope or list that goes on takes no space after it.
  if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *[:@,=] ]]; then
    compopt -o nospace 2>/dev/null
  fi
  return 0
}

_sbst() {
  local line=${COMP_LINE:0:COMP_POINT}
  local -a ws
  read -ra ws <<<"$line"
  local cur=""
  if ((${#ws[@]})) && [[ $line != *[[:space:]] ]]; then
    cur=${ws[${#ws[@]}-1]}
    ws=("${ws[@]:0:${#ws[@]}-1}")
  fi
  local sbst=${ws[0]:-sbst} cmd="" prev="" i
  for ((i = 1; i < ${#ws[@]}; i++)); do
    if [[ -z $cmd && ${ws[i]} != -* ]]; then cmd=${ws[i]}; fi
  done
  ((${#ws[@]} > 1)) && prev=${ws[${#ws[@]}-1]}
  COMPREPLY=()

  if [[ -z $cmd ]]; then
    if [[ $cur == -* ]]; then
      _sbst_reply "$cur" $(_sbst_options "")
    else
      _sbst_reply "$cur" $_sbst_commands
    fi
    return 0
  fi

  # An option's value: --opt=VALUE, or the word after --opt.
  local opt="" value=$cur head="" kind=""
  if [[ $cur == --*=* ]]; then
    opt=${cur%%=*}
    value=${cur#*=}
    head=$opt=
  elif [[ $prev == -* && $prev != *=* ]]; then
    opt=$prev
  fi
  [[ -n $opt ]] && kind=$(_sbst_value "$cmd" "$opt")
  if [[ -z $kind ]]; then
    if [[ $cur == -* ]]; then
      _sbst_reply "$cur" $(_sbst_options "$cmd")
      return 0
    fi
    kind=$(_sbst_positional "$cmd")
    value=$cur
    head=""
  fi

  local -a words cands
  local w base
  case $kind in
    none) return 0 ;;
    choice:*) read -ra words <<<"${kind#choice:}" ;;
    commands) read -ra words <<<"$_sbst_commands" ;;
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t words < <(compgen -f -- "$value")
      ;;
    faults)
      # NAME, then @SCOPE, then for iut: and unit: a unit's name.
      if [[ $value == *@* ]]; then
        base=${value%%@*}@
        local scope=${value#*@}
        if [[ $scope == iut:* || $scope == unit:* ]]; then
          base=$base${scope%%:*}:
          mapfile -t words < <(_sbst_words "$sbst" units)
        else
          mapfile -t words < <(_sbst_words "$sbst" scopes)
        fi
      else
        mapfile -t words < <(_sbst_words "$sbst" faults; _sbst_words "$sbst" members)
      fi
      ;;
    formats-list)
      # The formats not in the list yet.
      local -a all
      local used=""
      [[ $value == *,* ]] && base=${value%,*}, && used=,$base
      mapfile -t all < <(_sbst_words "$sbst" formats)
      for w in "${all[@]}"; do [[ $used == *",$w,"* ]] || words+=("$w"); done
      ;;
    *) mapfile -t words < <(_sbst_words "$sbst" "$kind") ;;
  esac
  for w in "${words[@]}"; do cands+=("$head$base$w"); done
  _sbst_reply "$cur" "${cands[@]}"
}

complete -F _sbst sbst
)BASH";
  return s;
}

// Text as it stands inside '...[TEXT]...' in a zsh script.
std::string zsh_text(std::string_view text) {
  // The first clause is enough for a menu line.
  if (const auto semi = text.find("; "); semi != std::string_view::npos) text = text.substr(0, semi);
  // Brackets, colons and backslashes have a meaning in an _arguments spec and get a backslash:
  // "a:b" becomes "a\:b". A single quote closes the quoted string, adds an escaped quote and opens
  // it again.
  std::string out;
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else if (c == '[' || c == ']' || c == ':' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out;
}

// The action of an option's value, as _arguments calls it.
std::string zsh_action(std::string_view kind) {
  // The 7 is the length of "choice:"; the words after it become zsh's list form, "(A B C)".
  if (kind.starts_with("choice:")) return "(" + std::string(kind.substr(7)) + ")";
  if (kind == "file") return "_files";
  if (kind == "faults") return "_sbst_fault";
  if (kind == "formats-list") return "_sbst_format_list";
  // A single space tells _arguments that a value is required but has no matches to offer.
  if (kind == "none") return " ";
  // The remaining kinds are names that 'sbst help --words' knows, so a new one needs no change
  // here.
  return "_sbst_words " + std::string(kind);
}

// Builds one quoted spec for one spelling of an option, for example '(-q --quiet)-q[print nothing
// on success]'. The group in parentheses stops zsh from offering either spelling again once one is
// used.
std::string zsh_spec(const Option& o, std::string_view name, bool exclusive) {
  std::string s = "'";
  // A repeatable option gets "*" in place of the group, which would otherwise hide it after its
  // first use.
  if (o.repeatable) s += "*";
  else if (exclusive) s += "(" + std::string(o.short_name) + " " + std::string(o.name) + ")";
  s += name;
  const bool takes_value = o.takes_value();
  // With "=" a long option takes its value after an equals sign or as the next word.
  if (takes_value && name.starts_with("--")) s += "=";
  s += "[" + zsh_text(o.text()) + "]";
  if (takes_value) s += ":" + zsh_text(o.metavar) + ":" + zsh_action(value_kind(o));
  return s + "'";
}

std::string zsh_script() {
  std::string s =
      "#compdef sbst\n"
      "# zsh completion for sbst. Made by 'sbst help --completion zsh' from the\n"
      "# option tables of sbst; the names of faults, units and formats are asked of\n"
      "# the sbst being completed ('sbst help --words KIND') as you type.\n";
  // The helpers read _sbst_bin, which is local to _sbst; they see it because zsh functions share
  // the variables of their caller.
  s += R"ZSH(
# Offers the words of the kind named last from the sbst on the command line;
# the words before it are options for compadd (_arguments puts its own there).
_sbst_words() {
  local -a w
  w=(${(f)"$("$_sbst_bin" help --words ${@[-1]} 2>/dev/null)"})
  compadd "${@[1,-2]}" -a w
}

# NAME[=N][@SCOPE]: a fault, then a scope, then after iut: or unit: a unit.
_sbst_fault() {
  if compset -P '*@'; then
    if compset -P '(iut|unit):'; then
      _sbst_words units
    else
      local -a s
      s=(${(f)"$("$_sbst_bin" help --words scopes 2>/dev/null)"})
      compadd -S '' -- ${(M)s:#*:}
      compadd -- ${s:#*:}
    fi
  else
    _sbst_words faults
    _sbst_words members
  fi
}

# A comma-separated list of formats, each at most once.
_sbst_format_list() {
  local -a used
  [[ $PREFIX == *,* ]] && used=(${(s:,:)${PREFIX%,*}})
  compset -P '*,'
  _sbst_words -q -S , -F used formats
}

_sbst() {
  local _sbst_bin=${words[1]/#\~/$HOME}
  if (( CURRENT == 2 )); then
    local -a cmds
    cmds=(
)ZSH";
  // A colon parts name and summary for _describe, which is why the summary goes through zsh_text.
  for (const Command& c : commands()) s += "      '" + std::string(c.name) + ":" + zsh_text(c.summary) + "'\n";
  // Dropping the first word and lowering CURRENT by one makes _arguments see the subcommand as the
  // program name, so its positionals count from there.
  s += R"ZSH(    )
    if [[ $PREFIX == -* ]]; then
      compadd -- --help --version
    else
      _describe -t commands 'sbst command' cmds
    fi
    return
  fi
  local cmd=$words[2]
  shift words
  (( CURRENT-- ))
  curcontext="${curcontext%:*:*}:sbst-$cmd:"
  case $cmd in
)ZSH";
  for (const Command& c : commands()) {
    // -S makes _arguments stop offering options after a "--". Every spec but the last must end in
    // a backslash and a newline, or the shell would end the command early.
    s += "    " + std::string(c.name) + ")\n      _arguments -S \\\n";
    for (const Option& o : c.options()) {
      const bool pair = !o.short_name.empty();
      if (pair) s += "        " + zsh_spec(o, o.short_name, true) + " \\\n";
      // Without a short name pair is false, which avoids an exclusion group with an empty entry.
      s += "        " + zsh_spec(o, o.name, pair) + " \\\n";
    }
    // "(- *)" hides everything else once help is chosen. The braces stand outside the quotes so
    // that the shell expands them into two specs.
    s += "        '(- *)'{-h,--help}'[show the help]'";
    const std::string_view pk = positional_kind(c);
    if (pk != "none") {
      const std::string what = positional_word(c);
      // A bracket right before the word in the synopsis marks it as optional: "[IMAGE]" gives
      // "::IMAGE:_files", a bare "IMAGE" gives ":IMAGE:_files".
      const bool optional = c.args.find("[" + what) != std::string_view::npos;
      const std::string action = pk == "commands" ? "_sbst_words commands" : "_files";
      s += " \\\n        '" + std::string(optional ? "::" : ":") + what + ":" + action + "'";
    }
    s += "\n      ;;\n";
  }
  // The closing call is needed because zsh loads the whole file as the completion function;
  // without it the first attempt would only define the helpers.
  s += R"ZSH(  esac
}

_sbst "$@"
)ZSH";
  return s;
}

}  // namespace

std::string completion_script(std::string_view shell) {
  if (shell == "bash") return bash_script();
  if (shell == "zsh") return zsh_script();
  return {};
}

}  // namespace sbst::cli
