// Shell completion, written from the command registry and the option tables.
// What an option's value may be follows from its metavar (FILE completes file
// names, LIST formats, ...); names that grow with the program (faults, units,
// formats) are asked of the sbst being completed, 'sbst help --words KIND',
// each time, so an installed script never falls behind a newer binary.
#include <string>

#include "cli/commands.hpp"

namespace sbst::cli {

namespace {

// "file", a kind that 'sbst help --words' lists, "faults" (NAME[=N][@SCOPE]),
// "formats-list" (comma-separated), "none" (free text) or "" for a flag.
std::string_view value_kind(const Option& o) {
  const std::string_view m = o.metavar;
  if (m.empty()) return "";
  if (m == "FILE" || m == "PATH" || m == "TSV" || m == "DIR" || m == "IMAGE") return "file";
  if (m == "LIST") return "formats-list";
  if (m == "ORDER") return "orders";
  if (m == "MODEL") return "pipelines";
  if (m == "FMT") return "input-formats";
  if (m == "SHELL") return "shells";
  if (m == "KIND") return "kinds";
  if (m.starts_with("NAME")) return "faults";
  return "none";
}

// What a word that is no option stands for.
std::string_view positional_kind(const Command& c) {
  if (c.args.find("COMMAND") != std::string_view::npos) return "commands";
  if (c.args.find("FILE") != std::string_view::npos || c.args.find("IMAGE") != std::string_view::npos) return "file";
  return "none";
}

std::string option_words(const Command& c) {
  std::string s;
  for (const Option& o : c.options()) {
    s += std::string(o.name) + " ";
    if (!o.short_name.empty()) s += std::string(o.short_name) + " ";
  }
  return s + "--help -h";
}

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
      const std::string_view k = value_kind(o);
      if (k.empty()) continue;
      s += "    '" + std::string(c.name) + " " + std::string(o.name) + "'";
      if (!o.short_name.empty()) s += "|'" + std::string(c.name) + " " + std::string(o.short_name) + "'";
      s += ") echo " + std::string(k) + " ;;\n";
    }
  s += "  esac\n}\n\n";

  s += "# What a word that is no option stands for in command $1.\n_sbst_positional() {\n  case \"$1\" in\n";
  for (const Command& c : commands())
    s += "    " + std::string(c.name) + ") echo " + std::string(positional_kind(c)) + " ;;\n";
  s += "    *) echo none ;;\n  esac\n}\n";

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
        mapfile -t words < <(_sbst_words "$sbst" faults)
      fi
      ;;
    formats-list)
      [[ $value == *,* ]] && base=${value%,*},
      mapfile -t words < <(_sbst_words "$sbst" formats)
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

}  // namespace

std::string completion_script(std::string_view shell) {
  if (shell == "bash") return bash_script();
  return {};
}

}  // namespace sbst::cli
