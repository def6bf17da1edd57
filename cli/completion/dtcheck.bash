# bash completion for dtcheck: its options (as its --help lists them),
# datatype names (as its --list names them) for an expression and after
# each "(" or "," in one, files after --schema and --confdir-from,
# directories after --confdir.

# The tool being completed, asked for its words; dtcheck on the PATH when
# the command line names none that runs.
_dtcheck_tool() {
  local tool=${COMP_WORDS[0]}
  tool=${tool/#\~/$HOME}
  [ -x "$tool" ] || command -v -- "$tool" >/dev/null 2>&1 || tool=dtcheck
  printf '%s' "$tool"
}

_dtcheck_options() {
  "$(_dtcheck_tool)" --help 2>/dev/null | grep -o -- '^ *-[a-z], --[a-z-]*\|^ *--[a-z-]*' | grep -o -- '-[a-z-]*' | sort -u
}

# The options that take a value, as --help writes them ("--jobs N").
_dtcheck_valued() {
  "$(_dtcheck_tool)" --help 2>/dev/null | grep -o -- '--[a-z-]* [A-Z][A-Z]*' | cut -d' ' -f1 | sort -u
}

_dtcheck_names() {
  "$(_dtcheck_tool)" --list 2>/dev/null | awk '{ print $1 }'
}

# Whether word `at` is the expression: the first word that is no option
# and no option's value, before any "--" (or the first after it).
_dtcheck_is_expression() {
  local at=$1 i word skip=0 operands=0 valued
  valued=" $(_dtcheck_valued | tr '\n' ' ') -j "
  for ((i = 1; i < at; i++)); do
    word=${COMP_WORDS[i]}
    # (bash cuts "--format=json" into "--format" "=" "json")
    if ((skip)); then [ "$word" = "=" ] || skip=0; continue; fi
    case $valued in *" $word "*) [ "$word" != --schema ] && { skip=1; continue; } ;; esac
    case $word in
      --) ;;
      # Modes whose operands are packages or names.
      --list | --list=* | --infer | --schema | --schema=*) return 1 ;;
      -?*) ;;
      =) skip=1 ;;
      *) operands=$((operands + 1)) ;;
    esac
  done
  ((operands == 0))
}

_dtcheck() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash cuts words at "=" and "(": "--schema=" "=" "FILE", "or" "(" "po".
  local before=$prev
  [ "$prev" = "=" ] && ((COMP_CWORD >= 2)) && before=${COMP_WORDS[COMP_CWORD - 2]}=
  COMPREPLY=()
  case $before in
    --schema | --schema= | --confdir-from | --confdir-from=)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    --confdir | --confdir=)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return ;;
    --format | --format=)
      mapfile -t COMPREPLY < <(compgen -W "text json sarif github" -- "$cur")
      return ;;
    --fail-on | --fail-on=)
      mapfile -t COMPREPLY < <(compgen -W "error warning" -- "$cur")
      return ;;
    --jobs | --jobs= | -j | --min-sections | --min-sections=) return ;;
  esac
  # Any other option's value (as --help names one) is not completed.
  case " $(_dtcheck_valued | tr '\n' ' ') " in *" ${before%=} "*) return ;; esac
  case $cur in
    -*)
      mapfile -t COMPREPLY < <(compgen -W "$(_dtcheck_options)" -- "$cur")
      return ;;
  esac
  # A name being written in an expression: after "(" or "," (and white
  # space), or at its start; what comes before it is kept as typed.
  local name=${cur##*[^A-Za-z0-9_]} head
  head=${cur%"$name"}
  local in_expression=false
  case $head in
    *"(" | *"," | *"( " | *", " | *"(  " | *",  ") in_expression=true ;;
  esac
  case $prev in
    *"(" | *",") [ -z "$head" ] && in_expression=true ;;
  esac
  if ! $in_expression && { [ -z "$head" ] || [ "$head" = "'" ] || [ "$head" = '"' ]; } &&
     _dtcheck_is_expression "$COMP_CWORD"; then
    in_expression=true
  fi
  $in_expression || return
  compopt -o nospace 2>/dev/null
  local candidate
  while IFS= read -r candidate; do
    COMPREPLY+=("$head$candidate")
  done < <(compgen -W "$(_dtcheck_names)" -- "$name")
}

complete -F _dtcheck dtcheck
