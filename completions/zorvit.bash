# bash completion for zorvit                                  -*- shell-script -*-
#
# Load it with `source zorvit.bash`, or install it as
# share/bash-completion/completions/zorvit for the bash-completion package.

_zorvit() {
  local cur words cword
  if declare -F _get_comp_words_by_ref >/dev/null; then
    # bash-completion keeps "--scope=a" and "host:port" whole, where bash
    # would split them at COMP_WORDBREAKS.
    _get_comp_words_by_ref -n =: cur words cword
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  # zorvit answers for the whole words before the cursor; the word being typed
  # is matched here, since zorvit would take a part of a word for a whole one.
  # When zorvit fails (say, cf's config is broken) there is nothing to offer.
  local program=${words[0]/#\~/$HOME} answer
  answer=$("$program" "${words[@]:1:cword-1}" --generate-bash-completion 2>/dev/null) ||
    return 0

  # Lines are read whole, not split and globbed: a candidate may hold spaces,
  # and "[USERNAME]" is a pattern to the shell.
  COMPREPLY=()
  if [[ -z $answer ]]; then
    # Nothing offered (the file of --ca-cert, or no completion at all): files.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return 0
  fi

  local line
  local -a hints=()
  while IFS= read -r line; do
    case $line in
      # "Enter: NAME" and "[USERNAME]" say what to type; they are not words.
      "Enter: "* | "["*"]") hints+=("$line") ;;
      "$cur"*) COMPREPLY+=("$line") ;;
    esac
  done <<<"$answer"
  # A hint is listed only before anything is typed, and never alone, so that
  # bash shows it instead of inserting it (zorvit pairs "Enter: ..." with "_").
  if [[ -z $cur ]] && ((${#hints[@]} > 0 && ${#COMPREPLY[@]} > 0)); then
    COMPREPLY+=("${hints[@]}")
  fi
  if declare -F __ltrim_colon_completions >/dev/null; then
    __ltrim_colon_completions "$cur"
  fi
}

complete -F _zorvit zorvit
